#pragma once

#include <QByteArray>
#include <QString>

// Folders and file helpers for the tests of the file stores. The folders are
// worked out from the isolated test environment (tests/run_isolated.sh), not
// from the code under test, so a store writing to the wrong place shows up.
namespace StoreTestEnv {

// True when the test runs in its own HOME and XDG folders.
bool isolated();
// $XDG_DATA_HOME/Korvel/Ostra-Desktop
QString appDataFolder();
// $HOME/Desktop
QString desktopFolder();
// tests/<folder>/data/<name> in the source tree.
QString sourceData(const QString &folder, const QString &name);

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);
// Removes a folder with everything in it (no-op when missing).
void removeTree(const QString &path);
// Every file below folder, as paths relative to it, sorted.
QStringList filesBelow(const QString &folder);

// The value the gimbal sends for parameter `name` in the golden files (a
// number of its own per parameter); 0 for a name without one.
float goldenValue(const QString &name);

} // namespace StoreTestEnv
