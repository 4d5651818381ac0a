/*
 * Finds the executable and the installation directory, and holds a lock file that lets one copy of
 * an executable run per user. The path functions ask Qt's application object. SingleInstance
 * settles its result once, in its constructor, and keeps the lock until it is destroyed.
 */
#include "platform/Installation.h"

#include "platform/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <cstdlib>

namespace zep {

std::string executablePath()
{
    return QCoreApplication::applicationFilePath().toStdString();
}

std::string executableName()
{
    return baseName(executablePath());
}

std::string programDirectory()
{
    // A set but empty ZEPXMIT_HOME counts as unset.
    const char *home = std::getenv("ZEPXMIT_HOME");
    if (home && *home)
        return home;
    return QCoreApplication::applicationDirPath().toStdString();
}

SingleInstance::SingleInstance(const std::string &executableName)
{
    // The user's runtime directory; without one (no login session), the temporary directory.
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const QString dir = (runtime && *runtime) ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                                              : QDir::tempPath();
    m_path = QDir(dir).filePath(QString::fromStdString("$RB&N_" + executableName)).toStdString();
    m_lock = std::make_unique<QLockFile>(QString::fromStdString(m_path));
    m_lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    // A zero timeout returns at once. Only a lock held by a live process gives AlreadyRunning; any
    // other error gives Failed.
    if (m_lock->tryLock(0))
        m_result = Result::Acquired;
    else
        m_result = m_lock->error() == QLockFile::LockFailedError ? Result::AlreadyRunning : Result::Failed;
}

// Defined here, where QLockFile is complete, so the unique_ptr can delete it.
SingleInstance::~SingleInstance() = default;

} // namespace zep
