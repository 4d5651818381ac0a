// Commissioning: registers the installation and its shipper with the data centre and stores
// what it assigns (book numbers, commissioned flag, access account, mailbox credentials) in
// the SHIPPER table.
#pragma once

#include <string>

namespace zep {

class DataTable;

// Commissions the main SHIPPER record (standard host) or every NACB record (alternate host,
// stopping at the first failure). 0 when every chosen record was commissioned; 1 when the
// link refused a commissioning send; -1 (with `message`) when there was nothing to
// commission or the request could not be written.
int CommissionAll(std::string &message);
int CommissionAll();

// Commissions the current record of the open SHIPPER table: builds the request files in the
// system directory, sends them, stores the answer. 0 on success, 1 when the link refused
// the send, -1 when the request file could not be written.
int CommissionShipper(DataTable *shipper);

// Reads the book numbers of a commissioning or mailbox answer into the current record:
// "BOOK1=<n>" sets BOOK1, PAGE 0 and COMMD; "BOOK2=<n>" sets BOOK2. The file is deleted.
void ReadBookNumbers(DataTable *shipper, const std::string &responseFile);

// The commissioning request for the current record, as written to the request file.
std::string CommissionRequest(DataTable *shipper, int workstation);

} // namespace zep
