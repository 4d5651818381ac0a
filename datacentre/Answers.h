// The fixed-width texts the data centre reads and builds: the 74-byte message header of
// config messages and of the mailbox answers to them, the tracking answer (exchange kind 18)
// and the pickup answer (exchange kind 26). Texts are bytes; text fields are cut to their
// width and blank-filled on the right, numbers zero-filled on the left.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zep::dc {

constexpr std::size_t kMessageHeaderLength = 74;

struct MessageHeader {
    std::string name;     // trailing blanks removed
    std::string date;     // yyyymmdd
    std::string sequence; // 15 digits
    std::string mailbox;  // trailing blanks removed
    long long bodyLength = 0;
};

// Reads the header of a message file and checks it against the file's length; false with
// the reason when it is malformed.
bool parseMessageHeader(std::string_view file, MessageHeader &header, std::string &error);
std::string buildMessageHeader(const MessageHeader &header);

// The type "52" answer to an add-shipper request: the header named "AddShipper" on a line of
// its own and the book-number lines, or for a refusal the header named "ERROR" and an
// ERRORTEXT line.
std::string buildAddShipperAnswer(std::string_view sequence, std::string_view mailbox, std::string_view date,
                                  long long book1, long long book2);
std::string buildAddShipperRefusal(std::string_view sequence, std::string_view mailbox, std::string_view date,
                                   std::string_view reason);

// Tracking answer. Dates are CCYYMMDD and times hhmmss, already formatted.
struct TrackingScan {
    bool delivery = false;
    std::string status;
    std::string message;
    std::string description;
    std::string city;
    std::string province;
    std::string country;
    std::string date;
    std::string time;
};

struct TrackingRecord {
    std::string tracking;
    std::string reference;
    std::string serviceLevel;
    bool delivered = false;
    std::string address1;
    std::string address2;
    std::string address3;
    std::string city;
    std::string province;
    std::string postal;
    std::string country;
    std::string deliveryDate; // blank unless delivered
    std::string deliveryTime;
    std::string recipient;
    std::string location;
    int extraBlocks = 0;      // 30-character blocks after the record, 0 to 9
    std::string originDate;
    std::vector<TrackingScan> scans;
};

constexpr std::size_t kTrackingRequestLength = 87;
constexpr std::size_t kTrackingHeaderLength = 32;
constexpr std::size_t kTrackingRecordLength = 338;
constexpr std::size_t kTrackingExtraBlockLength = 30;
constexpr std::size_t kTrackingScanLength = 215;

// `sequence` is the request's 10-digit message sequence number, echoed at offset 8.
std::string buildTrackingAnswer(std::string_view sequence, const TrackingRecord &record);
// No record: the error code and text.
std::string buildTrackingError(std::string_view sequence, int code, std::string_view text);

constexpr std::size_t kPickupMessageLength = 539;
constexpr std::size_t kPickupTextMax = 255;

std::string buildPickupAnswer(int code, std::string_view account, std::string_view text);

} // namespace zep::dc
