// The pickup change request: tells the data centre to cancel a pickup recorded in the pickup
// table. The 539-byte pickup message goes through the link (exchange kind 26); the answer's
// result code decides whether the record is marked cancelled. The layout of the message and
// of the answer is in docs/pickup.md.
#pragma once

#include <string>

namespace zep {

class DataTable;

// Results of our own; anything else is the data centre's result code (0 accepted, 18, or a
// refusing code).
constexpr int kPickupNoShipmentTable = -1; // the day's shipment table is missing
constexpr int kPickupLinkFailed = -1;      // the link could not exchange the message
constexpr int kPickupNoPackageTable = -2;  // the day's package table is missing
constexpr int kPickupShortAnswer = -3;     // the answer cannot hold a result code
constexpr int kPickupNotSent = -4;         // no message could be made (files, settings, mode)
// The data centre's code for a cancellation it already has: the record is marked cancelled
// too, but the caller reports a failure.
constexpr int kPickupAlreadyCancelled = 18;

// The data centre's answer to a pickup message, as read from the file that holds it.
struct PickupAnswer {
    bool hasCode = false; // false: the answer is too short for its result code, or the code is not a number
    int code = 0;
    std::string text; // the error text (at most 255 characters); read only for a refusing code
};
PickupAnswer ReadPickupAnswer(const std::string &path);

// Sends the pickup message for the current record of the open pickup table and reads the
// answer. Only cancellations are sent (`cancel` false gives kPickupNotSent): new pickups are
// requested over the carrier's web page (requests/PostMesg.h). A cancellation takes
// everything from the record and the settings, so the manifest number, date and time of the
// request are not part of its message. On result 0 or 18 CANCELLED is set on the record;
// otherwise the record is unchanged. `message` receives the data centre's error text, the
// link's error text or one of our messages (empty when the cancellation was accepted).
int RequestPickupChange(const std::string &manifestNumber, bool cancel, DataTable *pickup, const std::string &date,
                        const std::string &time, std::string &message);

} // namespace zep
