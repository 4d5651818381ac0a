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

constexpr size_t kHeaderLength = 77;
constexpr size_t kAaLength = 47;

// Segment lengths by identifier: the shipment segments the upload writes today.
const std::map<std::string, size_t> kSegmentLengths = {{"*BA", 135}, {"*CA", 282}, {"*SA", 9}};

std::string rtrim(std::string s)
{
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

bool allDigits(const std::string &s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The folder of this file: ctest names it, a direct run finds it from the source path.
std::string sourceDir()
{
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
    const auto service = [](const char *kind, const char *slot, const char *track, const char *pld) {
        return Fields{{"KIND", kind}, {"SLOT", slot}, {"SERVICE", std::string("Service ") + pld},
                      {"TRACK_CODE", track}, {"PLD_CODE", pld}, {"DEL_CONF", "0"}};
    };
    Fields returnLabel = service("R", "0", "01", "91");
    returnLabel["RS_ERL"] = "T";
    // Domestic (D), Canada to the U.S. (T) and return across a border (R), whose plain
    // record is replaced by the electronic-return-label record that matches.
    createTableFromFields(ratingDir + "/SERVICES.DBF", kServicesSchema,
                          {service("D", "0", "01", "24"), service("D", "1", "02", "25"), service("T", "0", "01", "51"),
                           service("T", "1", "07", "57"), service("R", "0", "01", "81"), returnLabel});
}

} // namespace

// ---- the walker -----------------------------------------------------------------------------

std::vector<std::string> WalkedFile::tracks() const
{
    std::vector<std::string> result;
    for (const WalkedShipment &s : shipments)
        result.push_back(s.track);
    return result;
}

WalkedFile walkPld(const std::string &bytes)
{
    WalkedFile w;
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
    const std::string count = bytes.substr(kHeaderLength + 41, 6);
    if (!allDigits(count))
        return fault(kHeaderLength + 41, "the *AA count is not six digits");
    w.shipmentCount = std::stol(count);

    WalkedShipment *current = nullptr;
    for (size_t pos = kHeaderLength + kAaLength; pos < bytes.size();) {
        const std::string id = bytes.substr(pos, 3);
        const auto length = kSegmentLengths.find(id);
        if (length == kSegmentLengths.end())
            return fault(pos, "unknown segment " + id);
        if (pos + length->second > bytes.size())
            return fault(pos, id + " is cut short by the end of the file");
        if (id == "*BA") {
            if (current)
                return fault(pos, "*BA inside a shipment");
            current = &w.shipments.emplace_back();
            current->ba = bytes.substr(pos, length->second);
            current->track = rtrim(bytes.substr(pos + 3, 35));
        } else if (!current) {
            return fault(pos, id + " outside a shipment");
        }
        current->segments.push_back(id == "*CA" ? id + bytes.substr(pos + 3, 2) : id);
        if (id == "*SA") {
            const std::string segments = bytes.substr(pos + 3, 6);
            if (!allDigits(segments) || std::stoul(segments) != current->segments.size())
                return fault(pos, "*SA count " + segments + " for " + std::to_string(current->segments.size())
                                      + " segments");
            current = nullptr;
        }
        pos += length->second;
    }
    if (current)
        return fault(bytes.size(), "the file ends inside a shipment");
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
    EXPECT_FALSE(in.str().empty()) << "no expected file " << path;
    std::string bytes, line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // The closing "|" keeps trailing blanks safe from editors.
        EXPECT_EQ(line.back(), '|') << path << ":" << number << " does not end with |";
        std::erase(line, '|');
        bytes += line;
    }
    const WalkedFile walk = walkPld(bytes);
    EXPECT_TRUE(walk.ok) << path << ": " << walk.fault;
    return bytes;
}

// ---- the installation -----------------------------------------------------------------------

void UploadInstallation::SetUp()
{
    setenv("ZEPXMIT_HOME", home().c_str(), 1);
    setenv("ZEP_REGISTRY", file("registry.ini").c_str(), 1);
    writeFile(file("registry.ini"), "");
    session = OpenData();
    // A field the upload reads that the tables lack, or a value they cannot take, is a fault.
    session->setReporter([](int code, const std::string &message) {
        ADD_FAILURE() << "table error " << code << ": " << message;
    });
    setProcessSession(session.get());
    referenceTables(file("ZNRT"));
    createTableFromFields(file("SHIPPER.DBF"), kSettingsShipperSchema,
                          {{{"SHIPPER_ID", "M0"}, {"SH_ACCTNO", "A11111"}, {"MAIN", "T"}, {"PLDUSER1", "user0"},
                            {"PLDPASS1", "pass0"}},
                           {{"SHIPPER_ID", "S1"}, {"SH_ACCTNO", "A11111"}, {"MAIN", "F"}, {"PLDUSER1", "user1"},
                            {"PLDPASS1", "pass1"}, {"CSE_NAME", "ACME CUSTOMS BROKERS"}, {"CSE_CITY", "BUFFALO"},
                            {"CSE_PROV", "NY"}, {"CSE_POSTAL", "14203 1234"}, {"CSE_CTRY", "US"}}});
    openSettings();
}

