/*
 * Creates a self-contained demo installation and adds shipping days to it. Install checks the
 * target and its options. It writes the INI files, the SHIPPER table and the system, reference and
 * service tables through BulkTable, then calls AddDay once for each day, oldest first. Last it
 * copies the language table and any print libraries it finds. AddDay picks a shipper record and
 * the next manifest from the existing tables and has WriteDay produce the shipments. recordDay
 * then stores the day's status, the shipper's next serial and a pickup. Table errors go to a quiet
 * session's reporter and are checked after each group of table calls.
 */
#include "data/DemoData.h"

#include "data/BulkTable.h"
#include "data/FileUtil.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "msgfile/TMsg.h"
#include "platform/Cp1252.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "print/PrintLibraries.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace zep::demo {
namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

// ---- the demo company ----------------------------------------------------------------------
// An English-speaking shipper in Ottawa and a French-speaking one in Montréal; each has two
// sites that ship as NACB accounts in the alternate host. Texts are UTF-8 here.

struct Site {
    // Static UTF-8 texts. Install does not copy them; each is converted with cp when it is
    // written.
    const char *id, *account, *name, *street, *city, *province, *postal, *phone;
};

struct Company {
    const char *account, *name, *contact, *number, *street, *suffix, *floor, *city, *province, *postal, *phone,
        *fax, *taxId, *email;
    // Both sites become NACB records only when the alternate host is chosen.
    Site sites[2];
};

// The company used for every language except FR.
constexpr Company kEnglish = {
    "A5R217", "BLUE HERON OUTFITTERS INC", "MORGAN LEE", "240", "SPARKS ST", "", "3", "OTTAWA", "ON", "K1P 5B2",
    "613 555-0142", "613 555-0143", "812345678RT0001", "shipping@example.ca",
    {{"OTTAWA", "N31845", "BLUE HERON OUTFITTERS - OTTAWA", "1100 BELFAST RD", "OTTAWA", "ON", "K1G 4A2",
      "613 555-0150"},
     {"GTA-DC", "N31846", "BLUE HERON OUTFITTERS - GTA", "6500 MILLCREEK DR", "MISSISSAUGA", "ON", "L5N 2W6",
      "905 555-0151"}},
};

// Its accented texts only fit the tables after the cp conversion.
constexpr Company kFrench = {
    "B7Q482", "ÉQUIPEMENTS BORÉAL INC", "GENEVIÈVE TREMBLAY", "1250", "BOUL. RENÉ-LÉVESQUE", "O", "12", "MONTRÉAL",
    "QC", "H3B 4W8", "514 555-0187", "514 555-0188", "823456789RT0001", "expedition@example.ca",
    {{"MTL", "N42617", "ÉQUIPEMENTS BORÉAL - MONTRÉAL", "8500 RUE DU CHAMP-D'EAU", "MONTRÉAL", "QC", "H1P 1Y3",
      "514 555-0190"},
     {"LAVAL", "N42618", "ÉQUIPEMENTS BORÉAL - LAVAL", "3200 AUT. CHOMEDEY", "LAVAL", "QC", "H7P 5P1",
      "450 555-0191"}},
};

// Tables and the INI file hold Windows-1252 bytes, so every text with accents passes through here
// before it is written.
std::string cp(std::string_view utf8)
{
    return utf8ToCp1252(utf8);
}

std::string streetLine(const Company &c)
{
    // Trim removes the space left by an empty direction suffix, which is why the parts can be
    // joined with a space each time.
    return Trim(std::string(c.number) + " " + c.street + " " + c.suffix);
}

// ---- files ---------------------------------------------------------------------------------

