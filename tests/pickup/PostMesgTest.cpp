// The web pickup request: the pickup data gathered from the settings and today's tables, the
// query in its order with every value encoded, the shortcut file.
#include "requests/PostMesg.h"
#include "tests/pickup/PickupFixture.h"

#include <filesystem>

namespace zep {
namespace {

using namespace std::chrono;
using test::readFile;
using test::writeFile;

const char *kServicesSchema = "KIND C(1); SLOT N(2); TRACK_CODE C(2); DEST C(1); OPTION N(2)";
const char *kShipmentSchema = "rs N(2,0); void L; pkg_type N(2,0); pkg_count N(4,0); st_country C(2); "
                              "sh_country C(2); srv_lvl C(2)";
const char *kPackageSchema = "metric L; wgt N(7,1)";

class PostMesg : public test::PickupFixture {
protected:
    void SetUp() override
    {
        PickupFixture::SetUp();
        std::filesystem::create_directories(dataDir());
        std::filesystem::create_directories(dir.file("rating"));
        // Service codes 01 to 07 have options 0 to 6.
        test::Rows services;
        for (int option = 0; option <= 6; ++option)
            services.push_back({"D", std::to_string(option), "0" + std::to_string(option + 1), "", std::to_string(option)});
        test::createTable(dir.file("rating/SERVICES.DBF"), kServicesSchema, services);
        // The two FD rows in US let the tests see that the first match is taken; the FR row holds
        // a Windows-1252 é byte.
        test::createTable(dir.file("pickup_l.dbf"), "pickup_abb C(2); language_o C(2); pickup_loc C(40)",
                          {{"FD", "FR", "Entr\xe9" "e principale"}, {"SH", "US", "Shipping dock"},
                           {"FD", "US", "Front desk, lobby"}, {"FD", "US", "Second front desk"}});
    }

    // Each call replaces today's shipment table, so a test can rebuild the pickup data from new
    // rows.
    void shipments(const test::Rows &rows) { test::createTable(dataDir() + "/SHIPNDAY.DBF", kShipmentSchema, rows); }
    void packages(const test::Rows &rows) { test::createTable(dataDir() + "/PACKNDAY.DBF", kPackageSchema, rows); }

    // The count pairs of the query: what lies between the telephone and the heavy indicator.
    static std::string countPart(const std::string &query)
    {
        // Example: "...&phone=6135550100&EX+LTR1=2&heavyindicator=Y" gives "&EX+LTR1=2", and it
        // gives "" when no pair lies in between; a missing phone or heavy indicator gives "?".
        const size_t phone = query.find("&phone=");
        const size_t from = query.find('&', phone + 1);
        const size_t to = query.find("&heavyindicator=");
        return phone == std::string::npos || to == std::string::npos ? "?" : query.substr(from, to - from);
    }

