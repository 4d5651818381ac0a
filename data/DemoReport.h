// What the demo tool reads back from an installation: the tracking requests made from the
// uploaded manifests, the tracking outcome, and a summary a person can read.
#pragma once

#include <string>

namespace zep::demo {

// Adds to TRACKREQ (system directory; made when missing) the packages of the manifests that
// pldstat marks sent, with their shipment id and file date: void shipments and numbers
// already listed are left out, and at most `limit` numbers are added (a negative limit: no
// limit). Gives the number added, or -1 with the reason.
long AddTrackingRequests(const std::string &dir, long limit, std::string &error);

struct TrackingCounts {
    long requested = 0; // distinct numbers in TRACKREQ
    long answered = 0;  // with a TRACKHDR record without an error code
    long refused = 0;   // with a TRACKHDR record with one (unknown to the data centre)
    long delivered = 0;
};
TrackingCounts CountTracking(const std::string &dir);

// The installation's state: the shipper records with their book numbers and mailboxes, the
// data centre it points at, the pldstat rows, the PLD files written and the tracking counts.
// UTF-8.
std::string Summary(const std::string &dir);

} // namespace zep::demo
