#pragma once

#include <QtGlobal>

// How much of each kind of outside input the tool takes, in one place: every
// reader checks its bound while it reads, so a hostile file or answer is
// refused before it can fill the memory or the disk.
namespace InputLimits {

constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * 1024;

// A profile holds about fifty short elements (2 kB); a few hundred kB is
// far more than any real one.
constexpr qint64 kProfileBytes = 512 * kKiB;
// A release note shown beside a firmware package.
constexpr qint64 kReleaseNoteBytes = 1 * kMiB;
// A HEX text of the largest image with its record overhead.
constexpr qint64 kHexFileBytes = 16 * kMiB;
// A firmware package: its HEX image, a profile and a note, compressed.
constexpr qint64 kPackageBytes = 32 * kMiB;
// A JSON answer of the releases API or the appcast.
constexpr qint64 kJsonAnswerBytes = 4 * kMiB;
// An answer page of the cloud profile service; a bulk download carries every
// profile of the account.
constexpr qint64 kCloudAnswerBytes = 16 * kMiB;
// A motion recording: an hour of samples every 20 ms.
constexpr qint64 kMotionRecordBytes = 32 * kMiB;
// An application installer.
constexpr qint64 kInstallerBytes = 512 * kMiB;
// Any other release asset (default profiles and their camera pictures).
constexpr qint64 kReleaseAssetBytes = 32 * kMiB;

// Redirects one download may follow, all of them to http or https.
constexpr int kMaxRedirects = 5;

} // namespace InputLimits
