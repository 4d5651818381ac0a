// A program of this build started as a host starts it, off screen, over an installation
// directory with its registry file and a runtime directory of its own (so that the
// single-instance locks of programs run by parallel tests do not meet), and what it left
// behind: its exit and what it said on standard error.
#pragma once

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

// Where a program runs: ZEPXMIT_HOME, ZEP_REGISTRY and XDG_RUNTIME_DIR; `pathFirst`, when
// not empty, is put before PATH (stand-ins for the desktop's programs).
struct RunPlace {
    std::string home;
    std::string registry;
    std::string runtime;
    std::string pathFirst;
};

std::unique_ptr<QProcess> start(const RunPlace &place, const std::string &executable, const QStringList &args);
// Waits for the end within the time limit; a process still running then is killed.
Outcome finish(QProcess &process, int limitMs = kTimeLimitMs);
// Reads standard error until it holds `text` (false when the process ends or the time
// limit passes first); what was read is added to `err`.
bool waitForOutput(QProcess &process, const std::string &text, std::string &err, int limitMs = kTimeLimitMs);

} // namespace zep::test