void UploadInstallation::TearDown()
{
    TSystemSettings::setInstance(nullptr);
    settings.reset();
    setProcessSession(nullptr);
    unsetenv("ZEP_REGISTRY");
    unsetenv("ZEPXMIT_HOME");
}

void UploadInstallation::openSettings(const std::string &systemSettings)
{
    TSystemSettings::setInstance(nullptr);
    settings.reset();
    writeFile(file("NORVANEX.INI"), "[System Settings]\nLanguage=US\n" + systemSettings);
    settings = std::make_unique<TSystemSettings>(file("NORVANEX.INI"), false, *session);
    TSystemSettings::setInstance(settings.get());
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
    return {{"TRACK_NO", track},
            {"SHIPMENTID", std::to_string(id)},
            {"MANI_NUM", kManifest},
            {"CLOSEDATE", kCloseDate},
            {"SHIPDATE", kCloseDate},
            {"CARRIER", "0"},
            {"RS", "0"},
            {"VOID", "F"},
            {"US_DIRECT", "F"},
            {"CSE", "F"},
            {"CC", "F"},
            {"PKG_TYPE", "3"},
            {"PKG_COUNT", "1"},
            {"TOT_WGT", "12.5"},
            {"BILL_WGT", "10"},
            {"TOT_DIM", "11"},
            {"SRV_LVL", "1"},
            {"BILL_OPT", "P/P"},
            {"SHIPPER_ID", "S1"},
            {"SH_ACCTNO", "A11111"},
            {"SH_CONTACT", "PAT DOE"},
            {"SH_NAME", "NORTHERN OUTFITTERS INC"},
            {"SH_ADDR1", "100 QUEEN ST"},
            {"SH_CITY", "OTTAWA"},
            {"SH_PROV", "ON"},
            {"SH_POSTAL", "K1P 1J9"},
            {"SH_COUNTRY", "CA"},
            {"SH_PHONE", "613 555-0100"},
            {"SH_FAX", "613 555-0101"},
            {"SH_TAXID", "123456789RT0001"},
            {"ST_CONTACT", "LEE RECEIVER"},
            {"ST_NAME", "NORTHWIND GROCERS"},
            {"ST_ADDR1", "55 KING ST W"},
            {"ST_ADDR2", "SUITE 400"},
            {"ST_CITY", "TORONTO"},
            {"ST_PROV", "ON"},
            {"ST_POSTAL", "M5K 1A1"},
            {"ST_COUNTRY", "CA"},
            {"ST_PHONE", "416-555 0199"},
            {"ST_ACCTNO", "C44444"}};
}

Fields UploadInstallation::package(const std::string &track, int id, const std::string &weight)
{
    return {{"SHIPMENTID", std::to_string(id)}, {"TRACK_NO", track}, {"WGT", weight}};
}

void UploadInstallation::day(const std::vector<Fields> &shipments, const std::vector<Fields> &packages)
{
    createDay(home(), Day{kDay, shipments, packages, {{{"SHIPMENTID", "0"}, {"LINE", "1"}}}, {}, {}});
}

void UploadInstallation::pldstat(const std::vector<Fields> &rows)
{
    createTableFromFields(file("PLDSTAT.DBF"), kPldstatSchema, rows);
}

Fields UploadInstallation::statusRow(const std::string &sequence, bool metric, const char *manifest)
{
    return {{"SENT", "F"}, {"RETRYS", "0"}, {"FILEDATE", "20250314"}, {"SEQNO", sequence},
            {"METRIC", metric ? "T" : "F"}, {"MANINUM", manifest}, {"ERRCODE", "0"}};
}

std::string UploadInstallation::status(long recno, const char *field)
{
    DataTable *t = mOpen(*session, file("pldstat"), "");
    d4go(t, recno);
    const std::string value = fetch(t, field);
    d4close(t);
    return value;
}

void UploadInstallation::run()
{
    TUpload upload;
    upload.ProcessPending(nullptr);
}

std::string UploadInstallation::pldFile(const std::string &sequence)
{
    const std::string bytes = readFile(file("pld/pld" + sequence + ".txt"));
    if (!bytes.empty()) {
        const WalkedFile walk = walkPld(bytes);
        EXPECT_TRUE(walk.ok) << "pld" << sequence << ".txt: " << walk.fault;
    }
    return bytes;
}

void StandInLink::SetUp()
{
    UploadInstallation::SetUp();
    UseLinkComponents(&linkSession, &account, &http2, &http3);
    ON_CALL(http2, GetValue("MailboxID")).WillByDefault(::testing::Return(kMailbox));
    ON_CALL(http3, SendFile).WillByDefault([this](const std::string &path, int, const std::string &,
                                                  const std::string &, const std::string &, int) {
        sent.push_back(readFile(path));
        const WalkedFile walk = walkPld(sent.back());
        EXPECT_TRUE(walk.ok) << path << ": " << walk.fault;
    });
    std::string message;
    ASSERT_TRUE(OpenLinkSession(message)) << message;
}

void StandInLink::TearDown()
{
    CloseLinkSession();
    UseLinkComponents(nullptr, nullptr, nullptr, nullptr);
    UploadInstallation::TearDown();
}

} // namespace zep::test
