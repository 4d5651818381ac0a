#include "tracking/TrackingRun.h"

#include "data/FileUtil.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "dbf/Table.h"
#include "i18n/Language.h"
#include "link/Exchange.h"
#include "msgfile/TMsg.h"
#include "platform/FileNames.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace zep {
namespace {

constexpr int kExchangeKind = 18;

// ---- the tables ------------------------------------------------------------------------

struct TableLayout {
    const char *file;
    std::vector<dbf::FieldSpec> fields;
};

const TableLayout kTables[] = {
    {"TRACKREQ.DBF", {{"TRACK_NO", 'C', 40, 0}, {"SHIPMENTID", 'N', 10, 0}, {"FILEDATE", 'D', 8, 0}}},
    {"TRACKHDR.DBF",
     {{"TRACK_NO", 'C', 40, 0},  {"ERRCODE", 'N', 6, 0},    {"ERRMESS", 'C', 254, 0},  {"REQDATE", 'D', 8, 0},
      {"REQTIME", 'C', 11, 0},   {"REF_NO", 'C', 22, 0},    {"SRV_LVL", 'C', 23, 0},   {"DELFLAG", 'L', 1, 0},
      {"ADDRESS1", 'C', 35, 0},  {"ADDRESS2", 'C', 35, 0},  {"ADDRESS3", 'C', 35, 0},  {"CITY", 'C', 30, 0},
      {"PROV", 'C', 5, 0},       {"POSTAL", 'C', 9, 0},     {"COUNTRY", 'C', 3, 0},    {"DELDATE", 'D', 8, 0},
      {"DELTIME", 'C', 8, 0},    {"RECIPIENT", 'C', 35, 0}, {"LOCATION", 'C', 35, 0}, {"ORGDATE", 'D', 8, 0}}},
    {"TRACKDET.DBF",
     {{"TRACK_NO", 'C', 40, 0}, {"DELIV_SCAN", 'L', 1, 0}, {"STATUS", 'C', 4, 0}, {"MESSAGE", 'C', 35, 0},
      {"DESC", 'C', 120, 0},    {"CITY", 'C', 30, 0},      {"PROV", 'C', 5, 0},   {"COUNTRY", 'C', 3, 0},
      {"SCAN_DATE", 'D', 8, 0}, {"SCAN_TIME", 'C', 8, 0}}},
};

// ---- the request -----------------------------------------------------------------------

constexpr int kRequestLength = 87;
constexpr int kSequenceWidth = 10;
constexpr int kTrackNoWidth = 40;

// ---- the answer ------------------------------------------------------------------------

// Header: error code, number of tracking records, length of the error text, error text.
constexpr int kCodeAt = 4, kCodeWidth = 4;
constexpr int kRecordsAt = 18, kRecordsWidth = 6;
constexpr int kTextLengthAt = 24, kTextLengthWidth = 8;
constexpr int kTextAt = 32;
constexpr int kHeaderLength = 32;
constexpr int kReadMax = 255; // the most one fixed-width read of TMsg takes

// How a field of the answer becomes the value stored.
enum class Kind {
    Key,   // the tracking number: trailing blanks removed
    Text,  // stored as read
    Flag,  // "D" (trailing blanks removed) is true
    Date,  // CCYYMMDD; blank when it is not a date
    Time,  // hhmmss laid into "00:00:00"
    Count, // read, not stored
};

struct Slot {
    const char *field; // nullptr for the counts
    int offset;
    int width;
    Kind kind;
};

// Tracking record: 338 characters, then G extra blocks of 30 and S scan records.
constexpr Slot kTrackingRecord[] = {
    {"TRACK_NO", 0, 40, Kind::Key},     {"REF_NO", 40, 22, Kind::Text},     {"SRV_LVL", 62, 23, Kind::Text},
    {"DELFLAG", 85, 4, Kind::Flag},     {"ADDRESS1", 89, 35, Kind::Text},   {"ADDRESS2", 124, 35, Kind::Text},
    {"ADDRESS3", 159, 35, Kind::Text},  {"CITY", 194, 30, Kind::Text},      {"PROV", 224, 5, Kind::Text},
    {"POSTAL", 229, 9, Kind::Text},     {"COUNTRY", 238, 3, Kind::Text},    {"DELDATE", 241, 8, Kind::Date},
    {"DELTIME", 249, 6, Kind::Time},    {"RECIPIENT", 255, 35, Kind::Text}, {"LOCATION", 290, 35, Kind::Text},
    {nullptr, 325, 1, Kind::Count},     {nullptr, 326, 4, Kind::Count},     {"ORGDATE", 330, 8, Kind::Date},
};
constexpr int kTrackingRecordLength = 338;
constexpr int kExtraCountAt = 325, kExtraCountWidth = 1;
constexpr int kScanCountAt = 326, kScanCountWidth = 4;
constexpr int kExtraBlockLength = 30;

// Scan record: 215 characters.
constexpr Slot kScanRecord[] = {
    {"DELIV_SCAN", 0, 4, Kind::Flag}, {"STATUS", 4, 4, Kind::Text},   {"MESSAGE", 8, 35, Kind::Text},
    {"DESC", 43, 120, Kind::Text},    {"CITY", 163, 30, Kind::Text},  {"PROV", 193, 5, Kind::Text},
    {"COUNTRY", 198, 3, Kind::Text},  {"SCAN_DATE", 201, 8, Kind::Date}, {"SCAN_TIME", 209, 6, Kind::Time},
};
constexpr int kScanRecordLength = 215;

template <size_t N>
constexpr bool covers(const Slot (&slots)[N], int length)
{
    int next = 0;
    for (const Slot &s : slots) {
        if (s.offset != next || s.width <= 0)
            return false;
        next += s.width;
    }
    return next == length;
}
static_assert(covers(kTrackingRecord, kTrackingRecordLength), "the tracking record fields must cover 338 characters");
static_assert(covers(kScanRecord, kScanRecordLength), "the scan record fields must cover 215 characters");

bool isDate(const std::string &text)
{
    if (text.size() != 8 || NumOnly(text) != text)
        return false;
    const std::chrono::year_month_day d{std::chrono::year(std::stoi(text.substr(0, 4))),
                                        std::chrono::month(static_cast<unsigned>(std::stoi(text.substr(4, 2)))),
                                        std::chrono::day(static_cast<unsigned>(std::stoi(text.substr(6, 2))))};
    return d.ok();
}

std::string storedValue(const Slot &slot, const std::string &raw)
{
    switch (slot.kind) {
    case Kind::Key:
        return RTrim(raw);
    case Kind::Flag:
        return RTrim(raw) == "D" ? "T" : "F";
    case Kind::Date:
        return isDate(raw) ? raw : std::string();
    case Kind::Time:
        return myFormat(raw, "00:00:00");
    case Kind::Text:
    case Kind::Count:
        break;
    }
    return raw;
}

// Writes the fields of the record at the answer's record position into the current record.
template <size_t N>
void storeSlots(TMsg &answer, const Slot (&slots)[N], DataTable *t)
{
    for (const Slot &s : slots) {
        if (s.field)
            replace(t, s.field, storedValue(s, answer.ReadField(s.offset, s.width)));
    }
}

// Text of `length` characters at `offset` of the record position, read in pieces no longer
// than one TMsg read takes; what lies beyond the end of the answer is not read.
std::string readLongText(TMsg &answer, std::int64_t offset, std::int64_t length, std::int64_t size)
{
    std::string text;
    const std::int64_t end = std::min(offset + length, size);
    for (std::int64_t at = offset; at < end; at += kReadMax)
        text += answer.ReadField(at, static_cast<int>(std::min<std::int64_t>(kReadMax, end - at)));
    return text;
}

// Makes the number's TRACKHDR record current: the one it has (its TRACKDET records are
// deleted, to be replaced by the answer's) or a new blank one.
void findOrCreate(const std::string &trackNo, DataTable *hdr, DataTable *det)
{
    if (d4seek(hdr, trackNo) != r4success) {
        d4appendBlank(hdr);
        return;
    }
    for (int rc = d4seek(det, trackNo); rc == r4success; rc = d4seekNext(det, trackNo))
        d4delete(det);
}

// Stores the complete tracking record at `position` with its G extra blocks and S scans.
void storeTrackingRecord(TMsg &answer, std::int64_t position, long long extra, long long scans, DataTable *hdr,
                         DataTable *det)
{
    answer.SetRecord(position);
    const std::string trackNo = RTrim(answer.ReadField(0, kTrackNoWidth));
    findOrCreate(trackNo, hdr, det);
    replace(hdr, "REQDATE", date4today());
    replace(hdr, "REQTIME", nowText("%H:%M:%S"));
    storeSlots(answer, kTrackingRecord, hdr);
    d4flush(hdr);

    std::int64_t at = position + kTrackingRecordLength + extra * kExtraBlockLength;
    for (long long i = 0; i < scans; ++i, at += kScanRecordLength) {
        answer.SetRecord(at);
        d4appendBlank(det);
        replace(det, "TRACK_NO", trackNo);
        storeSlots(answer, kScanRecord, det);
    }
    d4flush(det);
}

std::string language()
{
    TSystemSettings *settings = TSystemSettings::instance();
    return settings ? settings->Language->value() : std::string("US");
}

// A bilingual literal; the numbers and counts are added outside it, so that a number's own
// bytes never pass through the conversion of the literals.
std::string say(const char *english, const char *french)
{
    return pickLanguage(language(), english, french);
}

std::string shortAnswerNote(const std::string &trackNo, const AnswerOutcome &o)
{
    char counts[64];
    std::snprintf(counts, sizeof counts, " %d / %d", o.stored, o.announced);
    return say("The answer for ", "La réponse pour ") + trackNo
           + say(" was cut short; tracking records stored:", " est incomplète; dossiers de suivi enregistrés :")
           + counts;
}

// Writes the request for the number and reads it back as it will be sent; empty when it
// cannot be written whole.
std::string writeRequest(const std::string &path, const std::string &trackNo)
{
    {
        TMsg out(path, true, true);
        out.WriteText(TrackingRequest(NextMessageSeqNo(), trackNo));
        if (!out.Flush())
            return {};
    }
    TMsg in(path, false, false);
    const std::string request = in.ReadAll();
    return request.size() == static_cast<size_t>(kRequestLength) ? request : std::string();
}

// Writes an answer given as text into `path`; false when it cannot be written whole.
bool writeAnswer(const std::string &path, const std::string &text)
{
    TMsg out(path, true, true);
    out.WriteText(text);
    return out.Flush();
}

// The tables of one run, opened in the run's data session and closed with it.
class Run {
public:
    explicit Run(const std::string &systemDir) : m_systemDir(systemDir)
    {
        DataSession *session = processSession();
        if (!session) {
            m_own = OpenData();
            session = m_own.get();
        }
        m_req = mOpen(*session, joinPath(systemDir, "TRACKREQ.DBF"), "");
        m_hdr = mOpen(*session, joinPath(systemDir, "TRACKHDR.DBF"), "TRACK_NO");
        m_det = mOpen(*session, joinPath(systemDir, "TRACKDET.DBF"), "TRACK_NO");
    }

