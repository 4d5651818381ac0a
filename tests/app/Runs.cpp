/*
 * Adapters that start or run zepxmit over an Installation, giving it that installation's home,
 * registry file and runtime directory.
 */
#include "tests/app/Runs.h"

namespace zep::test {

std::unique_ptr<QProcess> start(const Installation &inst, const QStringList &args, const std::string &executable)
{
    return start(RunPlace{inst.home(), inst.registryFile(), inst.runtimeDir(), {}}, executable, args);
}

Outcome runProgram(const Installation &inst, const QStringList &args)
{
    auto process = start(inst, args);
    return finish(*process);
}

} // namespace zep::test
