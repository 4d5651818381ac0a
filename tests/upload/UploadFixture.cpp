/*
 * Provides the shared setup for the upload tests and a checker for the PLD files they produce.
 * walkPld cuts a file into fixed-length segments using kSegmentLengths and segmentAt, groups them
 * into shipments from each *BA to its *SA, and checks the *SA and *AA counts. goldenFile, pldFile,
 * keepSent and TearDown all pass the files they read through walkPld, so any file with a bad
 * layout fails the test that touched it. UploadInstallation builds a temporary home with
 * environment variables, tables, the process session and the settings, and TearDown undoes this in
 * reverse order. StandInLink adds mocked link components, and PldFiles adds a one-call upload of
 * sequence 12.
 */
#include "tests/upload/UploadFixture.h"

#include "data/FileUtil.h"
#include "link/Exchange.h"
#include "upload/Upload.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace zep::test {
namespace {

// Lengths of the file header and the *AA segment that follows it. Segments start at offset 124.
constexpr size_t kHeaderLength = 77;
constexpr size_t kAaLength = 47;

// Segment lengths by identifier, from the layouts. A length of 0: the code after the
// identifier decides (its length in `codes`), and the segment's name in the walk carries it.
struct Coded {
    // Compared with the three characters after the identifier.
    const char *code;
    // Whole segment length, identifier included.
    size_t length;
};
struct SegmentLength {
    // Whole segment length including the three-character identifier, for example 9 for *SA: "*SA"
    // plus a six-digit count. A value of 0 sends segmentAt to `codes`.
    size_t length;
    size_t codeWidth; // characters after the identifier that name the segment in the walk
    // Checked in order. A code missing from this list is a fault.
    std::vector<Coded> codes;
};
// Keyed by the three-character identifier taken at each segment start.
const std::map<std::string, SegmentLength> kSegmentLengths = {
    {"*BA", {135, 0, {}}},
    {"*CA", {282, 2, {}}},
    {"*EA", {0, 3, {{"CDE", 60}, {"CCE", 36}, {"EDS", 6}, {"EXC", 231}, {"DVS", 28}, {"EVS", 28}, {"ALP", 6},
                    {"ERL", 6}, {"PNM", 6}, {"RSO", 6}, {"ART", 6}, {"SAT", 6}, {"RLI", 16}, {"PLI", 7},
                    {"RES", 6}, {"LPK", 6}, {"AHC", 6}, {"DAS", 17}, {"DCS", 6}, {"ADS", 6}, {"CDI", 30},
                    {"COD", 41}, {"ICE", 7}, {"PAR", 6}, {"VCD", 57}}}},
    {"*FA", {43, 3, {}}},
    {"*GA", {376, 3, {}}},
    {"*NA", {0, 3, {{"001", 156}, {"003", 75}, {"004", 256}, {"005", 306}}}},
    {"*IA", {86, 0, {}}},
    {"*JA", {85, 0, {}}},
    {"*KA", {554, 0, {}}},
    {"*LA", {291, 0, {}}},
    {"*MA", {40, 0, {}}},
    {"*QA", {0, 3, {{"001", 1033}, {"002", 11}, {"ISC", 9}, {"WPW", 10}}}},
    {"*PA", {169, 0, {}}},
    {"*SA", {9, 0, {}}},
};

// Only ASCII digits and upper-case letters count, so a blank or a lower-case letter ends an LSN
// run.
bool compactTrackChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// The length of the segment at `pos` and its name in the walk ("*CA18", "*EALPK", "*PA");
// 0 with `fault` set when the identifier or its code is unknown.
size_t segmentAt(const std::string &bytes, size_t pos, std::string &name, std::string &fault)
{
    // The caller keeps pos below the file size, so substr only shortens near the end and never
    // throws. A short identifier then simply fails the lookup.
    const std::string id = bytes.substr(pos, 3);
    const auto rule = kSegmentLengths.find(id);
    if (rule == kSegmentLengths.end()) {
        fault = "unknown segment " + id;
        return 0;
    }
    const SegmentLength &r = rule->second;
    if (r.length) {
        // For *CA with codeWidth 2, "*CA18…" gives the name "*CA18". A codeWidth of 0 leaves just
        // the identifier, as with "*PA".
        name = id + bytes.substr(pos + 3, r.codeWidth);
        return r.length;
    }
    // An option without a code is "*EA" alone, followed by the next segment.
    if (id == "*EA" && (pos + 3 == bytes.size() || bytes[pos + 3] == '*')) {
        name = id;
        return 3;
    }
    const std::string code = bytes.substr(pos + 3, 3);
    name = id + code;
    // LSN: the compact tracking number, 1 to 11 upper-case letters and digits, unpadded.
    if (id == "*EA" && code == "LSN") {
        size_t end = pos + 6;
        while (end < bytes.size() && compactTrackChar(bytes[end]))
            ++end;
        // The run must hold 1 to 11 characters and be followed by '*' or the end of the file. For
        // example, "*EALSN1Z9*" gives end - pos = 9. "*EALSN*" and "*EALSN1Z9 " are faults.
        if (end == pos + 6 || end - (pos + 6) > 11 || (end < bytes.size() && bytes[end] != '*')) {
            fault = "*EALSN without 1 to 11 letters and digits before the next segment";
            return 0;
        }
        // The returned length includes the six characters of identifier and code.
        return end - pos;
    }
    for (const Coded &c : r.codes) {
        if (code == c.code)
            return c.length;
    }
    fault = "unknown " + id + " code " + code;
    return 0;
}

std::string rtrim(std::string s)
{
    // If s is all blanks or empty, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole string is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

bool allDigits(const std::string &s)
{
    // An empty string is rejected, so a blank count field fails rather than parsing as zero.
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The folder of this file: ctest names it, a direct run finds it from the source path.
std::string sourceDir()
{
    // The environment variable wins. The fallback uses the compile-time path of this source file,
    // so golden/ is found next to it.
    const char *dir = std::getenv("ZEP_TEST_SOURCE_DIR");
    return dir ? dir : std::filesystem::path(__FILE__).parent_path().string();
}

const char *const kSettingsShipperSchema =
    "SHIPPER_ID C(10); SH_ACCTNO C(10); SH_CONTACT C(35); SH_NAME C(35); SH_ADDR1 C(35); SH_ADDR2 C(35); "
    "SH_ADDR3 C(35); SH_CITY C(30); SH_PROV C(5); SH_POSTAL C(10); SH_COUNTRY C(2); SH_PHONE C(15); "
    "SH_TAXID C(15); CSE_NAME C(35); CSE_CITY C(30); CSE_PROV C(5); CSE_POSTAL C(10); CSE_CTRY C(2); MAIN L; "
    "PLDUSER1 C(20); PLDPASS1 C(20); PLDMAILBOX C(24); PLDPWD C(20); PLDREGID C(20)";

const char *const kServicesSchema =
    "KIND C(1); SLOT N(2); SERVICE C(30); TRACK_CODE C(2); PLD_CODE C(2); PDF_CODE C(3); ICON_1 C(3); "
    "ICON_2 C(3); ICON_3 C(3); MAXI_TRACK N(3); RS_PRL L; RS_ERL L; RS_PM L; RS_RS1 L; RS_OCT L; XCOD L; COD L; "
    "DEL_CONF N(1); SAT_DEL L; VERB_CONF L; US_DIRECT L; EXCH_COLL L; PRO_RESP L; DEST C(1); OPTION N(2)";

// The reference tables of the rating directory.
void referenceTables(const std::string &ratingDir)
{
    std::filesystem::create_directories(ratingDir);
    // "UK" is stored by the host; its code for the data centre is "GB".
    createTableFromFields(ratingDir + "/COUNTRY.DBF", "CODE C(2); IATA C(2)",
                          {{{"CODE", "CA"}, {"IATA", "CA"}},
                           {{"CODE", "US"}, {"IATA", "US"}},
                           {{"CODE", "UK"}, {"IATA", "GB"}}});
    createTableFromFields(ratingDir + "/CUSTOMS_CONFEDERATIONS.DBF", "COUNTRY C(2); CONFED N(3)",
                          {{{"COUNTRY", "CA"}, {"CONFED", "1"}},
                           {{"COUNTRY", "US"}, {"CONFED", "1"}},
                           {{"COUNTRY", "GB"}, {"CONFED", "2"}}});
    // Fields not named here are left out of the record and take the table's empty defaults.
    // `option` defaults to "0".
    const auto service = [](const char *kind, const char *slot, const char *track, const char *pld,
                            const char *option = "0") {
        return Fields{{"KIND", kind},          {"SLOT", slot},         {"SERVICE", std::string("Service ") + pld},
                      {"TRACK_CODE", track},   {"PLD_CODE", pld},      {"DEL_CONF", "0"},
                      {"OPTION", option}};
    };
    // A copy of the plain R slot-0 record, differing only in RS_ERL.
    Fields returnLabel = service("R", "0", "01", "91");
    returnLabel["RS_ERL"] = "T";
    // Domestic (D), Canada to the U.S. (T) and return across a border (R), whose plain
    // record is replaced by the electronic-return-label record that matches. Level 07 has
    // service option 5, which names a customs broker for the U.S.
    createTableFromFields(ratingDir + "/SERVICES.DBF", kServicesSchema,
                          {service("D", "0", "01", "24"), service("D", "1", "02", "25"), service("T", "0", "01", "51"),
                           service("T", "1", "07", "57", "5"), service("R", "0", "01", "81"), returnLabel});
}

} // namespace

// ---- the walker -----------------------------------------------------------------------------

std::vector<std::string> WalkedFile::tracks() const
{
    std::vector<std::string> result;
    // One track per walked shipment, in file order. Duplicates are kept.
    for (const WalkedShipment &s : shipments)
        result.push_back(s.track);
    return result;
}

std::vector<std::string> WalkedShipment::bytesOf(const std::string &prefix) const
{
    std::vector<std::string> result;
    for (size_t i = 0; i < segments.size(); ++i) {
        // `segments` and `bytes` are filled together in walkPld, so index i names and holds the
        // same segment.
        if (segments[i].starts_with(prefix))
            result.push_back(bytes[i]);
    }
    return result;
}

WalkedFile walkPld(const std::string &bytes)
{
    WalkedFile w;
    // Records the offset and reason and returns a copy of w, with ok still false, so each check
    // below can return on the spot.
    const auto fault = [&w](size_t offset, const std::string &what) {
        w.fault = "offset " + std::to_string(offset) + ": " + what;
        return w;
    };
    if (bytes.size() < kHeaderLength + kAaLength)
        return fault(bytes.size(), "the file is shorter than its header and *AA");
    if (bytes.compare(0, 6, "020048") != 0)
        return fault(0, "the header does not start with 020048");
    if (bytes.compare(kHeaderLength, 3, "*AA") != 0)
        return fault(kHeaderLength, "expected *AA");
    // The shipment count sits 41 characters into *AA, at absolute offset 118, as six digits. For
    // example, "000002" gives 2.
    const std::string count = bytes.substr(kHeaderLength + 41, 6);
    if (!allDigits(count))
        return fault(kHeaderLength + 41, "the *AA count is not six digits");
    w.shipmentCount = std::stol(count);

    // Points into w.shipments while a shipment is open. emplace_back can move elements, but it
    // only runs when current is null, so the pointer never dangles.
    WalkedShipment *current = nullptr;
    for (size_t pos = kHeaderLength + kAaLength; pos < bytes.size();) {
        std::string name, unknown;
        const size_t length = segmentAt(bytes, pos, name, unknown);
        if (length == 0)
            return fault(pos, unknown);
        const std::string id = name.substr(0, 3);
        // segmentAt returns layout lengths without knowing the file size, so a segment that runs
        // past the end is caught here.
        if (pos + length > bytes.size())
            return fault(pos, id + " is cut short by the end of the file");
        if (id == "*BA") {
            if (current)
                return fault(pos, "*BA inside a shipment");
            current = &w.shipments.emplace_back();
            current->ba = bytes.substr(pos, length);
            // Characters 3 to 37 of *BA hold the tracking number, padded with blanks.
            current->track = rtrim(bytes.substr(pos + 3, 35));
        } else if (!current) {
            return fault(pos, id + " outside a shipment");
        }
        current->segments.push_back(name);
        current->bytes.push_back(bytes.substr(pos, length));
        if (id == "*SA") {
            const std::string segments = bytes.substr(pos + 3, 6);
            // The count includes *BA and the *SA itself, because *SA was pushed just above. For
            // *BA, *CA18, *PA, *SA it must read "000004". Any non-digit fails before stoul.
            if (!allDigits(segments) || std::stoul(segments) != current->segments.size())
                return fault(pos, "*SA count " + segments + " for " + std::to_string(current->segments.size())
                                      + " segments");
            // Closes the shipment, so the next segment must be *BA.
            current = nullptr;
        }
        pos += length;
    }
    if (current)
        return fault(bytes.size(), "the file ends inside a shipment");
    // Checked only after every segment has walked cleanly, so a layout fault is reported first.
    if (w.shipmentCount != static_cast<long>(w.shipments.size()))
        return fault(kHeaderLength + 41, "*AA counts " + count + " shipments, the file has "
                                             + std::to_string(w.shipments.size()));
    w.ok = true;
    return w;
}

std::string goldenFile(const std::string &name)
{
    const std::string path = sourceDir() + "/golden/" + name;
    std::istringstream in(readFile(path));
    // readFile is expected to give an empty string for a missing file, so an empty file and a
    // missing one are reported the same way.
    EXPECT_FALSE(in.str().empty()) << "no expected file " << path;
    std::string bytes, line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Drops a Windows line end so the closing "|" check works on files saved with CRLF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // The closing "|" keeps trailing blanks safe from editors.
        EXPECT_EQ(line.back(), '|') << path << ":" << number << " does not end with |";
        // Removes every "|", including the separators between fields, so fields are joined at
        // their full widths.
        std::erase(line, '|');
        bytes += line;
    }
    // The walk checks the hand-made file's layout, so a golden file that is wrong fails on its
    // own, not only through a mismatch.
    const WalkedFile walk = walkPld(bytes);
    EXPECT_TRUE(walk.ok) << path << ": " << walk.fault;
    return bytes;
}

// ---- the installation -----------------------------------------------------------------------

void UploadInstallation::SetUp()
{
    // The environment is set before the session is opened and the settings are loaded.
    setenv("ZEPXMIT_HOME", home().c_str(), 1);
    setenv("ZEP_REGISTRY", file("registry.ini").c_str(), 1);
    // Creates the registry file empty, so the path named in ZEP_REGISTRY exists.
    writeFile(file("registry.ini"), "");
    session = OpenData();
    // A field the upload reads that the tables lack, or a value they cannot take, is a fault.
    session->setReporter([](int code, const std::string &message) {
        // Table errors become gtest failures instead of passing silently.
        ADD_FAILURE() << "table error " << code << ": " << message;
    });
    setProcessSession(session.get());
    referenceTables(file("ZNRT"));
    // Two shipper rows on the same account: M0 is the main one, and S1 carries a customs broker in
    // the U.S.
    createTableFromFields(file("SHIPPER.DBF"), kSettingsShipperSchema,
                          {{{"SHIPPER_ID", "M0"}, {"SH_ACCTNO", "A11111"}, {"MAIN", "T"}, {"PLDUSER1", "user0"},
                            {"PLDPASS1", "pass0"}},
                           {{"SHIPPER_ID", "S1"}, {"SH_ACCTNO", "A11111"}, {"MAIN", "F"}, {"PLDUSER1", "user1"},
                            {"PLDPASS1", "pass1"}, {"CSE_NAME", "ACME CUSTOMS BROKERS"}, {"CSE_CITY", "BUFFALO"},
                            {"CSE_PROV", "NY"}, {"CSE_POSTAL", "14203 1234"}, {"CSE_CTRY", "US"}}});
    // Opened last, after the session and the tables exist, because TSystemSettings is built on
    // *session.
    openSettings();
}

void UploadInstallation::TearDown()
{
    // Every PLD file the test left behind is walked, also those no send or check read.
    std::error_code error;
    // With the error_code overload, a missing pld/ folder gives an empty loop instead of an
    // exception.
    for (const auto &entry : std::filesystem::directory_iterator(file("pld"), error)) {
        const WalkedFile walk = walkPld(readFile(entry.path().string()));
        EXPECT_TRUE(walk.ok) << entry.path() << ": " << walk.fault;
    }
    // The global instance is cleared before settings is destroyed, and the session is detached
    // after both, so no global points at a freed object.
    TSystemSettings::setInstance(nullptr);
    settings.reset();
    setProcessSession(nullptr);
    unsetenv("ZEP_REGISTRY");
    unsetenv("ZEPXMIT_HOME");
}

void UploadInstallation::openSettings(const std::string &systemSettings)
{
    // The old instance is cleared before it is reset, so reopening in the middle of a test leaves
    // no dangling global.
    TSystemSettings::setInstance(nullptr);
    settings.reset();
    // For example, "" writes "[System Settings]\nLanguage=US\n", and "Mode=1\n" writes Language=US
    // before Mode=1. A caller's own Language= line is kept as given.
    const std::string language = systemSettings.find("Language=") == std::string::npos ? "Language=US\n" : "";
    writeFile(file("NORVANEX.INI"), "[System Settings]\n" + language + systemSettings);
    settings = std::make_unique<TSystemSettings>(file("NORVANEX.INI"), false, *session);
    TSystemSettings::setInstance(settings.get());
    // These are set in memory after loading, so they hold whatever the INI or the SHIPPER table
    // supply.
    TShipperInfo &s = settings->shipper();
    s.accountNo = "A11111";
    s.name = "NORTHERN OUTFITTERS INC";
    s.contact = "PAT DOE";
    s.addr1 = "100 QUEEN ST";
    s.addr2 = "FLOOR: 3";
    s.city = "OTTAWA";
    s.province = "ON";
    s.postal = "K1P 1J9";
    s.country = "CA";
    s.phone = "613 555-0100";
    s.fax = "613 555-0101";
    s.taxId = "123456789RT0001";
}

Fields UploadInstallation::shipment(const std::string &track, int id)
{
    return domesticShipment(track, id, kManifest, kCloseDate);
}

Fields UploadInstallation::package(const std::string &track, int id, const std::string &weight)
{
    return packageRow(track, id, weight);
}

void UploadInstallation::day(const std::vector<Fields> &shipments, const std::vector<Fields> &packages)
{
    // Always written with one invoice line of shipment 0.
    createDay(home(), Day{kDay, shipments, packages, {{{"SHIPMENTID", "0"}, {"LINE", "1"}}}, {}, {}});
}

std::string PldFiles::upload(Day day, bool metric)
{
    // The date and the default invoice line are forced here, so callers only describe shipments
    // and packages.
    day.date = kDay;
    if (day.invoices.empty())
        day.invoices = {{{"SHIPMENTID", "0"}, {"LINE", "1"}}};
    createDay(home(), day);
    pldstat({statusRow("12", metric)});
    run();
    // Both checks read record 1, the single pldstat row written just above.
    EXPECT_EQ(status(1, "ERRMSG"), "Successful");
    EXPECT_EQ(status(1, "SENT"), "T");
    return pldFile("12");
}

std::string PldFiles::upload(const std::vector<Fields> &rows, const std::vector<Fields> &packages, bool metric)
{
    return upload(Day{kDay, rows, packages, {}, {}, {}}, metric);
}

::testing::AssertionResult sameBytes(const std::string &actual, const std::string &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // Shows up to 20 characters before the first difference and 40 after. A difference at offset
    // 50 prints offsets 30 to 89, and one at offset 5 prints from 0.
    const size_t from = at < 20 ? 0 : at - 20;
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at offset " << at << "\n  actual:   ["
                                         << actual.substr(from, 60) << "]\n  expected: ["
                                         << expected.substr(from, 60) << "]";
}

// ST_ADDR2 and ST_ACCTNO are set explicitly to empty, so changes made with `with` never inherit
// values for them.
const Fields kNewYork = {{"ST_CONTACT", "DANA BUYER"},  {"ST_NAME", "HUDSON OUTDOOR SUPPLY"},
                         {"ST_ADDR1", "350 FIFTH AVE"}, {"ST_ADDR2", ""},
                         {"ST_CITY", "NEW YORK"},       {"ST_PROV", "NY"},
                         {"ST_POSTAL", "10118 0110"},   {"ST_COUNTRY", "US"},
                         {"ST_PHONE", "212 555 0100"},  {"ST_ACCTNO", ""}};

void UploadInstallation::pldstat(const std::vector<Fields> &rows)
{
    createTableFromFields(file("PLDSTAT.DBF"), kPldstatSchema, rows);
}

Fields UploadInstallation::statusRow(const std::string &sequence, bool metric, const char *manifest)
{
    return pldstatRow(sequence, manifest, kCloseDate, metric);
}

std::string UploadInstallation::status(long recno, const char *field)
{
    // The table is reopened on every call, so it reads what the last run wrote. It is closed
    // before returning.
    DataTable *t = mOpen(*session, file("pldstat"), "");
    d4go(t, recno);
    const std::string value = fetch(t, field);
    d4close(t);
    return value;
}

void UploadInstallation::run()
{
    // A fresh TUpload for each run, so no state carries over from one run to the next.
    TUpload upload;
    upload.ProcessPending(nullptr);
}

std::string UploadInstallation::pldFile(const std::string &sequence)
{
    const std::string bytes = readFile(file("pld/pld" + sequence + ".txt"));
    // An empty or missing file is not walked, because callers test for "no file" with an empty
    // result.
    if (!bytes.empty()) {
        const WalkedFile walk = walkPld(bytes);
        EXPECT_TRUE(walk.ok) << "pld" << sequence << ".txt: " << walk.fault;
    }
    return bytes;
}

void StandInLink::SetUp()
{
    // The base installation comes first, because the link session is opened against its settings.
    UploadInstallation::SetUp();
    // The mocks are handed over before OpenLinkSession, so that call and every send go through
    // them.
    UseLinkComponents(&linkSession, &account, &http2, &http3);
    ON_CALL(http2, GetValue("MailboxID")).WillByDefault(::testing::Return(kMailbox));
    ON_CALL(http3, SendFile).WillByDefault([this](const std::string &path, int, const std::string &,
                                                  const std::string &, const std::string &, int) {
        keepSent(path);
    });
    std::string message;
    // ASSERT in SetUp stops the test before its body when no connection opens.
    ASSERT_TRUE(OpenLinkSession(message)) << message;
}

void StandInLink::keepSent(const std::string &path)
{
    // The bytes are read at the moment of sending, because a retry writes the same path again.
    sent.push_back(readFile(path));
    const WalkedFile walk = walkPld(sent.back());
    EXPECT_TRUE(walk.ok) << path << ": " << walk.fault;
}

void StandInLink::TearDown()
{
    // Teardown runs in the reverse order of SetUp. The link is closed and the mocks detached while
    // they still exist, before the installation is torn down.
    CloseLinkSession();
    UseLinkComponents(nullptr, nullptr, nullptr, nullptr);
    UploadInstallation::TearDown();
}

} // namespace zep::test
