#pragma once

#include <QString>

// Helpers every test may use. Tests run through tests/run_isolated.sh, which
// gives each one its own HOME and XDG folders.
namespace TestEnv {

// Path of a file under ../shared/vectors.
QString vectorPath(const QString &name);
// The test's private temporary folder (OSTRA_TEST_TMP), or the system temp folder.
QString tempRoot();
// Gives the process the application identity the start-up function sets,
// for tests that build backend objects without running the start-up.
void setApplicationIdentity();

} // namespace TestEnv
