// The config message ("Set") and the add-shipper requests: message files that start with
// the 74-byte message header, sent to the data centre as "PC_CONFIG_MSG" of class
// "ZEP_CONFIG".
#pragma once

#include <string>

namespace zep {

// The 74-byte message header: "0000", the name (15), today (8), the sequence number (15),
// the mailbox id (24), the body length (8).
std::string MessageHeader(const std::string &name, const std::string &date, long sequence,
                          const std::string &mailbox, size_t bodyLength);

// Writes "\config.msg" and sends it; true when it was sent.
bool SendConfigMessage();

// Sends an add-shipper request for every SHIPPER record that is neither commissioned nor a
// NACB account; stops at the first that cannot be sent (false). Sent records wait for their
// book numbers (COMMD true, BOOK1 0, ERR_MESS "Waiting for book numbers").
bool SendAddShipperRequests();

} // namespace zep