    ~Run()
    {
        d4close(m_req);
        d4close(m_hdr);
        d4close(m_det);
        if (m_own)
            CloseData(m_own);
    }

    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    // Asks for every number; false at the first link failure (`failure` gets its text).
    bool askAll(std::vector<std::string> &notes, std::string &failure)
    {
        for (int rc = d4top(m_req); rc == r4success; rc = d4skip(m_req, 1)) {
            if (d4deleted(m_req))
                continue;
            if (!ask(fetch(m_req, "TRACK_NO"), notes, failure))
                return false;
        }
        d4pack(m_det);
        return true;
    }

private:
    bool ask(const std::string &trackNo, std::vector<std::string> &notes, std::string &failure)
    {
        const std::string request = writeRequest(joinPath(m_systemDir, "appmesg.txt"), trackNo);
        if (request.empty()) {
            notes.push_back(say("The tracking request could not be written: ",
                                "La demande de suivi n'a pu être écrite : ") + trackNo);
            return true;
        }
        std::string message;
        IZEPlinkHTTP2 *link = LinkHttp2();
        if (!ConnectDataCentre(message) || !link) {
            // Nothing is sent or stored; the run says why instead of reporting success.
            failure = message.empty() ? say("Not Connected to Data Centre", "Non connecté au Centre de données")
                                      : message;
            return false;
        }
        std::string text, answerFile;
        std::int16_t inFile = 1;
        try {
            link->Exchange(kExchangeKind, request, text, answerFile, inFile);
        } catch (const LinkError &) {
            failure.clear();
            LastLinkError(failure);
            if (failure.empty())
                failure = say("The data centre exchange failed", "L'échange avec le Centre de données a échoué");
            return false;
        }
        if (inFile == 0) {
            answerFile = joinPath(m_systemDir, "trackrsp.txt");
            if (!writeAnswer(answerFile, text)) {
                removeFile(answerFile);
                notes.push_back(say("The answer could not be written: ", "La réponse n'a pu être écrite : ")
                                + trackNo);
                return true;
            }
        }
        const AnswerOutcome outcome = StoreTrackingAnswer(answerFile, RTrim(trackNo), m_hdr, m_det);
        if (!outcome.complete)
            notes.push_back(shortAnswerNote(RTrim(trackNo), outcome));
        removeFile(answerFile);
        return true;
    }