bool writeText(const std::string &path, const std::string &bytes, std::string &error)
{
    TMsg file(path, true, true);
    file.WriteText(bytes);
    // The check comes after the write, so a file that failed to open and a failed flush both give
    // the same error.
    if (!file.isOpen() || !file.Flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string iniText(const Company &c, const InstallOptions &o)
{
    std::string t;
    // Each line ends in CR LF, and the whole text is converted with cp once at the end.
    const auto line = [&t](const std::string &text) { t += text + "\r\n"; };
    line("[System Settings]");
    line("Language=" + o.language);
    line("Mode=1");
    line(std::string("Korvid=") + (o.alternateHost ? "1" : "0"));
    // The pickup-location code matches one of the abbreviations written to pickup_l.dbf.
    line(std::string("PickupLocation=") + (o.alternateHost ? "SH" : "FD"));
    line("ReadyTime=09:00:00");
    line("ClosingTime=17:00:00");
    line("Ship Ref1 Type Code=PO");
    line("Ship Ref2 Type Code=ON");
    line("");
    line("[Shipper Information]");
    line(std::string("ZEPAccount=") + c.account);
    line("ShipperID=MAIN");
    line(std::string("CompanyName=") + c.name);
    line(std::string("ContactName=") + c.contact);
    line(std::string("StreetNumber=") + c.number);
    line(std::string("StreetName=") + c.street);
    line(std::string("StreetDirectionSuffix=") + c.suffix);
    line(std::string("AddressFloor=") + c.floor);
    line(std::string("City=") + c.city);
    line(std::string("Province=") + c.province);
    line(std::string("PostalCode=") + c.postal);
    line("Country=CA");
    line(std::string("Telephone=") + c.phone);
    line(std::string("Fax=") + c.fax);
    line(std::string("CustomsID=") + c.taxId);
    line(std::string("Email=") + c.email);
    line("UNITS=Imperial");
    line("");
    line("[COD Options]");
    line("Use Shipper Address=1");
    line("");
    line("[Printer Setup]");
    // There is no direct thermal printer here: the proof of delivery becomes a PDF file.
    line("ReportPrinter=Direct To Eltron");
    return cp(t);
}

std::string registryText(const std::string &dir, const InstallOptions &o)
{
    const std::string spool = joinPath(dir, "spool");
    // Only the URL comes from the options. The spool directory and its log file are placed under
    // the installation directory, and this text is not passed through cp.
    return "[ZEPlinkHTTP]\r\nURL=" + o.url + "\r\nSpoolDir=" + spool + "\r\nLogFile=" + joinPath(spool, "zeplink.log")
           + "\r\nConnectTimeout=10\r\nTransferTimeout=30\r\n";
}

// A table of a few rows, each given as its fields' texts in field order (UTF-8).
bool writeTable(const std::string &path, const std::vector<dbf::FieldSpec> &fields, const Rows &rows,
                std::string &error)
{
    BulkTable t;
    if (!t.create(path, fields, error))
        return false;
    for (const auto &row : rows) {
        t.start();
        // Values beyond the field count are ignored, and fields without a value keep the prepared
        // defaults. An empty Rows gives a table with no records.
        for (size_t i = 0; i < row.size() && i < fields.size(); ++i)
            t.text(fields[i].name, cp(row[i]));
        // Stops at the first row that fails; `error` then holds the table path and the first
        // failing field of that row.
        if (!t.append(error))
            return false;
    }
    return t.close(error);
}

// ---- the shipper ---------------------------------------------------------------------------

const std::vector<dbf::FieldSpec> &shipperFields()
{
    // A function-local static, built on first use and shared by writeShipper.
    static const std::vector<dbf::FieldSpec> fields = {
        {"SHIPPER_ID", 'C', 10, 0}, {"SH_ACCTNO", 'C', 10, 0},  {"SH_NAME", 'C', 35, 0},    {"SH_CONTACT", 'C', 35, 0},
        {"SH_PHONE", 'C', 15, 0},   {"SH_ADDR1", 'C', 35, 0},   {"SH_CITY", 'C', 30, 0},    {"SH_PROV", 'C', 5, 0},
        {"SH_POSTAL", 'C', 10, 0},  {"SH_COUNTRY", 'C', 2, 0},  {"MAIN", 'L', 1, 0},        {"NACB", 'L', 1, 0},
        {"COMMD", 'L', 1, 0},       {"BOOK1", 'N', 10, 0},      {"BOOK2", 'N', 10, 0},      {"PAGE", 'N', 3, 0},
        {"SEQNO", 'N', 5, 0},       {"ERR_MESS", 'C', 80, 0},   {"PLDUSER1", 'C', 20, 0},   {"PLDPASS1", 'C', 20, 0},
        {"PLDMAILBOX", 'C', 24, 0}, {"PLDPWD", 'C', 20, 0},     {"PLDREGID", 'C', 20, 0},   {"SH_ADDR2", 'C', 35, 0},
        {"SH_ADDR3", 'C', 35, 0},   {"SH_FAX", 'C', 15, 0},     {"SH_TAXID", 'C', 20, 0},   {"TRACK_NUM", 'N', 7, 0},
        {"CSE_NAME", 'C', 35, 0},   {"CSE_ADDR1", 'C', 35, 0},  {"CSE_ADDR2", 'C', 35, 0},  {"CSE_ADDR3", 'C', 35, 0},
        {"CSE_POSTAL", 'C', 10, 0}, {"CSE_CITY", 'C', 30, 0},   {"CSE_PROV", 'C', 5, 0},    {"CSE_CTRY", 'C', 2, 0},
        {"CODSAME", 'L', 1, 0},     {"CODNAME", 'C', 35, 0},    {"CODCONTACT", 'C', 35, 0}, {"CODADDRESS", 'C', 35, 0},
        {"CODPOSTAL", 'C', 10, 0},  {"CODCITY", 'C', 30, 0},    {"CODPROV", 'C', 5, 0},     {"CODPHONE", 'C', 15, 0},
        {"USCOD_SAME", 'L', 1, 0},  {"USCOD_NAME", 'C', 35, 0}, {"USCOD_CONT", 'C', 35, 0}, {"USCOD_ADDR", 'C', 35, 0},
        {"USCOD_POST", 'C', 10, 0}, {"USCOD_CITY", 'C', 30, 0}, {"USCOD_PROV", 'C', 5, 0},  {"USCOD_PHON", 'C', 15, 0},
        {"USE_CSE", 'L', 1, 0},     {"USE_CC", 'L', 1, 0},      {"USE_US_DIR", 'L', 1, 0},  {"CSE_GRP_BY", 'N', 2, 0},
        {"CSE_BROKER", 'C', 35, 0}, {"IDG_IATA", 'L', 1, 0},    {"DDG_IATA", 'L', 1, 0},    {"TDG", 'L', 1, 0},
        {"CB_TDG", 'L', 1, 0},      {"EXCH_COLL", 'L', 1, 0},   {"ISC", 'L', 1, 0},         {"ISC_TYPES", 'C', 20, 0},
        {"E_INV", 'L', 1, 0},       {"DRY_ICE", 'L', 1, 0},     {"PRO_RESP", 'L', 1, 0},
    };
    return fields;
}

// One SHIPPER record: the main record (the company), or a site as an NACB account. None is
// commissioned yet.
void shipperRecord(BulkTable &t, const Company &c, const Site *site)
{
    t.start();
    // A null site makes the main record; each text falls back to the company's value.
    t.text("SHIPPER_ID", site ? site->id : "MAIN");
    t.text("SH_ACCTNO", site ? site->account : c.account);
    t.text("SH_NAME", cp(site ? site->name : c.name));
    t.text("SH_CONTACT", cp(c.contact));
    t.text("SH_PHONE", site ? site->phone : c.phone);
    t.text("SH_ADDR1", cp(site ? std::string(site->street) : streetLine(c)));
    // Only the main record gets the floor line; the sites leave SH_ADDR2 empty.
    t.text("SH_ADDR2", site ? std::string() : "FLOOR " + std::string(c.floor));
    t.text("SH_CITY", cp(site ? site->city : c.city));
    t.text("SH_PROV", site ? site->province : c.province);
    t.text("SH_POSTAL", site ? site->postal : c.postal);
    t.text("SH_COUNTRY", "CA");
    t.logical("MAIN", site == nullptr);
    t.logical("NACB", site != nullptr);
    t.text("SH_FAX", c.fax);
    t.text("SH_TAXID", c.taxId);
    // Every record starts its serial at 1; recordDay later stores the next one on the record that
    // carried the day.
    t.number("TRACK_NUM", 1);
    // Combined shipments to the U.S. go to this customs broker.
    t.text("CSE_NAME", "FRONTIER CUSTOMS BROKERS");
    t.text("CSE_ADDR1", "300 PEARL ST");
    t.text("CSE_POSTAL", "14202");
    t.text("CSE_CITY", "BUFFALO");
    t.text("CSE_PROV", "NY");
    t.text("CSE_CTRY", "US");
    t.text("CSE_BROKER", "FRONTIER CUSTOMS BROKERS");
    // These switches are set on every record; the other logicals stay F from the prepared buffer.
    for (const char *on : {"CODSAME", "USCOD_SAME", "USE_CSE", "USE_CC", "IDG_IATA", "TDG", "ISC", "E_INV", "DRY_ICE"})
        t.logical(on, true);
    t.text("ISC_TYPES", "SD PR");
}

bool writeShipper(const std::string &path, const Company &c, bool alternateHost, std::string &error)
{
    BulkTable t;
    if (!t.create(path, shipperFields(), error))
        return false;
    // The main record is always first, so it is record 1; the sites follow only in the alternate
    // host.
    shipperRecord(t, c, nullptr);
    if (!t.append(error))
        return false;
    if (alternateHost) {
        for (const Site &site : c.sites) {
            shipperRecord(t, c, &site);
            if (!t.append(error))
                return false;
        }
    }
    return t.close(error);
}

// ---- reference tables ----------------------------------------------------------------------

bool writeReferenceTables(const std::string &ratingDir, std::string &error)
{
    // Rows are code, IATA code and name, in field order; the two codes differ in one row.
    const Rows countries = {
        {"CA", "CA", "CANADA"},        {"US", "US", "UNITED STATES"},  {"UK", "GB", "UNITED KINGDOM"},
        {"DE", "DE", "GERMANY"},       {"FR", "FR", "FRANCE"},         {"NL", "NL", "NETHERLANDS"},
        {"IT", "IT", "ITALY"},         {"JP", "JP", "JAPAN"},          {"AU", "AU", "AUSTRALIA"},
        {"MX", "MX", "MEXICO"},        {"CN", "CN", "CHINA"},          {"CO", "CO", "COLOMBIA"},
        {"HK", "HK", "HONG KONG"},     {"PR", "PR", "PUERTO RICO"},    {"VI", "VI", "VIRGIN ISLANDS (U.S.)"},
    };
    // 1: Canada, the U.S. and Mexico; 2: the European Union.
    const Rows unions = {{"CA", "1"}, {"US", "1"}, {"MX", "1"}, {"DE", "2"}, {"FR", "2"}, {"NL", "2"}, {"IT", "2"}};
    // Eleven values per row, in the order of portFields.
    const Rows ports = {
        {"0901", "BUFFALO", "BUFFALO-NIAGARA FALLS", "FRONTIER CUSTOMS BROKERS", "300 PEARL ST", "", "BUFFALO", "NY",
         "UNITED STATES", "US", "14202"},
        {"3801", "DETROIT", "DETROIT", "AMBASSADOR BROKERAGE", "2810 W FORT ST", "", "DETROIT", "MI", "UNITED STATES",
         "US", "48216"},
        {"3004", "BLAINE", "BLAINE", "PEACE ARCH BROKERS", "9901 PACIFIC HWY", "", "BLAINE", "WA", "UNITED STATES",
         "US", "98230"},
        {"0712", "CHAMPLAIN", "CHAMPLAIN-ROUSES POINT", "LAKE CHAMPLAIN BROKERS", "237 W SERVICE RD", "",
         "CHAMPLAIN", "NY", "UNITED STATES", "US", "12919"},
    };
    const std::vector<dbf::FieldSpec> portFields = {
        {"PORT_CODE", 'C', 5, 0},  {"SHORT_NAME", 'C', 20, 0}, {"LONG_NAME", 'C', 35, 0}, {"REP", 'C', 35, 0},
        {"ADDRESS1", 'C', 35, 0},  {"ADDRESS2", 'C', 35, 0},   {"CITY", 'C', 30, 0},      {"PROVINCE", 'C', 5, 0},
        {"COUNTRY", 'C', 30, 0},   {"CTRY_CODE", 'C', 2, 0},   {"POSTAL", 'C', 10, 0}};
    // The chain stops at the first table that fails, and `error` keeps its reason.
    return writeTable(joinPath(ratingDir, "COUNTRY.DBF"),
                      {{"CODE", 'C', 2, 0}, {"IATA", 'C', 2, 0}, {"NAME", 'C', 30, 0}}, countries, error)
           && writeTable(joinPath(ratingDir, "CUSTOMS_CONFEDERATIONS.DBF"),
                         {{"COUNTRY", 'C', 2, 0}, {"CONFED", 'N', 3, 0}}, unions, error)
           && writeTable(joinPath(ratingDir, "PORTS.DBF"), portFields, ports, error);
}

// SERVICES: the service slots of each shipment kind (D domestic, T Canada to the U.S.,
// I international, R return across a border) for the levels the demo's shipments use, with
// the twins that a Saturday delivery or a return service matches.
bool writeServices(const std::string &ratingDir, std::string &error)
{
    const std::vector<dbf::FieldSpec> fields = {
        {"KIND", 'C', 1, 0},    {"SLOT", 'N', 2, 0},    {"SERVICE", 'C', 30, 0}, {"TRACK_CODE", 'C', 2, 0},
        {"PLD_CODE", 'C', 2, 0}, {"PDF_CODE", 'C', 3, 0}, {"ICON_1", 'C', 3, 0},  {"ICON_2", 'C', 3, 0},
        {"ICON_3", 'C', 3, 0},  {"MAXI_TRACK", 'N', 3, 0}, {"RS_PRL", 'L', 1, 0}, {"RS_ERL", 'L', 1, 0},
        {"RS_PM", 'L', 1, 0},   {"RS_RS1", 'L', 1, 0},  {"RS_OCT", 'L', 1, 0},   {"XCOD", 'L', 1, 0},
        {"COD", 'L', 1, 0},     {"DEL_CONF", 'N', 1, 0}, {"SAT_DEL", 'L', 1, 0}, {"VERB_CONF", 'L', 1, 0},
        {"US_DIRECT", 'L', 1, 0}, {"EXCH_COLL", 'L', 1, 0}, {"PRO_RESP", 'L', 1, 0}, {"DEST", 'C', 1, 0},
        {"OPTION", 'N', 2, 0}};
    struct Service {
        const char *kind, *slot, *name, *track, *pld, *option;
        const char *flag; // a switch the record needs: SAT_DEL, RS_PRL or RS_ERL
    };
    // Rows that share a kind and slot differ by the flag field that Saturday delivery or a return
    // service matches.
    static constexpr Service kServices[] = {
        {"D", "0", "Express", "01", "24", "0", nullptr},
        {"D", "0", "Express Saturday", "01", "34", "0", "SAT_DEL"},
        {"D", "1", "Express Saver", "02", "25", "1", nullptr},
        {"D", "2", "Expedited", "03", "26", "3", nullptr},
        {"D", "2", "Expedited Return", "03", "73", "3", "RS_PRL"},
        {"D", "3", "Standard", "11", "21", "5", nullptr},
        {"D", "3", "Standard Return", "11", "74", "5", "RS_PRL"},
        {"T", "0", "Express", "01", "51", "0", nullptr},
        {"T", "1", "Expedited", "03", "53", "3", nullptr},
        {"T", "2", "Standard", "11", "57", "5", nullptr},
        {"I", "0", "Worldwide Express", "01", "61", "0", nullptr},
        {"I", "1", "Worldwide Expedited", "03", "63", "3", nullptr},
        {"R", "0", "Return Express", "01", "81", "0", nullptr},
        {"R", "0", "Return Express Label", "01", "91", "0", "RS_ERL"},
        {"R", "1", "Return Expedited", "03", "83", "3", nullptr},
        {"R", "1", "Return Expedited Label", "03", "93", "3", "RS_ERL"},
    };
    BulkTable t;
    if (!t.create(joinPath(ratingDir, "SERVICES.DBF"), fields, error))
        return false;
    for (const Service &s : kServices) {
        t.start();
        t.text("KIND", s.kind);
        // SLOT and OPTION are numeric fields written from text.
        t.text("SLOT", s.slot);
        t.text("SERVICE", s.name);
        t.text("TRACK_CODE", s.track);
        t.text("PLD_CODE", s.pld);
        t.text("OPTION", s.option);
        t.text("DEST", "Y");
        // The flag names a logical field of the table, switched on only for that row; unflagged
        // rows keep every logical F.
        if (s.flag)
            t.logical(s.flag, true);
        if (!t.append(error))
            return false;
    }
    return t.close(error);
}

// ---- status, pickups -----------------------------------------------------------------------

const std::vector<dbf::FieldSpec> kPldstatFields = {
    {"SENT", 'L', 1, 0},     {"TX_DATE", 'C', 8, 0}, {"TX_TIME", 'C', 8, 0},  {"RETRYS", 'N', 3, 0},
    {"FILEDATE", 'D', 8, 0}, {"SEQNO", 'C', 10, 0},  {"METRIC", 'L', 1, 0},   {"MANINUM", 'C', 12, 0},
    {"ERRCODE", 'N', 6, 0},  {"ERRMSG", 'C', 80, 0}};

// Used again for pickup rows in recordDay; TOTPKG and TOTENV hold at most four digits.
const std::vector<dbf::FieldSpec> kPickupFields = {
    {"MANINUM", 'C', 10, 0}, {"FILEDATE", 'D', 8, 0},   {"READYDATE", 'D', 8, 0}, {"ORDERNO", 'C', 40, 0},
    {"CANCELLED", 'L', 1, 0}, {"LOCALTIME", 'C', 6, 0}, {"TOTPKG", 'N', 4, 0},    {"TOTENV", 'N', 4, 0}};

bool writeSystemTables(const std::string &dir, std::string &error)
{
    const Rows iscTypes = {{"AB", "ALCOHOLIC BEVERAGES"}, {"DS", "DIAGNOSTIC SPECIMENS"}, {"PL", "PLANTS"},
                           {"PR", "PERISHABLES"},         {"SD", "SEEDS"},                {"TB", "TOBACCO"}};
    const Rows locations = {{"FD", "US", "FRONT DESK"},    {"FD", "FR", "RÉCEPTION"},
                            {"SH", "US", "SHIPPING DOCK"}, {"SH", "FR", "QUAI D'EXPÉDITION"},
                            {"MR", "US", "MAIL ROOM"},     {"MR", "FR", "SALLE DU COURRIER"}};
    // pldsetup gets one record with SEQNO 0. pldstat and pickup are created empty, to be filled by
    // AddDay.
    return writeTable(joinPath(dir, "pldsetup.dbf"), {{"SEQNO", 'N', 5, 0}}, {{"0"}}, error)
           && writeTable(joinPath(dir, "pldstat.dbf"), kPldstatFields, {}, error)
           && writeTable(joinPath(dir, "isctypes.dbf"), {{"CODE", 'C', 2, 0}, {"DESC", 'C', 30, 0}}, iscTypes, error)
           && writeTable(joinPath(dir, "pickup.dbf"), kPickupFields, {}, error)
           && writeTable(joinPath(dir, "pickup_l.dbf"),
                         {{"PICKUP_ABB", 'C', 2, 0}, {"LANGUAGE_O", 'C', 2, 0}, {"PICKUP_LOC", 'C', 40, 0}}, locations,
                         error);
}

// ---- one more day --------------------------------------------------------------------------

// Collects the first error the table layer reports.
std::unique_ptr<DataSession> quietSession(std::string &firstError)
{
    auto session = OpenData();
    // Replaces the stderr reporter. `firstError` is captured by reference and must outlive the
    // session; AddDay declares it before the session.
    session->setReporter([&firstError](int, const std::string &message) {
        if (firstError.empty())
            firstError = message;
    });
    return session;
}

long daysSinceEpoch(std::chrono::year_month_day date)
{
    // Days since the Unix epoch, negative for earlier dates.
    return static_cast<long>(std::chrono::sys_days(date).time_since_epoch().count());
}

// The record whose numbers the day carries: the main record, or in the alternate host one
// of the NACB records, taken in turn by date. 0 when there is none.
long shipperRecordFor(DataTable *t, bool alternateHost, std::chrono::year_month_day date)
{
    std::vector<long> candidates;
    // Walks in record order, since SHIPPER is opened without a tag. Deleted records and records
    // whose MAIN (or NACB) field is false are skipped.
    for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1)) {
        if (!d4deleted(t) && tfetch(t, alternateHost ? "NACB" : "MAIN"))
            candidates.push_back(d4recNo(t));
    }
    if (candidates.empty())
        return 0;
    const long n = static_cast<long>(candidates.size());
    // Rotates through the candidates by day number. The second modulo keeps the index non-negative
    // for dates before the epoch. Example: with 2 candidates, day 19001 gives 19001 % 2 = 1, the
    // second candidate, and consecutive days alternate.
    return candidates[static_cast<size_t>(((daysSinceEpoch(date) % n) + n) % n)];
}

