// TPrintDispatch: the gateway to the four print libraries of the installation directory (and
// of the installed program, for those the installation lacks; print/PrintLibraries.h). It
// loads them when created, works out the report printer from the "ReportPrinter" setting,
// resolves the report engine's proof-of-delivery entry point, and releases the libraries
// when destroyed. A library that cannot be loaded is listed in
// the load-error list; printing then does nothing.
#pragma once

#include "print/PrintLibraries.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QLibrary;

namespace zep {

// The printer index of a printer-name setting over the system's printer names, in their
// order: "Direct To Eltron" -3; with no printer -2; "Windows Default" -1; the exact name
// (case matters) of a printer its position; anything else -2.
int PrinterIndex(std::string_view setting, const std::vector<std::string> &printers);
// The same over the printers Qt Print Support lists (CUPS on Linux).
int PrinterIndex(std::string_view setting);
// The system's printer names, in the order printer indexes count them.
std::vector<std::string> SystemPrinters();

// Where an installed zepxmit keeps the print libraries: ../lib/zepxmit beside the executable
// (empty without an application object).
std::string InstalledPrintLibraries();

class TPrintDispatch {
public:
    // Loads the libraries from the installation directory; one that is not there is taken
    // from the installed ones (InstalledPrintLibraries). The report printer comes from the
    // settings' "ReportPrinter" ("Windows Default" when the settings are not open).
    TPrintDispatch();
    // Loads them from `directory`, and those not there from `fallback` when it is given.
    explicit TPrintDispatch(const std::string &directory, const std::string &fallback = {});
    ~TPrintDispatch();
    TPrintDispatch(const TPrintDispatch &) = delete;
    TPrintDispatch &operator=(const TPrintDispatch &) = delete;

    // Prints the proof of delivery of `trackNo` through the report engine on the report
    // printer; does nothing when there is no printer or the entry point is not resolved.
    void PrintPOD(const std::string &systemDir, const std::string &trackNo, const std::string &transactionFile,
                  int shipmentId);

    // One line per library that failed to load: "Cannot Find <file>" or
    // "Unknown Error <code> Loading <file>".
    const std::vector<std::string> &loadErrors() const { return m_loadErrors; }
    int reportPrinter() const { return m_reportPrinter; }
    bool podResolved() const { return m_printPod != nullptr; }

    static constexpr int kLibraries = 4;

private:
    void load(const std::string &directory, const std::string &fallback);
    std::unique_ptr<QLibrary> loadLibrary(const std::string &directory, const std::string &fallback,
                                          const char *file);

    std::array<std::unique_ptr<QLibrary>, kLibraries> m_libraries;
    std::vector<std::string> m_loadErrors;
    int m_reportPrinter = kNoPrinter;
    PodEntry m_printPod = nullptr;
};

} // namespace zep
