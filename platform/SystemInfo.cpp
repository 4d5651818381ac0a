/*
 * Joins Qt's product name, kernel type and version, and CPU architecture into one line, converted
 * to Windows-1252.
 */
#include "platform/SystemInfo.h"

#include "platform/Cp1252.h"

#include <QString>
#include <QSysInfo>

namespace zep {

std::string osDescription()
{
    const QString text = QSysInfo::prettyProductName() + ", " + QSysInfo::kernelType() + " "
                         + QSysInfo::kernelVersion() + ", " + QSysInfo::currentCpuArchitecture();
    return utf8ToCp1252(text.toStdString());
}

} // namespace zep
