// The report engine (QORPE32.DLL): ordinal 6 prints the proof of delivery of a tracking
// number on a printer given by index: -1 the system's default printer (the first printer
// when none is the default), 0 and up that printer of the system's list, -3 a PDF file
// "POD<number>.pdf" in the system directory. Any other index prints nothing.
#include "data/TableAccess.h"
#include "platform/FileNames.h"
#include "platform/QtText.h"
#include "print/PrintLibraries.h"
#include "print/engine/PodPage.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdio>
#include <exception>
#include <memory>

namespace zep {
namespace {

constexpr double kMarginPoints = 36;

void complain(const std::string &what)
{
    std::fprintf(stderr, "%s: %s\n", kReportEngineFile, what.c_str());
}

// The letters and digits of the number, for a file name.
std::string fileSafe(const std::string &trackNo)
{
    std::string out;
    for (char c : trackNo) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            out += c;
    }
    return out;
}

QPrinterInfo printerOf(int index)
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (index == kDefaultPrinter) {
        const QPrinterInfo chosen = QPrinterInfo::defaultPrinter();
        return chosen.isNull() && !names.isEmpty() ? QPrinterInfo::printerInfo(names.first()) : chosen;
    }
    return index >= 0 && index < names.size() ? QPrinterInfo::printerInfo(names[index]) : QPrinterInfo();
}

// The printer of the index, ready for a page; nullptr (with a line on standard error) when
// the index names none.
std::unique_ptr<QPrinter> makePrinter(int index, const std::string &systemDir, const std::string &trackNo)
{
    if (index == kDirectPrinter) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setOutputFileName(
            QString::fromStdString(joinPath(systemDir, "POD" + fileSafe(trackNo) + ".pdf")));
        return printer;
    }
    const QPrinterInfo info = printerOf(index);
    if (info.isNull()) {
        complain("no printer " + std::to_string(index));
        return nullptr;
    }
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

void printPod(DataSession &session, const std::string &systemDir, const std::string &trackNo, int index,
              int shipmentId)
{
    PodData pod;
    if (!LoadPod(session, systemDir, trackNo, pod)) {
        complain("no tracking answer stored for " + trackNo);
        return;
    }
    pod.shipmentId = shipmentId;
    std::unique_ptr<QPrinter> printer = makePrinter(index, systemDir, trackNo);
    if (!printer)
        return;
    printer->setDocName(toQString("Proof of Delivery " + pod.trackNo));
    printer->setPageMargins(QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints),
                            QPageLayout::Point);
    QPainter painter;
    if (!painter.begin(printer.get())) {
        complain("the printer cannot start a page for " + trackNo);
        return;
    }
    painter.scale(printer->logicalDpiX() / 72.0, printer->logicalDpiY() / 72.0);
    DrawPod(painter, printer->pageLayout().paintRect(QPageLayout::Point).size(), pod);
    if (!painter.end())
        complain("the page for " + trackNo + " could not be finished");
}

} // namespace
} // namespace zep

ZEP_PRINT_ENTRY const char *ordinal_1()
{
    return ZEP_FILE_VERSION;
}

ZEP_PRINT_ENTRY const char *ordinal_2()
{
    return "ZEP report engine: proof of delivery";
}

ZEP_PRINT_ENTRY void ordinal_6(zep::DataSession *session, const char *systemDir, const char *trackNo, int printer,
                               const char *transactionFile, int shipmentId)
{
    (void)transactionFile; // the page is made from the tracking tables alone
    if (!systemDir || !trackNo)
        return;
    try {
        std::unique_ptr<zep::DataSession> own;
        if (!session) {
            own = zep::code4initP();
            session = own.get();
        }
        zep::printPod(*session, systemDir, trackNo, printer, shipmentId);
        if (own)
            zep::CloseData(own);
    } catch (const std::exception &e) {
        zep::complain(e.what());
    } catch (...) {
        zep::complain("printing failed");
    }
}