// The next manifest of the day ("yymmdd" and its number that day) and the next sequence
// number of the upload status table.
void nextManifest(DataTable *status, std::chrono::year_month_day date, std::string &manifest, long &sequence)
{
    long sameDay = 0;
    long highest = 0;
    // One pass finds both the highest SEQNO and the number of status records filed on that date.
    for (int rc = d4top(status); rc == r4success; rc = d4skip(status, 1)) {
        highest = std::max(highest, static_cast<long>(zep::atoi(fetch(status, "SEQNO"))));
        if (dtfetch(status, "FILEDATE") == date)
            ++sameDay;
    }
    char number[24];
    // Three digits after yymmdd: two earlier records that day give "003", and an empty table gives
    // "001" with sequence 1. The count wraps after 999.
    std::snprintf(number, sizeof number, "%03ld", (sameDay + 1) % 1000);
    manifest = yymmdd(date) + number;
    sequence = highest + 1;
}

// An order number for the day's pickup, from the seed and the date.
std::string orderNumber(std::uint64_t seed, std::chrono::year_month_day date)
{
    // The same seed and date always give the same number.
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(daysSinceEpoch(date));
    z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ull;
    char text[16];
    // "29" and eight digits, ten characters, which fit the 16-byte buffer with its terminator.
    std::snprintf(text, sizeof text, "29%08llu", static_cast<unsigned long long>((z >> 17) % 100000000ull));
    return text;
}