    std::string m_systemDir;
    std::unique_ptr<DataSession> m_own;
    DataTable *m_req = nullptr;
    DataTable *m_hdr = nullptr;
    DataTable *m_det = nullptr;
};

} // namespace

bool EnsureTrackingTables(const std::string &systemDir, std::string &error)
{
    for (const TableLayout &table : kTables) {
        const std::string path = joinPath(systemDir, table.file);
        if (!pathExists(path) && !dbf::Table::create(path, table.fields, error)) {
            error = std::string(table.file) + ": " + error;
            return false;
        }
    }
    return true;
}

std::string TrackingRequest(long sequence, const std::string &trackNo)
{
    std::string request = "0001" + TMsg::countField(kSequenceWidth, static_cast<double>(sequence)) + "T"
                          + TMsg::textField(trackNo, kTrackNoWidth);
    request.resize(kRequestLength, ' ');
    return request;
}

AnswerOutcome StoreTrackingAnswer(const std::string &answerFile, const std::string &requested, DataTable *hdr,
                                  DataTable *det)
{
    AnswerOutcome outcome;
    TMsg answer(answerFile, false, false);
    const std::int64_t size = answer.FileSize();
    outcome.complete = size >= kHeaderLength;
    answer.SetRecord(0);
    const long long code = answer.ReadNumber(kCodeAt, kCodeWidth);
    const long long records = std::max(0LL, answer.ReadNumber(kRecordsAt, kRecordsWidth));
    outcome.announced = static_cast<int>(records);

    long long textLength = 0;
    if (code != 0) {
        textLength = std::max(0LL, answer.ReadNumber(kTextLengthAt, kTextLengthWidth));
        const std::string text = readLongText(answer, kTextAt, textLength, size);
        outcome.complete = outcome.complete && kTextAt + textLength <= size;
        findOrCreate(requested, hdr, det);
        ireplace(hdr, "ERRCODE", static_cast<long>(code));
        replace(hdr, "TRACK_NO", requested);
        replace(hdr, "ERRMESS", text);
        d4flush(hdr);
        outcome.refused = true;
    }

    std::int64_t position = kTextAt + textLength;
    for (long long i = 0; i < records; ++i) {
        if (position + kTrackingRecordLength > size) {
            outcome.complete = false;
            break;
        }
        answer.SetRecord(position);
        const long long extra = std::max(0LL, answer.ReadNumber(kExtraCountAt, kExtraCountWidth));
        const long long scans = std::max(0LL, answer.ReadNumber(kScanCountAt, kScanCountWidth));
        const std::int64_t length = kTrackingRecordLength + extra * kExtraBlockLength + scans * kScanRecordLength;
        if (position + length > size) {
            outcome.complete = false;
            break;
        }
        storeTrackingRecord(answer, position, extra, scans, hdr, det);
        ++outcome.stored;
        position += length;
    }
    return outcome;
}

bool TrackNumbers(std::string &failure)
{
    failure.clear();
    TSystemSettings *settings = TSystemSettings::instance();
    if (!settings) {
        failure = "The settings are not open";
        return false;
    }
    if (!EnsureTrackingTables(settings->systemDir(), failure))
        return false;
    std::vector<std::string> notes;
    {
        Run run(settings->systemDir());
        if (!run.askAll(notes, failure))
            return false;
    }
    for (const std::string &note : notes)
        failure += (failure.empty() ? "" : "\n") + note;
    return notes.empty();
}

} // namespace zep
