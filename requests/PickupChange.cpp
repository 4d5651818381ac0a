#include "requests/PickupChange.h"

#include "data/FileUtil.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "i18n/Language.h"
#include "link/Exchange.h"
#include "msgfile/TMsg.h"
#include "platform/FileNames.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <variant>

namespace zep {
namespace {

constexpr int kExchangeKind = 26;
constexpr int kMessageLength = 539;
constexpr int kLineWidth = 35;

// The answer: result code at 4 (4 digits), error text length at 20 (8 digits), error text
// at 28, of which at most 255 characters are read.
constexpr int kCodeAt = 4;
constexpr int kCodeWidth = 4;
constexpr int kTextLengthAt = 20;
constexpr int kTextLengthWidth = 8;
constexpr int kTextAt = 28;
constexpr long long kTextMax = 255;

// What the message says of one pickup, gathered from the record and the settings.
struct PickupValues {
    std::string account, phone, company, contact, street, address2, address3;
    std::string city, province, postal, country, readyDate, room;
    long weekday = 0;
};

// A field's source: fixed text, a fixed number, or a value of the pickup. Text is cut to the
// width and blank-filled on the right; numbers are zero-filled on the left.
using Source = std::variant<const char *, long, std::string PickupValues::*, long PickupValues::*>;

struct Field {
    int offset;
    int width;
    Source source;
};

// The pickup message, field by field.
constexpr Field kMessage[] = {
    {0, 4, "0000"},
    {4, 10, &PickupValues::account},
    {14, 3, "OTP"},
    {17, 1, "1"},
    {18, 1, ""},
    {19, 14, &PickupValues::phone},
    {33, 35, &PickupValues::company},
    {68, 35, &PickupValues::contact},
    {103, 35, &PickupValues::street},
    {138, 35, &PickupValues::address2},
    {173, 35, &PickupValues::address3},
    {208, 30, &PickupValues::city},
    {238, 9, &PickupValues::province},
    {247, 9, &PickupValues::postal},
    {256, 3, &PickupValues::country},
    {259, 6, "235900"}, // close time
    {265, 6, "000100"}, // ready time
    {271, 8, &PickupValues::readyDate},
    {279, 3, 0L}, // envelopes
    {282, 3, 0L}, // packages
    {285, 1, &PickupValues::weekday},
    {286, 8, 22L},
    {294, 22, "Cancel Pickup"}, // instructions
    {316, 1, "Y"},
    {317, 35, &PickupValues::room},
    {352, 35, ""},
    {387, 35, ""},
    {422, 35, ""},
    {457, 30, ""},
    {487, 5, ""},
    {492, 9, ""},
    {501, 1, ""}, // service class: none for a cancellation
    {502, 5, ""},
    {507, 4, ""},
    {511, 4, ""},
    {515, 4, ""},
    {519, 4, ""},
    {523, 4, ""},
    {527, 4, ""},
    {531, 4, ""},
    {535, 4, ""},
};

constexpr bool fieldsFollowEachOther()
{
    int next = 0;
    for (const Field &f : kMessage) {
        if (f.offset != next || f.width <= 0)
            return false;
        next += f.width;
    }
    return next == kMessageLength;
}
static_assert(fieldsFollowEachOther(), "the pickup message fields must cover 539 bytes without gaps");

void writeField(TMsg &out, const Field &f, const PickupValues &v)
{
    if (const auto *text = std::get_if<const char *>(&f.source))
        out.WriteField(*text, f.width);
    else if (const auto *member = std::get_if<std::string PickupValues::*>(&f.source))
        out.WriteField(v.**member, f.width);
    else if (const auto *number = std::get_if<long>(&f.source))
        out.WriteCount(f.width, static_cast<double>(*number));
    else
        out.WriteCount(f.width, static_cast<double>(v.*std::get<long PickupValues::*>(f.source)));
}

// A setting trimmed and without "*", the separator of the street and room lines.
std::string starless(TStringParam *p)
{
    return RemoveChar(Trim(p->value()), '*');
}

// number*prefix*name*type*suffix*. The room left for the name is counted in 8 bits: when
// the other parts exceed the line the count wraps and the whole name goes in; the field
// then cuts the line to its width.
std::string streetLine(TSystemSettings &s)
{
    const std::string head = starless(s.StreetNumber) + "*" + starless(s.StreetDirectionPrefix) + "*";
    const std::string tail = "*" + starless(s.StreetType) + "*" + starless(s.StreetDirectionSuffix) + "*";
    const auto room = static_cast<std::uint8_t>(kLineWidth - static_cast<int>(head.size() + tail.size()));
    return head + CopyLeft(Trim(s.StreetName->value()), room) + tail;
}

// Monday 1 to Sunday 7; 0 for a blank date.
long weekdayOf(std::chrono::year_month_day date)
{
    if (!date.ok())
        return 0;
    return static_cast<long>(std::chrono::weekday(std::chrono::sys_days(date)).iso_encoding());
}

PickupValues valuesOf(DataTable *pickup, TSystemSettings &s)
{
    const TShipperInfo &shipper = s.shipper();
    PickupValues v;
    v.account = shipper.accountNo;
    v.phone = NumOnly(shipper.phone);
    v.company = shipper.name;
    v.contact = shipper.contact;
    v.street = streetLine(s);
    v.address2 = shipper.textByNumber(2);
    v.address3 = shipper.textByNumber(3);
    v.city = shipper.city;
    v.province = shipper.province;
    v.postal = shipper.postal;
    v.country = shipper.country;
    v.readyDate = fetch(pickup, "READYDATE");
    v.weekday = weekdayOf(dtfetch(pickup, "READYDATE"));
    v.room = "3*" + fetch(pickup, "ORDERNO") + "*" + starless(s.AddressUnit) + "*" + starless(s.AddressFloor);
    return v;
}

// Writes the message into `path` (a new file) and reads it back as sent; empty when the
// file cannot be written or does not hold the whole message.
std::string writeMessage(const std::string &path, const PickupValues &values)
{
    {
        TMsg out(path, true, true);
        for (const Field &f : kMessage)
            writeField(out, f, values);
        if (!out.Flush())
            return {};
    }
    TMsg in(path, false, false);
    std::string message = in.ReadAll();
    return message.size() == static_cast<size_t>(kMessageLength) ? message : std::string();
}

// Missing daily tables: the message and result, or 0 when both are there.
int checkDailyTables(DataTable *pickup, TSystemSettings &s, std::string &message)
{
    const auto fileDate = dtfetch(pickup, "FILEDATE");
    const std::string dir = GetTransDir(s.dataDir(), fileDate);
    const std::string day = yymmdd(fileDate);
    const std::string &language = s.Language->value();
    if (!pathExists(joinPath(dir, "S" + day + ".dbf"))) {
        message = pickLanguage(language, "No Shipment File for Pickup Request",
                               "Aucun fichier sur l'envoi pour la demande de ramassage");
        return kPickupNoShipmentTable;
    }
    if (!pathExists(joinPath(dir, "P" + day + ".dbf"))) {
        message = pickLanguage(language, "No Package file for Pickup Request",
                               "Aucun fichier sur le colis pour la demande de ramassage");
        return kPickupNoPackageTable;
    }
    return 0;
}

// Sends the message; `answerPath` names the file that holds the answer afterwards: the
// link's own file, or "pickrsp.txt" in the system directory for an answer given as text.
int exchange(const std::string &request, TSystemSettings &s, std::string &answerPath, std::string &message)
{
    std::string text;
    std::int16_t inFile = 1;
    try {
        IZEPlinkHTTP2 *link = LinkHttp2();
        if (!link)
            throw LinkError("no link component");
        link->Exchange(kExchangeKind, request, text, answerPath, inFile);
    } catch (const LinkError &) {
        std::string error;
        message = LastLinkError(error) == 0 ? std::string("Unknown OLE Error code") : Trim(error);
        return kPickupLinkFailed;
    }
    if (inFile != 0)
        return 0;
    answerPath = joinPath(s.systemDir(), "pickrsp.txt");
    bool written = false;
    {
        TMsg out(answerPath, true, true);
        out.WriteText(text);
        written = out.Flush();
    }
    if (!written) {
        removeFile(answerPath);
        message = pickLanguage(s.Language->value(), "The data centre's answer could not be written",
                               "La réponse du Centre de données n'a pu être écrite");
        return kPickupNotSent;
    }
    return 0;
}

// Reads the answer and applies its result code to the record.
int readAnswer(const std::string &path, DataTable *pickup, TSystemSettings &s, std::string &message)
{
    const PickupAnswer answer = ReadPickupAnswer(path);
    if (!answer.hasCode) {
        message = pickLanguage(s.Language->value(), "The data centre's answer holds no result code",
                               "La réponse du Centre de données ne contient aucun code de résultat");
        return kPickupShortAnswer;
    }
    if (answer.code == 0 || answer.code == kPickupAlreadyCancelled) {
        // The code stands even when the record cannot be written (the session reports it):
        // the data centre has the cancellation, and the next attempt is answered 18.
        treplace(pickup, "CANCELLED", true);
        d4flush(pickup);
        return answer.code;
    }
    message = answer.text;
    return answer.code;
}

} // namespace

PickupAnswer ReadPickupAnswer(const std::string &path)
{
    PickupAnswer result;
    TMsg answer(path, false, false);
    // A code that is cut short or is not a number is no answer: it must never read as 0,
    // which would mark the pickup cancelled.
    const std::string codeField = Trim(answer.ReadField(kCodeAt, kCodeWidth));
    if (answer.FileSize() < kCodeAt + kCodeWidth || codeField.empty() || NumOnly(codeField) != codeField)
        return result;
    result.hasCode = true;
    // The digits as they stand: "27 " is code 27, not a field that fails to parse as 0.
    result.code = static_cast<int>(zep::atoi(codeField));
    if (result.code == 0 || result.code == kPickupAlreadyCancelled)
        return result;
    // An error text that runs past the end of the answer is not read at all.
    const long long length = std::min(answer.ReadNumber(kTextLengthAt, kTextLengthWidth), kTextMax);
    if (length > 0)
        result.text = answer.ReadField(kTextAt, static_cast<int>(length));
    return result;
}

int RequestPickupChange(const std::string & /*manifestNumber*/, bool cancel, DataTable *pickup,
                        const std::string & /*date*/, const std::string & /*time*/, std::string &message)
{
    message.clear();
    TSystemSettings *s = TSystemSettings::instance();
    if (!s) {
        message = "The settings are not open";
        return kPickupNotSent;
    }
    if (!cancel) {
        message = pickLanguage(s->Language->value(), "Only cancellations are sent as pickup messages",
                               "Seules les annulations sont envoyées comme messages de ramassage");
        return kPickupNotSent;
    }
    if (const int missing = checkDailyTables(pickup, *s, message); missing != 0)
        return missing;

    const std::string request = writeMessage(joinPath(s->systemDir(), "pickup.req"), valuesOf(pickup, *s));
    if (request.empty()) {
        message = pickLanguage(s->Language->value(), "The pickup request could not be written",
                               "La demande de ramassage n'a pu être écrite");
        return kPickupNotSent;
    }
    std::string answerPath;
    if (const int failed = exchange(request, *s, answerPath, message); failed != 0)
        return failed;
    const int result = readAnswer(answerPath, pickup, *s, message);
    // A leftover answer would only be replaced by the next one; nothing else reads it.
    removeFile(answerPath);
    return result;
}

} // namespace zep
