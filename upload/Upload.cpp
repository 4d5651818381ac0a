/*
 * Runs the upload: for each unsent row of pldstat it opens that day's shipment, package and
 * invoice tables and writes a PLD file of the manifest's shipments. It then sends the file and
 * records the outcome on the row. Files not accepted are listed in control.zep. A file is written
 * in one pass: header and *AA at the first selected shipment, then each shipment's segments from
 * *BA to *SA, and last the shipment count patched back into *AA. Tables and the file are shared as
 * members, so closeTables must follow every BuildFile path, including thrown ones.
 */
#include "upload/Upload.h"

#include "data/FileUtil.h"
#include "data/Services.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "link/Exchange.h"
#include "msgfile/TMsg.h"
#include "platform/FileNames.h"
#include "platform/Installation.h"
#include "upload/Segments.h"

#include <ctime>
#include <stdexcept>

namespace zep {
namespace {

// lastTrack starts at this value, so the first row's track number is compared against it rather
// than against an empty string.
constexpr const char *kNoTrack = "XXXXXXXXXXXXXXXXXXXX";

// The version text used in both the control file and the file header; it depends only on the
// ZEPRetail setting.
std::string softwareVersion(TSystemSettings &s)
{
    return s.ZEPRetail->value() ? "RETAIL 8.0" : "ZEP 9.1.0";
}

// The daily table `letter` + yymmdd in the transaction directory, found without regard to
// case; empty when it does not exist.
std::string dailyTable(const std::string &transDir, char letter, const std::string &day)
{
    // The name is the letter, then the yymmdd day, then ".dbf", e.g. 'S' and day give "S" + day +
    // ".dbf"; resolvePath returns the path as found on disk.
    const std::string path = joinPath(transDir, std::string(1, letter) + day + ".dbf");
    return pathExists(path) ? resolvePath(path) : std::string();
}

// Settings and session are taken once, in the constructor, and held as references, so a missing
// one fails the construction with std::logic_error instead of leaving null members.
TSystemSettings &requireSettings()
{
    TSystemSettings *s = TSystemSettings::instance();
    if (!s)
        throw std::logic_error("the upload needs the settings store");
    return *s;
}

DataSession &requireSession()
{
    DataSession *s = processSession();
    if (!s)
        throw std::logic_error("the upload needs the data session");
    return *s;
}

} // namespace

TUpload::TUpload() : m_settings(requireSettings()), m_session(requireSession()) {}

TUpload::~TUpload()
{
    closeTables();
    d4close(m_isc);
}

// ---- the run -----------------------------------------------------------------------------

void TUpload::ProcessPending(QWidget *window)
{
    m_control = std::make_unique<TMsg>(joinPath(programDirectory(), "control.zep"), true, true);
    TShipperInfo &shipper = m_settings.shipper();
    // The control file starts with one record line: "0000", the run's date and time, mode, version
    // and shipper fields at fixed widths, then 46 blanks. The "40" lines of BuildFile follow it.
    m_control->WriteText("0000" + nowText("%Y%m%d") + nowText("%H%M%S"));
    m_control->WriteField(m_settings.Mode->isEX() ? "ZEP EX32" : "ZEP CX32", 20);
    m_control->WriteField(softwareVersion(m_settings), 10);
    m_control->WriteField(shipper.name, 35);
    m_control->WriteField(shipper.contact, 35);
    m_control->WriteField(NumOnly(shipper.phone), 14);
    m_control->WriteField("", 46);
    m_control->WriteLine("");

    DataTable *status = mOpen(m_session, joinPath(m_settings.dataDir(), "pldstat"), "");
    for (int rc = d4top(status); rc == r4success; rc = d4skip(status, 1)) {
        // Rows already marked SENT are skipped, so rerunning the upload only retries failed
        // manifests.
        if (tfetch(status, "SENT"))
            continue;
        replace(status, "TX_DATE", nowText("%Y%m%d"));
        replace(status, "TX_TIME", nowText("%H:%M:%S"));
        ireplace(status, "RETRYS", lfetch(status, "RETRYS") + 1);
        // Date, time and the raised RETRYS are flushed before the build, which may throw or stop
        // the run.
        d4flush(status); // the attempt is on record even if the run ends during the build
        std::string message = "Unknown error";
        int result = 0;
        try {
            result = BuildFile(window, fetch(status, "ManiNum"), message, tfetch(status, "metric"),
                               fetch(status, "SeqNo"), dtfetch(status, "FileDate"));
        } catch (const std::exception &e) {
            // A thrown fault (e.g. std::logic_error from pld::render) leaves tables and a
            // half-written file open; closing here lets the next row start fresh, and the row is
            // stamped kPldNotWritten with the exception's text.
            closeTables();
            result = kPldNotWritten;
            message = e.what();
        }
        // The three missing-table codes get fixed texts and 0 gets "Successful"; any other code
        // keeps the message set by BuildFile, the exchange or the exception, falling back to
        // "Unknown error" if that was emptied.
        switch (result) {
        case kNoShipmentTable: message = "Cannot find Shipment Table"; break;
        case kNoPackageTable: message = "Cannot find Package Table"; break;
        case kNoInvoiceTable: message = "Cannot find Invoice Table"; break;
        case 0: message = "Successful"; break;
        default:
            if (message.empty())
                message = "Unknown error";
            break;
        }
        ireplace(status, "ERRCODE", result);
        // SENT is set only on 0, which also covers a manifest with no selected shipments, so such
        // a row is not retried.
        if (result == 0)
            replace(status, "SENT", "T");
        replace(status, "ERRMSG", message);
        d4flush(status);
    }
    d4close(status);
    m_control.reset();
}

int TUpload::BuildFile(QWidget *window, const std::string &manifest, std::string &message, bool metric,
                       const std::string &sequence, std::chrono::year_month_day fileDate)
{
    // Padded to 12 so writeAA can take characters 1 to 9 of it.
    m_manifest = rPad(manifest, 12, ' ');
    m_metric = metric;
    const std::string transDir = GetTransDir(m_settings.dataDir(), fileDate);
    // An invalid date gives "000000" only so the call is well formed; the next test returns
    // kNoShipmentTable for it anyway.
    const std::string day = fileDate.ok() ? yymmdd(fileDate) : std::string("000000");
    if (!fileDate.ok() || dailyTable(transDir, 'S', day).empty())
        return kNoShipmentTable;
    if (dailyTable(transDir, 'P', day).empty())
        return kNoPackageTable;
    if (dailyTable(transDir, 'I', day).empty())
        return kNoInvoiceTable;
    if (!openTables(transDir, day)) {
        closeTables();
        message = "Cannot open the day's tables";
        return kNoShipmentTable;
    }

    const std::string seq = Trim(sequence);
    const std::string dir = joinPath(programDirectory(), "pld");
    const std::string path = joinPath(dir, "pld" + seq + ".txt");
    // The sequence text is trimmed for the file name and parsed for the header's sequence number.
    const long written = writeFile(path, static_cast<long>(zep::atoi(seq)));
    if (written < 0) {
        closeTables();
        message = "Cannot write " + path;
        return kPldNotWritten;
    }
    // No shipments selected: nothing was created and nothing is sent, and the caller stamps the
    // row successful.
    if (written == 0) {
        closeTables();
        return 0;
    }

    int result = SendPLDFile(window, m_account, path, seq, m_closeDate, 0, 0, message);
    // A send that fails adds a "40" line to control.zep naming PLD<seq>.MSG, the mailbox, close
    // date, sequence and fixed flags, padded by 120 blanks; m_control exists only during
    // ProcessPending.
    if (result != 0 && m_control) {
        m_control->WriteText("40");
        m_control->WriteField("PLD" + seq + ".MSG", 12);
        m_control->WriteField(LinkMailboxId(), 24);
        m_control->WriteText(m_closeDate);
        m_control->WriteCount(15, static_cast<double>(zep::atoi(seq)));
        m_control->WriteText("1" "00000000" "00000000");
        m_control->WriteField("", 120);
        m_control->WriteLine("");
    }
    closeTables();
    return result;
}

bool TUpload::openTables(const std::string &transDir, const std::string &day)
{
    // The dangerous-goods (D) and commodity (M) tables are optional and stay null when absent.
    const std::string dangerous = dailyTable(transDir, 'D', day);
    const std::string commodity = dailyTable(transDir, 'M', day);
    // The upload only reads these tables.
    const Access read = Access::ReadOnly;
    if (!dangerous.empty())
        m_dangerous = mOpen(m_session, dangerous, "SHIPMENTID", read);
    if (!commodity.empty())
        m_commodity = mOpen(m_session, commodity, "LEADTRACKNO", read);
    m_ship = mOpen(m_session, dailyTable(transDir, 'S', day), "TRACK", read);
    m_invoice = mOpen(m_session, dailyTable(transDir, 'I', day), "SHIPMENTID", read);
    m_package = mOpen(m_session, dailyTable(transDir, 'P', day), "SHIPMENTID", read);
    // m_shipper is opened but not counted in the result.
    m_shipper = mOpen(m_session, joinPath(m_settings.dataDir(), "shipper"), "Shipper_id", read);
    // References and services are built once per TUpload and kept across manifests; only the day's
    // tables are reopened.
    if (!m_references)
        m_references = std::make_unique<ReferenceTables>(m_session, m_settings.ratingDir());
    if (!m_services)
        m_services = std::make_unique<TServices>(m_session, m_settings.ratingDir(), m_settings.UseTaglessCOD->value());
    return m_ship && m_invoice && m_package;
}

void TUpload::closeTables()
{
    // Each pointer is reset after closing so a later openTables or closeTables starts from null.
    for (DataTable **t : {&m_ship, &m_invoice, &m_package, &m_shipper, &m_commodity, &m_dangerous}) {
        d4close(*t);
        *t = nullptr;
    }
    // Dropping m_pld closes any file still being written, e.g. after a throw.
    m_pld.reset();
}

long TUpload::writeFile(const std::string &path, long sequence)
{
    // One walk in tag order chooses the shipment rows and writes them. The file is made at
    // the first one (none is made for a manifest without shipments), and the count of the
    // *AA before them is put in when the walk has ended.
    long shipments = 0;
    std::string lastTrack = kNoTrack;
    for (int rc = d4top(m_ship); rc == r4success; rc = d4skip(m_ship, 1)) {
        // Selection depends on m_ship's current row and updates lastTrack, so rows must be visited
        // in tag order for combined shipments to be grouped.
        if (!selected(lastTrack))
            continue;
        if (shipments == 0) {
            if (!MakeDir(dirName(path)))
                return -1;
            m_pld = std::make_unique<TMsg>(path, true, true);
            if (!m_pld->isOpen())
                return -1;
            // The close date of the first selected shipment is used for the header and for the
            // control line.
            m_closeDate = fetch(m_ship, "CLOSEDATE");
            writeHeader(sequence, m_closeDate);
            writeAA();
        }
        ++shipments;
        writeShipment();
    }
    if (shipments == 0)
        return 0;
    // The *AA was written with count 0; its count field is the layout's last field.
    const pld::FieldDef &count = pld::kAA.fields.back();
    const std::string countField = TMsg::countField(count.width, static_cast<double>(shipments));
    // The *AA follows the 77-byte header, so the count field at 1-based position p of *AA starts
    // at byte offset 77 + p - 1.
    const bool ok = m_pld->Overwrite(pld::kFileHeader.length + count.pos - 1, countField) && m_pld->Flush();
    m_pld.reset();
    return ok ? shipments : -1;
}

// ---- selection ---------------------------------------------------------------------------

bool TUpload::eligible()
{
    // With Korvid, carriers 0 and 1 pass; otherwise carrier 0 passes, carrier 1 only with rs above
    // 0, and any other carrier never.
    const long carrier = ifetch(m_ship, "CARRIER");
    if (m_settings.Korvid->value())
        return carrier < 2;
    if (carrier == 1)
        return ifetch(m_ship, "rs") > 0;
    return carrier == 0;
}

bool TUpload::selected(std::string &lastTrack)
{
    const bool isEligible = eligible();
    if (Trim(fetch(m_ship, "MANI_NUM")) != Trim(m_manifest))
        return false;
    if (tfetch(m_ship, "VOID") && !fetch(m_ship, "err_code").empty())
        return false;
    if (tfetch(m_ship, "US_DIRECT") || !isEligible)
        return false;
    const std::string track = fetch(m_ship, "TRACK_NO");
    // A combined (CSE) or consolidated (CC) shipment spans several rows with one track number;
    // only the first selected one is written, and shipmentTotals gathers the rest. lastTrack
    // changes only on selection.
    if ((tfetch(m_ship, "CSE") || tfetch(m_ship, "CC")) && track == lastTrack)
        return false;
    // With Rudodade, shipments to CA with RS 0 are left out.
    if (m_settings.Rudodade->value() && fetch(m_ship, "ST_COUNTRY") == "CA" && ifetch(m_ship, "RS") == 0)
        return false;
    lastTrack = track;
    return true;
}

// ---- segments ----------------------------------------------------------------------------

void TUpload::WriteSegmentId(const std::string &identifier)
{
    m_pld->WriteText(identifier);
    ++m_segments;
}

void TUpload::segment(const std::string &bytes)
{
    // The first three bytes are the identifier, so a Builder-made option counts once toward *SA
    // like table segments.
    WriteSegmentId(bytes.substr(0, 3));
    m_pld->WriteText(std::string_view(bytes).substr(3));
}

void TUpload::segment(const pld::Layout &layout, std::initializer_list<pld::Value> values)
{
    // m_segmentBytes is reused so its capacity carries from segment to segment; render appends,
    // hence the clear.
    m_segmentBytes.clear();
    pld::render(m_segmentBytes, layout, values);
    ++m_segments;
    m_pld->WriteText(m_segmentBytes);
}

void TUpload::writeHeader(long sequence, const std::string &closeDate)
{
    // Values are in kFileHeader's field order; a count or kind that does not match throws
    // std::logic_error, caught in ProcessPending.
    m_pld->WriteText(pld::render(pld::kFileHeader, {200.0, std::string("48"), LinkMailboxId(),
                                                     softwareVersion(m_settings), closeDate,
                                                     static_cast<double>(sequence), std::string("00"),
                                                     std::string("123"), 1.0}));
}

// The file segment; its count of shipments is put in when the file's shipments are known.
void TUpload::writeAA()
{
    std::string account, country, taxId;
    // The account, country and tax id come from the shipment row when RS is 0 or less, from the
    // shipper table with MultiShipper and a found Shipper_id, else from the settings' shipper.
    if (ifetch(m_ship, "RS") <= 0) {
        account = fetch(m_ship, "SH_ACCTNO");
        country = fetch(m_ship, "SH_COUNTRY");
        taxId = fetch(m_ship, "SH_TAXID");
    } else if (m_settings.MultiShipper->value() && d4seek(m_shipper, fetch(m_ship, "Shipper_id")) == r4success) {
        account = fetch(m_shipper, "SH_ACCTNO");
        country = optFetch(m_shipper, "SH_COUNTRY");
        taxId = fetch(m_shipper, "SH_TAXID");
    } else {
        const TShipperInfo &info = m_settings.shipper();
        account = info.accountNo;
        country = info.country;
        taxId = info.taxId;
    }
    // The account is kept for SendPLDFile.
    m_account = account;
    const std::string manifest = m_manifest;
    // The manifest is split into its first seven characters and the next two, lPad to three with
    // '0'; the final 0.0 is the count that writeFile patches in.
    m_pld->WriteText(pld::render(pld::kAA, {std::string("*AA"), account, country, taxId,
                                            std::string(m_settings.ServerBasedRates->value() ? "1" : " "),
                                            CopyLeft(manifest, 7), lPad(manifest.substr(7, 2), 3, '0'), 0.0}));
}

// A shipment's segments, in their order.
void TUpload::writeShipment()
{
    // writeBA must come first: it resets m_segments and sets m_totals, the sold-to flag and
    // m_internationalGoods, which later writers read.
    writeBA();
    writeAddresses();
    writeShipmentOptions();
    writeShipmentReferences();
    writeNotifications();
    writeInvoiceTexts();
    const bool crossesBorder = fetch(m_ship, "ST_COUNTRY") != fetch(m_ship, "SH_COUNTRY");
    if (crossesBorder)
        writeCustoms();
    if (lfetch(m_ship, "PKG_TYPE") == 9)
        writeConsolidatedEntry();
    if (m_internationalGoods) {
        writeCommodities();
        writeInvoice();
    }
    writeIscTypes();
    if (returnService() == 2)
        writeReturnPayers();
    writePackages();
    // writeSA last, so its count covers every segment of the shipment.
    writeSA();
}

std::string TUpload::firstPackageTrack()
{
    // The first package row with the shipment's id; empty when none is found.
    return d4seekDouble(m_package, dfetch(m_ship, "SHIPMENTID")) == r4success ? fetch(m_package, "TRACK_NO")
                                                                              : std::string();
}

TUpload::Totals TUpload::shipmentTotals()
{
    const auto add = [this](Totals &t) {
        t.packages += lfetch(m_ship, "PKG_COUNT");
        t.billWeight += dfetch(m_ship, "BILL_WGT");
        t.dimWeight += dfetch(m_ship, "TOT_DIM");
        t.totalWeight += dfetch(m_ship, "TOT_WGT");
        t.declaredValue += dfetch(m_ship, "DECL_VALUE");
        t.invoice += dfetch(m_ship, "INV_TOTAL");
        t.freight += dfetch(m_ship, "CHARGE");
        t.tax += dfetch(m_ship, "ADD_CHARGE") + dfetch(m_ship, "GST") + dfetch(m_ship, "PST")
                 + dfetch(m_ship, "QST") + dfetch(m_ship, "HST");
    };
    Totals totals;
    // A plain shipment totals its own row only.
    if (!tfetch(m_ship, "CSE") && !tfetch(m_ship, "CC")) {
        add(totals);
        return totals;
    }
    // A combined shipment or consolidated clearance spans the rows that share its number.
    const long lead = d4recNo(m_ship);
    const std::string track = fetch(m_ship, "TRACK_NO");
    // The walk starts at the lead row and stops at the first row with another track or at the end.
    // It adds rows passing the same tests as selected apart from the manifest and Rudodade ones.
    // d4go restores the lead row so the caller's walk continues from it.
    for (int rc = r4success; rc == r4success && fetch(m_ship, "TRACK_NO") == track; rc = d4skip(m_ship, 1)) {
        const bool voidWithError = tfetch(m_ship, "VOID") && !fetch(m_ship, "err_code").empty();
        if (eligible() && !voidWithError && !tfetch(m_ship, "US_DIRECT"))
            add(totals);
    }
    d4go(m_ship, lead);
    return totals;
}

int TUpload::returnService()
{
    return returnServiceCode(lfetch(m_ship, "RS"));
}

std::string TUpload::serviceCode()
{
    const int rs = returnService();
    const int kind = TServices::kindOf(rs, fetch(m_ship, "SH_COUNTRY"), fetch(m_ship, "ST_COUNTRY"));
    // An extra COD counts when x_cod_amt is non-zero and trans_type is not 1.
    const bool extraCod = optDfetch(m_ship, "x_cod_amt") != 0 && optIfetch(m_ship, "trans_type") != 1;
    m_services->loadSlots(kind, tfetch(m_ship, "SAT_DELV"), 0, false, extraCod, rs, optTfetch(m_ship, "exch_coll"),
                          false);
    const std::string level = CopyRight("00" + Trim(fetch(m_ship, "SRV_LVL")), 2);
    for (int n = 0; n < TServices::kSlots; ++n) {
        if (!m_services->trackCode(n).empty() && m_services->trackCode(n) == level)
            return m_services->pldCode(n);
    }
    return "00";
}

std::string TUpload::billingCode()
{
    const std::string option = fetch(m_ship, "BILL_OPT");
    // The stored BILL_OPT is used as is unless both BILL_FRT and BILL_DT are 0, when billingOption
    // derives it from destination and carrier.
    if (optIfetch(m_ship, "BILL_FRT") == 0 && optIfetch(m_ship, "BILL_DT") == 0)
        return billingOption(option, fetch(m_ship, "ST_COUNTRY"), optIfetch(m_ship, "CARRIER") != 0);
    return option;
}

void TUpload::writeBA()
{
    // Reset per shipment; the *BA written below is the first segment counted.
    m_segments = 0;
    const Totals totals = shipmentTotals();
    m_totals = totals;
    const long packageType = lfetch(m_ship, "PKG_TYPE");
    const std::string firstTrack = firstPackageTrack();
    // A shipment without a package row leaves the next shipment's package current (or none):
    // then there is no first package whose weight the pak rule could go by.
    const bool hasPackage = !d4eof(m_package) && dfetch(m_package, "SHIPMENTID") == dfetch(m_ship, "SHIPMENTID");
    const double firstWeight = dfetch(m_package, "WGT");

    // Package type 1 writes weight and billable weight 0. Type 2 writes 1.0 when the first package
    // weighs 3 or less. Otherwise the total weight is used.
    double weight = totals.totalWeight;
    if (packageType == 1)
        weight = 0;
    else if (packageType == 2 && hasPackage && firstWeight <= 3)
        weight = 1.0;
    // Billable weight is the bill weight when it exceeds the total weight, else the dim weight:
    // bill 12 and total 10 give 12, bill 8 and total 10 give TOT_DIM.
    double billable = totals.billWeight > totals.totalWeight ? totals.billWeight : totals.dimWeight;
    if (packageType == 1)
        billable = 0;

    // Zidizarozu forces "1"; otherwise two or more packages give "0" and one package a blank.
    std::string flag = " ";
    if (m_settings.Zidizarozu->value())
        flag = "1";
    else if (lfetch(m_ship, "PKG_COUNT") >= 2)
        flag = "0";
    const bool combined = tfetch(m_ship, "CSE") || tfetch(m_ship, "CC");
    const std::string kindOfGoods = packageType == 1 ? "1" : tfetch(m_ship, "DOCUMENTS") ? "2" : "3";
    std::string currency = fetch(m_ship, "CURR_TYPE");
    if (currency.empty())
        currency = "CAD";

    setSoldToFlag();
    // International goods means a cross-border shipment that is not documents; it decides whether
    // commodities and invoice are written.
    m_internationalGoods = fetch(m_ship, "ST_COUNTRY") != fetch(m_ship, "SH_COUNTRY") && !tfetch(m_ship, "DOCUMENTS");

    segment(pld::kBA, {std::string("*BA"), firstTrack, static_cast<double>(totals.packages), weight,
                       flag, billable, std::string(m_metric ? "KGS" : "LBS"), serviceCode(),
                       billingCode(), std::string("10"),
                       combined ? std::string() : fetch(m_ship, "SH_CONTACT"), kindOfGoods,
                       std::string(m_metric ? "CM" : "IN"), currency,
                       static_cast<double>(totals.packages)});
}

void TUpload::writeSA()
{
    // The count includes the *SA itself.
    segment(pld::kSA, {std::string("*SA"), static_cast<double>(m_segments + 1)});
}

} // namespace zep
