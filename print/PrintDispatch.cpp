#include "print/PrintDispatch.h"

#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "platform/FileNames.h"
#include "platform/Installation.h"
#include "platform/QtText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QPrinterInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zep {
namespace {

constexpr const char *kWindowsDefault = "Windows Default";
constexpr const char *kDirectToEltron = "Direct To Eltron";

constexpr const char *kLibraryFiles[TPrintDispatch::kLibraries] = {kReportEngineFile, kLabelLibraryFile,
                                                                   kCodLibraryFile, kPackageLibraryFile};
constexpr int kReportEngine = 0;

std::string entrySymbol(int ordinal)
{
    return "ordinal_" + std::to_string(ordinal);
}

// Why a file that exists could not be loaded, as the system's error code: the error of
// opening it when it cannot be read, else "not an executable format".
int loadErrorCode(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return ENOEXEC;
}

std::string reportPrinterSetting()
{
    TSystemSettings *settings = TSystemSettings::instance();
    return settings ? settings->ReportPrinter->value() : std::string(kWindowsDefault);
}

} // namespace

int PrinterIndex(std::string_view setting, const std::vector<std::string> &printers)
{
    if (setting == kDirectToEltron)
        return kDirectPrinter;
    if (printers.empty())
        return kNoPrinter;
    if (setting == kWindowsDefault)
        return kDefaultPrinter;
    for (size_t i = 0; i < printers.size(); ++i) {
        if (printers[i] == setting)
            return static_cast<int>(i);
    }
    return kNoPrinter;
}

std::vector<std::string> SystemPrinters()
{
    std::vector<std::string> names;
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        names.push_back(fromQString(name));
    return names;
}

int PrinterIndex(std::string_view setting)
{
    return PrinterIndex(setting, SystemPrinters());
}

std::string InstalledPrintLibraries()
{
    if (!QCoreApplication::instance()) // no executable's directory to go by
        return {};
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../lib/zepxmit").toStdString();
}

TPrintDispatch::TPrintDispatch() : TPrintDispatch(programDirectory(), InstalledPrintLibraries())
{
}

TPrintDispatch::TPrintDispatch(const std::string &directory, const std::string &fallback)
{
    load(directory, fallback);
    for (const auto &library : m_libraries) {
        if (!library)
            return;
    }
    m_reportPrinter = PrinterIndex(reportPrinterSetting());
    const std::string symbol = entrySymbol(kPodOrdinal);
    m_printPod = reinterpret_cast<PodEntry>(m_libraries[kReportEngine]->resolve(symbol.c_str()));
}

TPrintDispatch::~TPrintDispatch()
{
    m_printPod = nullptr;
    for (auto &library : m_libraries) {
        if (library)
            library->unload();
    }
}

void TPrintDispatch::load(const std::string &directory, const std::string &fallback)
{
    for (int i = 0; i < kLibraries; ++i)
        m_libraries[static_cast<size_t>(i)] = loadLibrary(directory, fallback, kLibraryFiles[i]);
}

// The library loaded by its exact file name (found without regard to case) from `directory`,
// else from `fallback`; or nullptr with a line in the load-error list. A file that is there
// but cannot be loaded is an error, not a reason to look further.
std::unique_ptr<QLibrary> TPrintDispatch::loadLibrary(const std::string &directory, const std::string &fallback,
                                                      const char *file)
{
    std::string path = resolvePath(joinPath(directory, file));
    if (!QFile::exists(QString::fromStdString(path)) && !fallback.empty())
        path = resolvePath(joinPath(fallback, file));
    if (!QFile::exists(QString::fromStdString(path))) {
        m_loadErrors.push_back(std::string("Cannot Find ") + file);
        return nullptr;
    }
    // A full path is tried as given before any platform prefix or suffix.
    auto library = std::make_unique<QLibrary>();
    library->setFileName(QString::fromStdString(path));
    if (!library->load()) {
        m_loadErrors.push_back("Unknown Error " + std::to_string(loadErrorCode(path)) + " Loading " + file);
        return nullptr;
    }
    return library;
}

void TPrintDispatch::PrintPOD(const std::string &systemDir, const std::string &trackNo,
                              const std::string &transactionFile, int shipmentId)
{
    if (m_reportPrinter == kNoPrinter || !m_printPod)
        return;
    m_printPod(processSession(), systemDir.c_str(), trackNo.c_str(), m_reportPrinter, transactionFile.c_str(),
               shipmentId);
}

} // namespace zep
