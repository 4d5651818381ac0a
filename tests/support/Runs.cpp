/*
 * Launches a program of this build with an environment built from a RunPlace and collects how it
 * ended. start makes standard error the read channel. waitForOutput appends what it reads to the
 * caller's string, while finish reads only what is left, so text already taken by waitForOutput is
 * not in Outcome::err.
 */
#include "tests/support/Runs.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

namespace zep::test {

std::unique_ptr<QProcess> start(const RunPlace &place, const std::string &executable, const QStringList &args)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEPXMIT_HOME", QString::fromStdString(place.home));
    env.insert("ZEP_REGISTRY", QString::fromStdString(place.registry));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(place.runtime));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // pathFirst goes in front of PATH so its programs are found before the system's.
    if (!place.pathFirst.empty())
        env.insert("PATH", QString::fromStdString(place.pathFirst) + ":" + env.value("PATH"));
    process->setProcessEnvironment(env);
    process->setReadChannel(QProcess::StandardError);
    process->start(QString::fromStdString(executable), args);
    return process;
}

Outcome finish(QProcess &process, int limitMs)
{
    Outcome outcome;
    outcome.finished = process.waitForFinished(limitMs);
    if (!outcome.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A crash or a kill gives -1, so a run killed at the time limit never looks like exit code 0.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.err = process.readAllStandardError().toStdString();
    return outcome;
}

bool waitForOutput(QProcess &process, const std::string &text, std::string &err, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    const size_t from = err.size();
    // The search starts text.size() before the old end so that a match split across two reads is
    // still found: with 100 characters already held and a 5-character text, it starts at 95.
    while (err.find(text, from > text.size() ? from - text.size() : 0) == std::string::npos) {
        const qint64 left = limitMs - clock.elapsed();
        // A wait that fails while the process still runs just loops again; the function gives up
        // once time is used up or the process has stopped with nothing left to read.
        if (left <= 0 || (!process.waitForReadyRead(static_cast<int>(left)) && process.state() != QProcess::Running))
            return false;
        err += process.readAllStandardError().toStdString();
    }
    return true;
}

} // namespace zep::test