bool recordDay(DataSession &session, const Directories &dirs, long shipperRecno, const DayPlan &plan,
               long sequence, const DayTotals &totals)
{
    // A new status record per day, unsent, with the manifest and sequence that nextManifest worked
    // out.
    TableGuard status(mOpen(session, joinPath(dirs.data, "pldstat"), ""));
    d4appendBlank(status.get());
    replace(status.get(), "SENT", "F");
    ireplace(status.get(), "RETRYS", 0);
    replace(status.get(), "FILEDATE", DateText(plan.date));
    replace(status.get(), "SEQNO", std::to_string(sequence));
    replace(status.get(), "METRIC", "F");
    replace(status.get(), "MANINUM", plan.manifest);
    ireplace(status.get(), "ERRCODE", 0);

    TableGuard shipper(mOpen(session, joinPath(dirs.data, "SHIPPER"), ""));
    d4go(shipper.get(), shipperRecno);
    // The serial after the day's shipments goes on the record the day was charged to, so the next
    // day continues from it.
    ireplace(shipper.get(), "TRACK_NUM", totals.nextSerial);

    const std::string pickups = joinPath(dirs.system, "pickup.dbf");
    // The pickup table is optional; the day is recorded without a pickup when the system directory
    // lacks it.
    if (pathExists(pickups)) {
        TableGuard pickup(mOpen(session, pickups, ""));
        d4appendBlank(pickup.get());
        replace(pickup.get(), "MANINUM", plan.manifest);
        replace(pickup.get(), "FILEDATE", DateText(plan.date));
        replace(pickup.get(), "READYDATE", DateText(plan.date));
        replace(pickup.get(), "ORDERNO", orderNumber(plan.seed, plan.date));
        replace(pickup.get(), "CANCELLED", "F");
        replace(pickup.get(), "LOCALTIME", "093000");
        // Capped at 9999, the most that the four-digit TOTPKG and TOTENV fields hold.
        ireplace(pickup.get(), "TOTPKG", std::min(totals.packages, 9999L));
        ireplace(pickup.get(), "TOTENV", std::min(totals.letters, 9999L));
    }
    // Only the two required tables decide the result; errors inside them reach the caller through
    // the session's reporter.
    return status.get() && shipper.get();
}

