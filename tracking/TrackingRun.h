// The tracking run: asks the data centre (link exchange kind 18) for the status of every
// tracking number in TRACKREQ, one request per number, and stores each answer in TRACKHDR
// (one record per number: delivery summary or error) and TRACKDET (one record per scan).
// The three tables live in the system directory; the request and answer layouts are in
// docs/tracking.md.
#pragma once

#include <string>

namespace zep {

class DataSession;
class DataTable;

// Creates those of TRACKREQ, TRACKHDR and TRACKDET that are missing in `systemDir`, with
// the layouts of docs/tracking.md; false (with the reason in `error`) when one cannot be
// made.
bool EnsureTrackingTables(const std::string &systemDir, std::string &error);

// The request message for one number (87 characters).
std::string TrackingRequest(long sequence, const std::string &trackNo);

// What storing one answer did.
struct AnswerOutcome {
    int announced = 0;     // tracking records the header announced
    int stored = 0;        // complete tracking records stored
    bool refused = false;  // the answer carried an error code, stored for the number asked
    bool complete = true;  // false: the answer ended before what it announced
};

// Reads the answer in `answerFile` to the request for `requested` and stores it: the error
// record of a refusal, then each complete tracking record with its scans (TRACKHDR and
// TRACKDET open with tag TRACK_NO). A tracking record cut short, and every one after it, is
// not stored, so that an earlier good answer stays as it was.
AnswerOutcome StoreTrackingAnswer(const std::string &answerFile, const std::string &requested, DataTable *hdr,
                                  DataTable *det);

// The tracking run over the settings' system directory. True when every number in TRACKREQ
// was handled; false when a request failed in the link (`failure` gets the link's error
// text; numbers answered before keep their results) or when an answer was cut short or
// could not be kept (`failure` names each such number).
bool TrackNumbers(std::string &failure);

} // namespace zep
