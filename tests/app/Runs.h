// The real zepxmit started over an installation of these tests as a host starts it
// (tests/support/Runs.h), off screen.
#pragma once

#include "tests/app/Installation.h"
#include "tests/support/Runs.h"

namespace zep::test {

// Starts zepxmit (or a copy of it) over the installation.
std::unique_ptr<QProcess> start(const Installation &inst, const QStringList &args,
                                const std::string &executable = ZEPXMIT);
Outcome runProgram(const Installation &inst, const QStringList &args);

} // namespace zep::test