bool copyInto(const std::string &from, const std::string &dir, const std::string &name, std::string &error)
{
    if (!FileCopy(from, joinPath(dir, name))) {
        error = "cannot copy " + from + " into " + dir;
        return false;
    }
    return true;
}

} // namespace

std::chrono::year_month_day Today()
{
    std::chrono::year_month_day today{};
    // When the text does not parse, the returned date is the default value, which is not ok().
    ParseDate(date4today(), today);
    return today;
}

bool ParseDate(std::string_view text, std::chrono::year_month_day &date)
{
    // Exactly eight digits, year, month and day; anything else is rejected and `date` is left
    // unchanged.
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto number = [&text](size_t at, size_t width) {
        return static_cast<int>(zep::atoi(text.substr(at, width)));
    };
    const std::chrono::year_month_day d{std::chrono::year{number(0, 4)},
                                        std::chrono::month{static_cast<unsigned>(number(4, 2))},
                                        std::chrono::day{static_cast<unsigned>(number(6, 2))}};
    // ok() rejects dates that do not exist, such as month 13 or day 31 of a 30-day month.
    if (!d.ok())
        return false;
    date = d;
    return true;
}

Directories DirectoriesOf(const std::string &dir)
{
    const IniFile ini(joinPath(dir, "NORVANEX.INI"));
    const auto directory = [&ini](const char *key, const std::string &fallback) {
        const std::string value = ini.readString("System Directories", key, "");
        // An empty or missing key falls back: Data to the installation directory, Rating to its
        // ZNRT subdirectory.
        return value.empty() ? fallback : SafeDir(value);
    };
    return {SafeDir(dir), directory("Data", SafeDir(dir)), directory("Rating", joinPath(SafeDir(dir), "ZNRT"))};
}

