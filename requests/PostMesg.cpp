/*
 * Builds the address of the carrier's pickup request page and can store it as an Internet
 * shortcut. BuildPickupData first resets the object. It then fills it from the given instructions
 * and date, the settings, the pickup-location table and the day's shipment and package tables.
 * Query turns those fields into a form-encoded query in a fixed key order. Address puts the host
 * and the path in front of that query. WriteShortcutFile stores the address as the "URL=" line of
 * ZEP_pickup.url in the system directory. Query and Address only carry values after
 * BuildPickupData has filled the object.
 */
#include "requests/PostMesg.h"

#include "data/Services.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "msgfile/TMsg.h"
#include "platform/FileNames.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace zep {
namespace {

// The default host is used when the registry value is empty, or holds nothing but slashes.
constexpr const char *kDefaultHost = "https://www.zep-carrier.ca";
constexpr const char *kPickupPath = "/apps/pickup/request";
// Special instructions are cut to 32 characters. Ready and close times keep their first 4 digits
// once everything else is removed.
constexpr int kInstructionsWidth = 32;
constexpr int kTimeDigits = 4;

// Heaviest package that needs no heavy-package handling, by unit.
constexpr double kHeavyAboveKg = 32;
// The unit is read from the first package record only, and a weight must exceed the limit to count
// as heavy.
constexpr double kHeavyAboveLb = 70;

// The query keys of the count pairs, in query order.
struct PairKeys {
    const char *letters;
    const char *packages;
};
// The index here is the index into counts. The query emits the pairs in this array's order, which
// is why EXPLTR4 comes before EXPLTR3. A key appears only when its count is above zero.
constexpr PairKeys kPairKeys[TPostMesg::kPairs] = {
    {"EX+LTR1", "EX+PKG1"},     {"EX+LTR2", "EX+PKG2"},     {"EX+LTR3", "EX+PKG3"}, {"EXPLTR1", "EXPPKG1"},
    {"EXPLTR4", "EXPPKG4"},     {"EXPLTR3", "EXPPKG3"},     {"EXPLTR2", "EXPPKG2"}, {"EXDLTR1", "EXDPKG1"},
    {"EXDLTR", "EXDPKG"},       {"3DS1", "3DS2"},           {"STANDARD1", "STANDARD2"},
    {"STANDARD3", "STANDARD4"},
};

// The pair (index into kPairKeys) a shipment counts in, by service option 0 to 6. No option
// feeds the third pair.
struct OptionPairs {
    int domestic;
    int international;
};
// Example: a shipment with option 1 counts in pair 3 (EXPLTR1/EXPPKG1) when domestic and in pair 5
// (EXPLTR3/EXPPKG3) otherwise. Option 4 uses pair 9 either way, and options 5 and 6 share pairs 10
// and 11.
constexpr OptionPairs kOptionPairs[] = {
    {0, 1},   // 0
    {3, 5},   // 1
    {6, 4},   // 2
    {7, 8},   // 3
    {9, 9},   // 4
    {10, 11}, // 5
    {10, 11}, // 6
};
// Option numbers outside 0 to 6 are skipped by countShipments.
constexpr int kOptions = static_cast<int>(std::size(kOptionPairs));

std::int32_t saturatedSum(std::int32_t a, long long b)
{
    // The sum is formed in 64 bits and then clamped. For example, INT32_MAX - 1 plus 5 gives
    // INT32_MAX and does not wrap.
    return static_cast<std::int32_t>(std::clamp<long long>(a + b, INT32_MIN, INT32_MAX));
}

// Year, month counted from 0, day: the page's form of a date.
std::string pageDate(std::chrono::year_month_day date)
{
    char buf[16];
    const unsigned month = static_cast<unsigned>(date.month());
    // The month is printed one lower: January prints "00" and December "11". An invalid month 0
    // also prints "00". The moduli keep each part within its width, so the 8 digits and the
    // terminator fit the buffer.
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(date.year()) % 10000,
                  (month > 0 ? month - 1 : 0) % 100, static_cast<unsigned>(date.day()) % 100);
    return buf;
}

