// The reference data centre without its HTTP layer: every operation of the link protocol
// (docs/link-protocol.md) and the admin commands (docs/datacentre.md), over a Store.
#pragma once

#include "datacentre/Answers.h"
#include "datacentre/Faults.h"
#include "datacentre/Store.h"
#include "datacentre/Wire.h"

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace zep::dc {

struct DataCentreOptions {
    std::string storeDir;
    // Seconds after its reception at which a package counts as delivered; < 0: only the
    // admin command delivers.
    long long deliverAfterSeconds = -1;
    // Every exchange answer carries "X-Zep-Answer-As: file" (the admin switch does the same).
    bool answerAsFile = false;
    // Seconds since the epoch; the system clock when empty.
    std::function<long long()> clock;
};

// Dates and times of answers and tracking scans, in local time.
std::string formatDate(long long secondsSinceEpoch); // CCYYMMDD
std::string formatTime(long long secondsSinceEpoch); // hhmmss

class DataCentre {
public:
    using Params = std::map<std::string, std::string>;

    struct AdminCommand {
        std::string_view name;
        bool read; // answered to GET; the others to POST
        Answer (DataCentre::*handler)(const Params &params, std::string_view body);
    };
    static std::span<const AdminCommand> adminCommands();

    explicit DataCentre(DataCentreOptions options);

    // Opens the store; false with the reason.
    bool open(std::string &error);

    Answer handle(Operation op, const Request &request);
    // An admin command by name with its query parameters and body.
    Answer admin(std::string_view command, const Params &params, std::string_view body);

    void addFault(Operation op, Fault fault);

private:
    long long now() const;
    std::optional<Answer> checkAccount(Operation op, const Request &request) const;
    // The installation the request's mailbox identity names, or the refusal in `refusal`.
    const Installation *checkMailbox(const Request &request, Answer &refusal) const;

    Answer dispatch(Operation op, const Request &request);
    Answer commission(const Request &request);
    Answer accessAccount(const Installation &installation);
    Answer sendFile(const Installation &installation, const Request &request);
    Answer sendMessage(const Installation &installation, const Request &request);
    Answer addShipper(const Installation &installation, const MessageHeader &header, std::string_view body);
    Answer mailList(const Installation &installation);
    Answer mailReceive(const Installation &installation, const Request &request);
    Answer mailAcknowledge(const Installation &installation, const Request &request);
    Answer exchange(const Request &request);
    Answer tracking(std::string_view message);
    Answer pickup(std::string_view message);
    TrackingRecord trackingRecord(const Package &package) const;
    std::optional<long long> deliveryTime(const Package &package) const;

    Answer adminFail(const Params &params, std::string_view body);
    Answer adminQueue(const Params &params, std::string_view body);
    Answer adminDeliver(const Params &params, std::string_view body);
    Answer adminRefuseShipper(const Params &params, std::string_view body);
    Answer adminAnswerAsFile(const Params &params, std::string_view body);
    Answer adminExtraBlocks(const Params &params, std::string_view body);
    Answer adminState(const Params &params, std::string_view body);

    DataCentreOptions m_options;
    Store m_store;
    FaultPlan m_faults;
};

} // namespace zep::dc
