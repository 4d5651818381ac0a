// Where the program is installed and the single-instance guard.
#pragma once

#include <memory>
#include <string>

class QLockFile;

namespace zep {

// The installation directory: $ZEPXMIT_HOME when set, else the executable's directory.
// NORVANEX.INI, pld/ and control.zep live there.
std::string programDirectory();
// The executable's file name without its directory (e.g. "zepxmit").
std::string executableName();
// The executable's full path.
std::string executablePath();

// The single-instance guard: a lock named "$RB&N_" + the executable's file name in the
// user's runtime directory, held for the whole run.
class SingleInstance {
public:
    enum class Result { Acquired, AlreadyRunning, Failed };

    explicit SingleInstance(const std::string &executableName);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    Result result() const { return m_result; }
    const std::string &lockPath() const { return m_path; }

private:
    std::unique_ptr<QLockFile> m_lock;
    std::string m_path;
    Result m_result = Result::Failed;
};

} // namespace zep