std::string streetOf(TSystemSettings &s)
{
    // The parts are joined by single spaces and only the ends are trimmed. For example, "12", no
    // prefix, "Main", "St" and an empty suffix give "12 Main St". An empty type leaves a double
    // space before the suffix.
    std::string line = s.StreetNumber->value();
    if (!s.StreetDirectionPrefix->value().empty())
        line += " " + s.StreetDirectionPrefix->value();
    line += " " + s.StreetName->value() + " " + s.StreetType->value() + " " + s.StreetDirectionSuffix->value();
    return Trim(line);
}

// The first point of the settings' pickup location in the settings' language.
std::string pickupPointOf(DataSession &session, TSystemSettings &s)
{
    // The result is empty when the table is missing or no row matches both the location
    // abbreviation and the language. Otherwise the first match in table order wins.
    const std::string path = joinPath(s.systemDir(), "pickup_l.dbf");
    if (!pathExists(path))
        return {};
    TableGuard table(mOpen(session, path, ""));
    DataTable *t = table.get();
    for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1)) {
        if (fetch(t, "pickup_abb") == s.PickupLocation->value() && fetch(t, "language_o") == s.Language->value())
            return fetch(t, "pickup_loc");
    }
    return {};
}

void countShipments(DataSession &session, TSystemSettings &s, TPostMesg::CountPair (&counts)[TPostMesg::kPairs])
{
    TServices services(session, s.ratingDir(), s.UseTaglessCOD->value());
    TableGuard table(mOpen(session, joinPath(s.dataDir(), "shipNday.dbf"), ""));
    DataTable *t = table.get();
    for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1)) {
        // Records with a nonzero rs, and voided records, are not counted.
        if (lfetch(t, "rs") != 0 || tfetch(t, "void"))
            continue;
        const int option = services.optionOf(fetch(t, "srv_lvl"));
        if (option < 0 || option >= kOptions)
            continue;
        // A shipment is domestic when its ship-to country equals the shipper country of the
        // record.
        const bool domestic = fetch(t, "st_country") == fetch(t, "sh_country");
        const OptionPairs &pairs = kOptionPairs[option];
        TPostMesg::CountPair &pair = counts[domestic ? pairs.domestic : pairs.international];
        // A package type of 1 counts as one letter. Any other type adds the record's pkg_count to
        // the packages.
        if (lfetch(t, "pkg_type") == 1)
            pair.letters = saturatedSum(pair.letters, 1);
        else
            pair.packages = saturatedSum(pair.packages, lfetch(t, "pkg_count"));
    }
}

// "Y" when a package of today is above the heavy limit of the unit the first record gives.
std::string heavyOf(DataSession &session, TSystemSettings &s)
{
    const std::string path = joinPath(s.dataDir(), "PackNday.dbf");
    if (!pathExists(path))
        return "N";
    TableGuard table(mOpen(session, path, ""));
    DataTable *t = table.get();
    // A missing or empty table gives "N".
    if (d4top(t) != r4success)
        return "N";
    const double limit = tfetch(t, "metric") ? kHeavyAboveKg : kHeavyAboveLb;
    // The loop starts on the record that d4top has already positioned, so the first record's
    // weight is checked as well.
    for (int rc = r4success; rc == r4success; rc = d4skip(t, 1)) {
        if (dfetch(t, "wgt") > limit)
            return "Y";
    }
    return "N";
}

void appendValue(std::string &query, const char *key, std::string_view value)
{
    // Every value starts with '&', which is why Query begins with iso_language without one.
    query += '&';
    query += key;
    query += '=';
    query += TPostMesg::EncodeQueryValue(value);
}

std::string pickupHost()
{
    std::string host = Trim(ReadCarrierKey("PickupHost", "ZEPlinkHTTP"));
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host.empty() ? std::string(kDefaultHost) : host;
}

} // namespace

