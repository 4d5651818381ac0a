// Fault injection: the next calls of an operation answer an error code of the operator's
// choosing, answer nothing (a time-out for the client), or lose the connection.
#pragma once

#include "datacentre/Wire.h"

#include <deque>
#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zep::dc {

struct Fault {
    enum class Kind { Code, Timeout, Drop };

    static constexpr int kDefaultDelaySeconds = 300;

    Kind kind = Kind::Code;
    int code = 0;     // Kind::Code
    int count = 1;    // how many calls it still applies to
    std::string text; // the error text; a default names the fault
    int delaySeconds = kDefaultDelaySeconds; // Kind::Timeout: how long the request stays unanswered
};

class FaultPlan {
public:
    // Faults of one operation apply in the order they were added.
    void add(Operation op, Fault fault);
    // The fault the next call of `op` is to suffer, used up by one.
    std::optional<Fault> take(Operation op);
    std::vector<std::pair<Operation, Fault>> pending() const;

private:
    std::map<Operation, std::deque<Fault>> m_faults;
};

// "CODE": a protocol error code (1 to 99999), "timeout" or "drop"; false with the reason.
bool parseFaultCode(std::string_view text, Fault &fault, std::string &error);
// "OP=CODE[:COUNT]", the form of the --fail option.
bool parseFaultOption(std::string_view option, Operation &op, Fault &fault, std::string &error);
// The answer a fault gives to a call of `op`.
Answer faultAnswer(Operation op, const Fault &fault);

} // namespace zep::dc
