/*
 * Builds the fixed-width byte texts the data centre sends, and parses the message header it
 * receives: the 74-byte message header, the mailbox answers to an AddShipper message, the tracking
 * answer and tracking error, and the pickup answer. Every field goes through layout or digits,
 * which pass text to TMsg::textField and numbers to TMsg::countField with an explicit width.
 * parseMessageHeader reads the same offsets that buildMessageHeader writes and also checks the
 * announced body length against the real size.
 */
#include "datacentre/Answers.h"

#include "datacentre/Text.h"
#include "msgfile/TMsg.h"

#include <algorithm>

namespace zep::dc {
namespace {

// One field of a fixed-width layout, in layout order.
struct Field {
    std::string_view text;
    int width;
};

// Concatenates the fields in order, so the result is exactly as long as the sum of the widths.
std::string layout(std::initializer_list<Field> fields)
{
    std::string out;
    for (const Field &f : fields)
        out += TMsg::textField(f.text, f.width);
    return out;
}

// Zero-filled on the left to width.
std::string digits(long long value, int width)
{
    return TMsg::countField(width, static_cast<double>(value));
}

// Message header: offset, width.
constexpr std::size_t kNameOffset = 4, kNameWidth = 15;
// Each offset is the previous one plus its width: "0000" fills 0 to 3, the name 4 + 15 = 19, the
// date 19 + 8 = 27, the sequence 27 + 15 = 42, the mailbox 42 + 24 = 66, and the length 66 + 8 =
// 74, which is kMessageHeaderLength.
constexpr std::size_t kDateOffset = 19, kDateWidth = 8;
constexpr std::size_t kSequenceOffset = 27, kSequenceWidth = 15;
constexpr std::size_t kMailboxOffset = 42, kMailboxWidth = 24;
constexpr std::size_t kLengthOffset = 66, kLengthWidth = 8;

// The header ends its own line: the program reads an answer line by line from the start and
// looks for lines that begin with "BOOK" or "ERRORTEXT". The body length counts that CR LF.
std::string answerMessage(std::string_view name, std::string_view sequence, std::string_view mailbox,
                          std::string_view date, const std::string &bodyLines)
{
    // The CR LF that ends the header line is counted in the body length, which keeps
    // parseMessageHeader's check (file size minus 74) true. Example:
    // "BOOK1=1000\r\nBOOK2=1001\r\n" is 24 bytes, so the body length is 26.
    const std::string body = "\r\n" + bodyLines;
    MessageHeader header{std::string(name), std::string(date), std::string(sequence), std::string(mailbox),
                         static_cast<long long>(body.size())};
    return buildMessageHeader(header) + body;
}

std::string scanRecord(const TrackingScan &scan)
{
    // A delivery scan has "D" in its first 4-byte field; any other scan leaves it blank. The
    // widths add up to 4+4+35+120+30+5+3+8+6 = 215, kTrackingScanLength.
    return layout({{scan.delivery ? "D" : "", 4},
                   {scan.status, 4},
                   {scan.message, 35},
                   {scan.description, 120},
                   {scan.city, 30},
                   {scan.province, 5},
                   {scan.country, 3},
                   {scan.date, 8},
                   {scan.time, 6}});
}

std::string trackingHeader(std::string_view sequence, int code, long long records, std::string_view text)
{
    // The fields are 4 + 4 + 10 + 6 + 8 = 32 bytes, kTrackingHeaderLength, with the sequence at
    // offset 8; the text follows with its length in the last field.
    return layout({{"0001", 4}}) + digits(code, 4) + layout({{sequence, 10}}) + digits(records, 6) +
           digits(static_cast<long long>(text.size()), 8) + std::string(text);
}

} // namespace

bool parseMessageHeader(std::string_view file, MessageHeader &header, std::string &error)
{
    // Checked first, so that the fixed-offset substr calls below stay inside the file.
    if (file.size() < kMessageHeaderLength) {
        error = "the message is " + std::to_string(file.size()) + " bytes, shorter than its 74-byte header";
        return false;
    }
    if (file.substr(0, 4) != "0000") {
        error = "the message header must begin with \"0000\"";
        return false;
    }
    const std::string_view date = file.substr(kDateOffset, kDateWidth);
    const std::string_view sequence = file.substr(kSequenceOffset, kSequenceWidth);
    const std::string_view length = file.substr(kLengthOffset, kLengthWidth);
    // Only the numeric fields are checked, so parseNumber sees nothing but digits; name and
    // mailbox are free text.
    if (!allDigits(date) || !allDigits(sequence) || !allDigits(length)) {
        error = "the message header's date (offset 19), sequence number (offset 27) and body length "
                "(offset 66) must be digits";
        return false;
    }
    header.name = trimRight(file.substr(kNameOffset, kNameWidth));
    header.date = std::string(date);
    header.sequence = std::string(sequence);
    header.mailbox = trimRight(file.substr(kMailboxOffset, kMailboxWidth));
    header.bodyLength = TMsg::parseNumber(length);
    // The subtraction cannot go below zero, because the size is at least 74 after the first check.
    const auto actual = static_cast<long long>(file.size() - kMessageHeaderLength);
    if (header.bodyLength != actual) {
        error = "the message header gives a body of " + std::to_string(header.bodyLength) + " bytes, the body has " +
                std::to_string(actual);
        return false;
    }
    return true;
}

std::string buildMessageHeader(const MessageHeader &header)
{
    // The sequence is parsed again and zero-filled to 15 digits, so "42" is written as
    // 000000000000042.
    return layout({{"0000", 4}, {header.name, kNameWidth}, {header.date, kDateWidth}}) +
           digits(TMsg::parseNumber(header.sequence), kSequenceWidth) +
           layout({{header.mailbox, kMailboxWidth}}) + digits(header.bodyLength, kLengthWidth);
}

std::string buildAddShipperAnswer(std::string_view sequence, std::string_view mailbox, std::string_view date,
                                  long long book1, long long book2)
{
    const std::string body = "BOOK1=" + std::to_string(book1) + "\r\nBOOK2=" + std::to_string(book2) + "\r\n";
    return answerMessage("AddShipper", sequence, mailbox, date, body);
}

std::string buildAddShipperRefusal(std::string_view sequence, std::string_view mailbox, std::string_view date,
                                   std::string_view reason)
{
    return answerMessage("ERROR", sequence, mailbox, date, "ERRORTEXT=" + std::string(reason) + "\r\n");
}

std::string buildTrackingAnswer(std::string_view sequence, const TrackingRecord &r)
{
    // Clamped because the block count is written as a single digit below. Example: 12 becomes 9
    // and -1 becomes 0.
    const int blocks = std::clamp(r.extraBlocks, 0, 9);
    // Code 0, one record and no text: this header alone is 32 bytes.
    std::string out = trackingHeader(sequence, 0, 1, {});
    out += layout({{r.tracking, 40},
                   {r.reference, 22},
                   {r.serviceLevel, 23},
                   {r.delivered ? "D" : "", 4},
                   {r.address1, 35},
                   {r.address2, 35},
                   {r.address3, 35},
                   {r.city, 30},
                   {r.province, 5},
                   {r.postal, 9},
                   {r.country, 3},
                   {r.deliveryDate, 8},
                   {r.deliveryTime, 6},
                   {r.recipient, 35},
                   {r.location, 35}});
    // The fields above take 325 bytes; the one-digit block count, the 4-digit scan count and the
    // 8-byte origin date add 13, making the 338-byte kTrackingRecordLength.
    out += digits(blocks, 1) + digits(static_cast<long long>(r.scans.size()), 4) + layout({{r.originDate, 8}});
    // Each extra block is its label blank-filled to 30 bytes, and all blocks come before the
    // scans. The answer is therefore 32 + 338 + 30 × blocks + 215 × scans bytes.
    for (int i = 1; i <= blocks; ++i)
        out += layout({{"EXTRA BLOCK " + std::to_string(i), static_cast<int>(kTrackingExtraBlockLength)}});
    for (const TrackingScan &scan : r.scans)
        out += scanRecord(scan);
    return out;
}

std::string buildTrackingError(std::string_view sequence, int code, std::string_view text)
{
    return trackingHeader(sequence, code, 0, text);
}

std::string buildPickupAnswer(int code, std::string_view account, std::string_view text)
{
    // The text is cut to 255 bytes before its length is written, so the length field matches the
    // text. Before the text come 4 + 4 + 10 + 2 + 8 = 28 bytes.
    const std::string_view cut = text.substr(0, kPickupTextMax);
    return layout({{"0000", 4}}) + digits(code, 4) + layout({{account, 10}, {"", 2}}) +
           digits(static_cast<long long>(cut.size()), 8) + std::string(cut);
}

} // namespace zep::dc