void TPostMesg::BuildPickupData(std::string_view instructions, std::chrono::year_month_day date)
{
    *this = TPostMesg();
    specialInstructions = CopyLeft(instructions, kInstructionsWidth);
    pickupDate = pageDate(date);
    TSystemSettings *s = TSystemSettings::instance();
    if (!s)
        return;
    readyTime = CopyLeft(NumOnly(s->ReadyTime->value()), kTimeDigits);
    closeTime = CopyLeft(NumOnly(s->ClosingTime->value()), kTimeDigits);

    const TShipperInfo &shipper = s->shipper();
    contactName = shipper.contact;
    companyName = shipper.name;
    city = shipper.city;
    province = shipper.province;
    postalCode = shipper.postal;
    telephone = NumOnly(shipper.phone);
    accountNumber = shipper.accountNo;
    street = streetOf(*s);
    room = s->AddressUnit->value();
    floor = s->AddressFloor->value();

    DataSession *session = processSession();
    if (!session)
        return;
    pickupPoint = pickupPointOf(*session, *s);
    // The counts and the heavy indicator are only gathered when the day's shipment table exists.
    if (pathExists(joinPath(s->dataDir(), "shipNday.dbf"))) {
        countShipments(*session, *s, counts);
        heavyIndicator = heavyOf(*session, *s);
    }
}

std::string TPostMesg::EncodeQueryValue(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        // Letters and digits pass unchanged and a space becomes '+'. Every other byte, including
        // each byte of a multi-byte character, becomes '%' and two lowercase hex digits. For
        // example, "A-1 b" becomes "A%2d1+b".
        if (IsAlpha(c) || IsNumber(c)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

std::string TPostMesg::AppendCountPair(std::string query, std::string_view lettersKey, std::int32_t letters,
                                       std::int32_t packages, std::string_view packagesKey)
{
    const struct {
        std::string_view key;
        std::int32_t count;
    } parts[] = {{lettersKey, letters}, {packagesKey, packages}};
    // A count of zero or below adds nothing. Keys go in as they stand, without encoding. For
    // example, 3 letters and 0 packages add only "&EX+LTR1=3".
    for (const auto &part : parts) {
        if (part.count > 0) {
            query += '&';
            query += part.key;
            query += '=';
            query += std::to_string(part.count);
        }
    }
    return query;
}

std::string TPostMesg::Query() const
{
    TSystemSettings *s = TSystemSettings::instance();
    // "en" is used only when the settings are missing or the language is "US". Any other language
    // gives "fr".
    const bool english = !s || s->Language->value() == "US";
    std::string query = "iso_language=" + EncodeQueryValue(english ? "en" : "fr");
    appendValue(query, "clientID", "ZEPConnect");
    appendValue(query, "action", "ProcessVerificationPage");
    appendValue(query, "iso_country", "CA");
    const struct {
        const char *key;
        const std::string &value;
    } values[] = {
        {"pickupdate", pickupDate}, {"readytimevalue", readyTime}, {"closetimevalue", closeTime},
        {"pickuppoint", pickupPoint}, {"custname", contactName}, {"company", companyName},
        {"address", street}, {"room", room}, {"floor", floor},
        {"pd1", province}, {"pd2", city}, {"postalcode", postalCode},
        {"phone", telephone},
    };
    for (const auto &v : values)
        appendValue(query, v.key, v.value);
    // The query is moved into each call and returned, so each pair extends the same string without
    // a copy.
    for (int i = 0; i < kPairs; ++i)
        query = AppendCountPair(std::move(query), kPairKeys[i].letters, counts[i].letters, counts[i].packages,
                                kPairKeys[i].packages);
    appendValue(query, "heavyindicator", heavyIndicator);
    appendValue(query, "specialinstructions", specialInstructions);
    appendValue(query, "accountnumber", accountNumber);
    appendValue(query, "SUBMIT_BUTTON", "Submit");
    return query;
}

std::string TPostMesg::Address() const
{
    // The query is rebuilt on each call, from the current fields and the current registry host.
    return pickupHost() + kPickupPath + "?" + Query();
}

std::string TPostMesg::ShortcutPath()
{
    TSystemSettings *s = TSystemSettings::instance();
    // Without the settings the path is empty, and WriteShortcutFile then gives false without
    // writing.
    return s ? joinPath(s->systemDir(), "ZEP_pickup.url") : std::string();
}

bool TPostMesg::WriteShortcutFile() const
{
    const std::string path = ShortcutPath();
    if (path.empty())
        return false;
    TMsg file(path, true, true);
    file.WriteLine("[InternetShortcut]");
    file.WriteLine("URL=" + Address());
    // The result is that of the flush, so a failed write of either line gives false.
    return file.Flush();
}

} // namespace zep