bool AddDay(const std::string &dir, std::chrono::year_month_day date, int shipments, std::uint64_t seed,
            DayTotals &totals, std::string &error)
{
    if (!pathExists(joinPath(dir, "NORVANEX.INI"))) {
        error = "no installation in " + dir + " (NORVANEX.INI is missing)";
        return false;
    }
    if (!date.ok() || shipments < 0) {
        error = "a day needs a valid date and a number of shipments";
        return false;
    }
    const Directories dirs = DirectoriesOf(dir);
    const std::string day = yymmdd(date);
    // A day whose S table already exists in its transaction directory is refused, so a date is
    // never written twice.
    if (pathExists(joinPath(GetTransDir(dirs.data, date), "S" + day + ".dbf"))) {
        error = "the tables of " + DateText(date) + " exist already";
        return false;
    }
    // Read back from the INI file rather than taken as a parameter, so AddDay also works on an
    // installation it did not create.
    const bool alternateHost = IniFile(joinPath(dir, "NORVANEX.INI")).readBool("System Settings", "Korvid", false);

    std::string tableError;
    auto session = quietSession(tableError);
    DayPlan plan;
    plan.date = date;
    plan.shipments = shipments;
    plan.seed = seed;
    plan.alternateHost = alternateHost;
    plan.today = date == Today();
    long recno = 0;
    long sequence = 0;
    {
        TableGuard shipper(mOpen(*session, joinPath(dirs.data, "SHIPPER"), ""));
        recno = shipperRecordFor(shipper.get(), alternateHost, date);
        if (recno == 0) {
            error = alternateHost ? "SHIPPER has no NACB record" : "SHIPPER has no main record";
            return false;
        }
        d4go(shipper.get(), recno);
        plan.shipper.loadFromRecord(shipper.get());
        const std::string statusPath = joinPath(dirs.data, "pldstat.dbf");
        // An installation without pldstat gets an empty one here.
        if (!pathExists(statusPath) && !writeTable(statusPath, kPldstatFields, {}, error))
            return false;
        TableGuard status(mOpen(*session, statusPath, ""));
        nextManifest(status.get(), date, plan.manifest, sequence);
    }
    // Errors from table calls inside the block are not returned by them; the quiet reporter
    // collected the first one.
    if (!tableError.empty()) {
        error = tableError;
        return false;
    }
    if (!WriteDay(dirs.data, plan, totals, error))
        return false;
    // Either a failed required table or any error reported while recording fails the day.
    if (!recordDay(*session, dirs, recno, plan, sequence, totals) || !tableError.empty()) {
        error = tableError.empty() ? "cannot record the day in pldstat and SHIPPER" : tableError;
        return false;
    }
    return true;
}

