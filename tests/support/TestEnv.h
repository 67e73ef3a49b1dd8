#pragma once

#include <QString>

class QObject;

// Helpers every test may use. Tests run through tests/run_isolated.sh, which
// gives each one its own HOME and XDG folders.
namespace TestEnv {

// Path of a file under ../shared/vectors.
QString vectorPath(const QString &name);
// The test's private temporary folder (OSTRA_TEST_TMP), or the system temp folder.
QString tempRoot();
// The name the serial link lists a device path under, QSerialPort's own:
// "/dev/ttyUSB0" is "ttyUSB0", a path elsewhere (a pseudo-terminal's link)
// stays whole.
QString portNameOf(const QString &path);
// Gives the process the application identity the start-up function sets,
// for tests that build backend objects without running the start-up.
void setApplicationIdentity();

// True once `owner` holds no network reply: every request it made has been
// answered, handled and released. Tests wait on it before checking that
// nothing (more) came of a request, instead of pausing for a while.
bool repliesSettled(const QObject *owner);
// Generous bound for waits on a condition, for a machine with every core busy.
constexpr int kSettleMs = 20000;

// Runs the event loop until a timer of `intervalMs` has fired `ticks` times.
// For checks that something does NOT happen: a timer of the code under test
// with the same interval has had as many chances to fire, however busy the
// machine is (a fixed pause may end before a starved loop ran any timer).
// False if the witness did not get there within `timeoutMs`.
bool waitTicks(int intervalMs, int ticks, int timeoutMs = kSettleMs);

} // namespace TestEnv
