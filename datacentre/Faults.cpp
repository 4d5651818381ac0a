/*
 * Keeps a queue of injected faults for each operation and turns the --fail option text into such
 * faults. add queues a fault under its operation, take hands the front fault to the next call of
 * that operation and counts it down until it is used up, and faultAnswer turns the taken fault
 * into the answer that call receives. pending lists what is still queued.
 */
#include "datacentre/Faults.h"

#include "datacentre/Text.h"

namespace zep::dc {

void FaultPlan::add(Operation op, Fault fault)
{
    // A fault with a count of zero or less is discarded, so each queued fault applies to at least
    // one call.
    if (fault.count > 0)
        m_faults[op].push_back(std::move(fault));
}

std::optional<Fault> FaultPlan::take(Operation op)
{
    const auto it = m_faults.find(op);
    if (it == m_faults.end() || it->second.empty())
        return std::nullopt;
    Fault &front = it->second.front();
    // Copied before the countdown, so the caller sees the count as it stood. For example, count 2
    // returns 2 and leaves 1 queued; the next take returns 1 and pops it.
    Fault used = front;
    if (--front.count == 0)
        it->second.pop_front();
    return used;
}

std::vector<std::pair<Operation, Fault>> FaultPlan::pending() const
{
    std::vector<std::pair<Operation, Fault>> list;
    // Grouped in the map's operation order, then in the order added within each operation.
    for (const auto &[op, faults] : m_faults) {
        for (const Fault &f : faults)
            list.emplace_back(op, f);
    }
    return list;
}

bool parseFaultCode(std::string_view text, Fault &fault, std::string &error)
{
    if (text == "timeout") {
        fault.kind = Fault::Kind::Timeout;
    } else if (text == "drop") {
        fault.kind = Fault::Kind::Drop;
    } else if (long long code = 0; parseInteger(text, 1, 99999, code)) {
        fault.kind = Fault::Kind::Code;
        fault.code = static_cast<int>(code);
    } else {
        error = "the fault code must be a number from 1 to 99999, \"timeout\" or \"drop\": \"" + std::string(text) +
                "\"";
        return false;
    }
    return true;
}

bool parseFaultOption(std::string_view option, Operation &op, Fault &fault, std::string &error)
{
    const std::size_t equals = option.find('=');
    if (equals == std::string_view::npos) {
        error = "--fail needs OP=CODE[:COUNT]: \"" + std::string(option) + "\"";
        return false;
    }
    const auto parsedOp = operationFromName(option.substr(0, equals));
    if (!parsedOp) {
        error = "--fail: unknown operation \"" + std::string(option.substr(0, equals)) + "\"";
        return false;
    }
    std::string_view rest = option.substr(equals + 1);
    const std::size_t colon = rest.find(':');
    // Without a colon, fault.count keeps the value the caller passed in, 1 for a default Fault.
    if (colon != std::string_view::npos) {
        long long count = 0;
        if (!parseInteger(rest.substr(colon + 1), 1, 1000000, count)) {
            error = "--fail: the count must be a number from 1 to 1000000: \"" + std::string(option) + "\"";
            return false;
        }
        fault.count = static_cast<int>(count);
        rest = rest.substr(0, colon);
    }
    if (!parseFaultCode(rest, fault, error))
        return false;
    // op is written only on success, but fault may already be partly filled when parsing fails.
    op = *parsedOp;
    return true;
}

Answer faultAnswer(Operation op, const Fault &fault)
{
    Answer answer;
    switch (fault.kind) {
    case Fault::Kind::Timeout:
        answer.kind = Answer::Kind::Timeout;
        answer.delaySeconds = fault.delaySeconds;
        return answer;
    case Fault::Kind::Drop:
        answer.kind = Answer::Kind::Drop;
        return answer;
    case Fault::Kind::Code:
        break;
    }
    // Only Code faults reach this point; an empty text gets a default that names the code and
    // operation.
    const std::string text = fault.text.empty() ? "Injected fault " + std::to_string(fault.code) + " for " +
                                                      std::string(operationName(op))
                                                : fault.text;
    return Answer::error(fault.code, text);
}

} // namespace zep::dc