bool Install(const std::string &dir, const InstallOptions &options, InstallTotals &totals, std::string &error)
{
    std::error_code ec;
    // The target must not exist or must be an empty directory; the error_code overloads keep
    // failing checks from throwing.
    if (fs::exists(dir, ec) && (!fs::is_directory(dir, ec) || !fs::is_empty(dir, ec))) {
        error = dir + (fs::is_directory(dir, ec) ? " is not empty" : " is not a directory");
        return false;
    }
    if (options.days < 1 || options.shipments < 0 || (options.language != "US" && options.language != "FR")) {
        error = "an installation needs at least one day, a number of shipments and the language US or FR";
        return false;
    }
    if (!pathExists(options.languageTable)) {
        error = "the language table " + options.languageTable + " does not exist";
        return false;
    }
    const std::string home = fs::absolute(dir, ec).lexically_normal().string();
    // The data directory is the installation directory itself, and rating goes in its ZNRT
    // subdirectory.
    const Directories dirs{home, home, joinPath(home, "ZNRT")};
    if (!MakeDir(dirs.rating) || !MakeDir(joinPath(home, "spool"))) {
        error = "cannot create " + home;
        return false;
    }
    const Company &company = options.language == "FR" ? kFrench : kEnglish;
    if (!writeText(joinPath(home, "NORVANEX.INI"), iniText(company, options), error)
        || !writeText(joinPath(home, "registry.ini"), registryText(home, options), error)
        || !writeShipper(joinPath(home, "SHIPPER.DBF"), company, options.alternateHost, error)
        || !writeSystemTables(home, error) || !writeReferenceTables(dirs.rating, error)
        || !writeServices(dirs.rating, error))
        return false;

    const std::chrono::year_month_day last = options.lastDay.ok() ? options.lastDay : Today();
    totals = InstallTotals{};
    // Oldest day first: with 3 days ending on day L, the dates are L-2, L-1 and L, so manifests
    // and serials follow in date order.
    for (int n = options.days - 1; n >= 0; --n) {
        const std::chrono::year_month_day date{std::chrono::sys_days(last) - std::chrono::days(n)};
        DayTotals day;
        if (!AddDay(home, date, options.shipments, options.seed, day, error))
            return false;
        totals.shipping.shipments += day.shipments;
        totals.shipping.rows += day.rows;
        totals.shipping.packages += day.packages;
        totals.shipping.letters += day.letters;
        // Each day continues the serial left on its shipper record, so the last day's value is the
        // one kept.
        totals.shipping.nextSerial = day.nextSerial;
    }

    if (!copyInto(options.languageTable, home, "LANGUAGE.DBF", error))
        return false;
    for (const char *library : {kReportEngineFile, kLabelLibraryFile, kCodLibraryFile, kPackageLibraryFile}) {
        const std::string from = joinPath(options.printLibraries, library);
        // Print libraries are optional: without a directory or a file, that library is skipped,
        // and only the copied ones are listed in the totals.
        if (options.printLibraries.empty() || !pathExists(from))
            continue;
        if (!copyInto(resolvePath(from), home, library, error))
            return false;
        totals.printLibraries.push_back(library);
    }
    return true;
}

} // namespace zep::demo