    // Reused across BuildPickupData calls within a test, with each call producing the values for
    // the current tables and settings.
    TPostMesg post;
};

TEST_F(PostMesg, TheQueryHoldsEveryValueInItsOrder)
{
    // rs, void, type (1 letter), count, ship-to country, shipper country, service code.
    shipments({{"0", "F", "1", "1", "CA", "CA", "01"},  // option 0 domestic: letters
               {"0", "F", "1", "1", "CA", "CA", "01"},
               {"0", "F", "2", "3", "CA", "CA", "01"},  // packages
               {"0", "T", "2", "5", "CA", "CA", "01"},  // void
               {"2", "F", "2", "4", "CA", "CA", "01"},  // a return service
               {"0", "F", "2", "2", "US", "CA", "02"},  // option 1 international: EXPPKG3
               {"0", "F", "1", "1", "US", "CA", "04"},  // option 3 international: EXDLTR
               {"0", "F", "2", "9", "CA", "CA", "99"},  // no service
               {"0", "F", "2", "6", "CA", "CA", "07"}}); // option 6 domestic: STANDARD2
    packages({{"F", "12.0"}, {"F", "71.5"}});
    post.BuildPickupData("Ring the bell at the side door, then wait", 2025y / January / 15);

    // In the expected query the month counts from 00, the times lose their colons, the telephone
    // keeps its digits only, and the instructions are cut to their first 32 characters. Two
    // one-letter records give EX+LTR1=2, while the void, return-service and unknown-service
    // records add nothing.
    const std::string query =
        "iso_language=en&clientID=ZEPConnect&action=ProcessVerificationPage&iso_country=CA"
        "&pickupdate=20250015&readytimevalue=0930&closetimevalue=1700"
        "&pickuppoint=Front+desk%2c+lobby&custname=Pat+Doe&company=A%26B+Ltd%2e"
        "&address=12%2aA+N+Rue%2aSaint%2dJean%2dBaptiste%2dde%2dla%2dSalle+ST+E"
        "&room=4%2aB&floor=3&pd1=ON&pd2=Ottawa&postalcode=K1A+0B1&phone=6135550100"
        "&EX+LTR1=2&EX+PKG1=3&EXPPKG3=2&EXDLTR=1&STANDARD2=6"
        "&heavyindicator=Y&specialinstructions=Ring+the+bell+at+the+side+door%2c+"
        "&accountnumber=A123456789XYZ&SUBMIT_BUTTON=Submit";
    EXPECT_EQ(post.Query(), query);

    // The shortcut replaces what was there, two lines with CR LF.
    writeFile(dir.file("ZEP_pickup.url"), std::string(5000, 'x'));
    ASSERT_TRUE(post.WriteShortcutFile());
    EXPECT_EQ(readFile(dir.file("ZEP_pickup.url")),
              "[InternetShortcut]\r\nURL=https://www.zep-carrier.ca/apps/pickup/request?" + query + "\r\n");
}

TEST_F(PostMesg, TheWebHostIsASettingOfTheRegistryFile)
{
    // The trailing slash of PickupHost is not doubled before apps/pickup/request.
    writeFile(dir.file("registry.ini"), "[ZEPlinkHTTP]\nPickupHost=https://pickup.example.test:8443/\n");
    post.BuildPickupData("", 2025y / January / 15);
    EXPECT_EQ(post.Address(), "https://pickup.example.test:8443/apps/pickup/request?" + post.Query());
}

TEST_F(PostMesg, DatesAndTimesInThePagesForm)
{
    const struct {
        year_month_day date;
        const char *readyTime;
        const char *closingTime;
        const char *pickupDate;
        const char *ready;
        const char *close;
    } cases[] = {
        {2025y / January / 15, "9:30", "17:00", "20250015", "930", "1700"},
        {2024y / December / 31, "09:30:00", "16:45:30", "20241131", "0930", "1645"},
    };
    // Ready and closing times drop their colons and any seconds, and keep an unpadded hour as
    // given, so "9:30" gives 930. The month in pickupdate counts from 00, so December gives 11.
    for (const auto &c : cases) {
        // The settings are changed in place, and BuildPickupData reads them on each call.
        settings->ReadyTime->setValue(c.readyTime);
        settings->ClosingTime->setValue(c.closingTime);
        post.BuildPickupData("", c.date);
        EXPECT_EQ(post.pickupDate, c.pickupDate);
        EXPECT_EQ(post.readyTime, c.ready);
        EXPECT_EQ(post.closeTime, c.close);
        EXPECT_NE(post.Query().find(std::string("&pickupdate=") + c.pickupDate + "&readytimevalue=" + c.ready +
                                    "&closetimevalue=" + c.close + "&"),
                  std::string::npos);
    }
}

TEST_F(PostMesg, ValuesAreEncodedWithTwoHexDigitsPerByte)
{
    const struct {
        const char *text;
        const char *encoded;
    } cases[] = {
        {"A&B Ltd.", "A%26B+Ltd%2e"},
        {"a\tb", "a%09b"},      // below 16: still two digits
        {"\x01" "F", "%01F"},   // so that a following hex digit stays its own character
        {"K1A 0B1", "K1A+0B1"},
        {"#5, rear", "%235%2c+rear"},
        {"Entr\xe9" "e", "Entr%e9e"}, // Windows-1252 bytes as they are
        {"+%", "%2b%25"},
        {"", ""},
    };
    // Letters and digits pass unchanged and a space becomes "+". Every other byte becomes "%" with
    // two lowercase hex digits, including "+" and "%" themselves.
    for (const auto &c : cases)
        EXPECT_EQ(TPostMesg::EncodeQueryValue(c.text), c.encoded) << c.text;

    // Room, floor and postal code reach the query encoded.
    settings->AddressUnit->setValue("5&floor=9");
    settings->AddressFloor->setValue("#2");
    post.BuildPickupData("", 2025y / January / 15);
    EXPECT_NE(post.Query().find("&room=5%26floor%3d9&floor=%232&pd1=ON&pd2=Ottawa&postalcode=K1A+0B1&"),
              std::string::npos);
}

TEST_F(PostMesg, CountPairsAppendOnlyCountsAboveZero)
{
    const struct {
        std::int32_t letters;
        std::int32_t packages;
        const char *appended;
    } cases[] = {
        {0, 0, ""},
        {2, 3, "&EX+LTR1=2&EX+PKG1=3"},
        {2, 0, "&EX+LTR1=2"},
        {0, 3, "&EX+PKG1=3"},
        {-1, 12, "&EX+PKG1=12"},
    };
    // The letters pair comes first, and each pair is added only for a count above zero, so -1
    // letters are dropped as 0 would be.
    for (const auto &c : cases)
        EXPECT_EQ(TPostMesg::AppendCountPair("q=1", "EX+LTR1", c.letters, c.packages, "EX+PKG1"),
                  std::string("q=1") + c.appended);
}

TEST_F(PostMesg, OnlyLiveShipmentsOfAKnownServiceAreCounted)
{
    shipments({{"0", "F", "1", "1", "CA", "CA", "01"},
               {"0", "F", "1", "1", "CA", "CA", "01"},
               {"0", "F", "2", "3", "CA", "CA", "01"},
               {"0", "T", "1", "1", "CA", "CA", "01"},
               {"1", "F", "2", "7", "CA", "CA", "01"},
               {"0", "F", "2", "7", "CA", "CA", ""}});
    packages({{"T", "1.0"}});
    post.BuildPickupData("", 2025y / January / 15);
    // Of the six records only the first three count: the void record, the rs 1 record and the one
    // with an empty service add nothing, leaving two letters and three packages.
    EXPECT_EQ(countPart(post.Query()), "&EX+LTR1=2&EX+PKG1=3");

    // Each option and destination to its pair.
    test::Rows rows;
    // The domestic CA rows carry option+1 packages and the FR rows one letter each, so every
    // option puts something into both of its pairs.
    for (int option = 0; option <= 6; ++option) {
        const std::string code = "0" + std::to_string(option + 1);
        rows.push_back({"0", "F", "2", std::to_string(option + 1), "CA", "CA", code});
        rows.push_back({"0", "F", "1", "1", "FR", "CA", code});
    }
    shipments(rows);
    post.BuildPickupData("", 2025y / January / 15);
    // Options 5 and 6 share the STANDARD pairs: their 6 and 7 packages sum to STANDARD2=13, and
    // their two letters to STANDARD3=2.
    EXPECT_EQ(countPart(post.Query()), "&EX+PKG1=1&EX+LTR2=1&EXPPKG1=2&EXPLTR4=1&EXPLTR3=1&EXPPKG2=3"
                                       "&EXDPKG1=4&EXDLTR=1&3DS1=1&3DS2=5&STANDARD2=13&STANDARD3=2");

    // Without SHIPNDAY.DBF no count pair is written, so the telephone is followed directly by the
    // heavy indicator.
    std::filesystem::remove(dataDir() + "/SHIPNDAY.DBF");
    post.BuildPickupData("", 2025y / January / 15);
    EXPECT_EQ(countPart(post.Query()), "");
}

TEST_F(PostMesg, TheHeavyIndicatorFollowsTheUnitOfTheFirstPackage)
{
    // An empty shipment table is still present, so the package table is read in each case below.
    shipments({});
    const struct {
        test::Rows packages;
        const char *heavy;
    } cases[] = {
        {{{"T", "33.0"}}, "Y"},
        {{{"T", "32.0"}}, "N"},
        {{{"F", "33.0"}}, "N"},
        {{{"F", "70.0"}, {"F", "71.0"}}, "Y"},
        {{{"F", "70.0"}}, "N"},
        {{{"F", "10.0"}, {"T", "33.0"}}, "N"}, // pounds, as the first record says
        {{}, "N"},
    };
    // With kilograms (T), 33 gives Y and 32 gives N. With pounds (F), 70 alone stays N but 70 with
    // 71 gives Y, and an empty package table gives N.
    for (const auto &c : cases) {
        packages(c.packages);
        post.BuildPickupData("", 2025y / January / 15);
        EXPECT_EQ(post.heavyIndicator, c.heavy) << c.packages.size();
    }
    // No shipments today: nothing is counted and the packages are not looked at.
    packages({{"T", "99.0"}});
    std::filesystem::remove(dataDir() + "/SHIPNDAY.DBF");
    post.BuildPickupData("", 2025y / January / 15);
    EXPECT_EQ(post.heavyIndicator, "N");
}

TEST_F(PostMesg, ThePickupPointIsTheFirstOfTheLocationInTheLanguage)
{
    // With Language FR the FD row in FR is picked, and iso_language follows as lowercase fr.
    settings->Language->setValue("FR");
    post.BuildPickupData("", 2025y / January / 15);
    EXPECT_EQ(post.pickupPoint, "Entr\xe9" "e principale");
    EXPECT_EQ(post.Query().substr(0, 15), "iso_language=fr");

    // A location code without a row leaves the point empty, but the pickuppoint key stays in the
    // query.
    settings->PickupLocation->setValue("XX");
    post.BuildPickupData("", 2025y / January / 15);
    EXPECT_EQ(post.pickupPoint, "");
    EXPECT_NE(post.Query().find("&pickuppoint=&custname="), std::string::npos);
}

} // namespace
} // namespace zep
