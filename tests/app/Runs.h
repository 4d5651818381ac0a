// The real zepxmit started over an installation as a host starts it, off screen, and what it
// left behind: its exit and what it said on standard error.
#pragma once

#include "tests/app/Installation.h"

#include <QProcess>
#include <QStringList>

#include <memory>
#include <string>

namespace zep::test {

constexpr int kTimeLimitMs = 30000;

// How a run of the program ended.
struct Outcome {
    bool finished = false;
    int exitCode = -1;
    std::string err;
};

// Starts zepxmit (or a copy of it) over the installation.
std::unique_ptr<QProcess> start(const Installation &inst, const QStringList &args,
                                const std::string &executable = ZEPXMIT);
// Waits for the end within the time limit; a process still running then is killed.
Outcome finish(QProcess &process, int limitMs = kTimeLimitMs);
Outcome runProgram(const Installation &inst, const QStringList &args);
// Reads standard error until it holds `text` (false when the process ends or the time
// limit passes first); what was read is added to `err`.
bool waitForOutput(QProcess &process, const std::string &text, std::string &err, int limitMs = kTimeLimitMs);

} // namespace zep::test
