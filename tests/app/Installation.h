// An installation of the program in a fresh directory, as a host leaves it: NORVANEX.INI,
// the SHIPPER and pldsetup tables, and a registry file that points the link at a data
// centre; with its own runtime directory, so that the single-instance locks of programs
// run by parallel tests do not meet.
#pragma once

#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

#include <string>

namespace zep::test {

// A SHIPPER row in the table's field order, up to PAGE: the shipper's id and account, MAIN,
// NACB and COMMD as "T"/"F", book numbers 0 and PAGE 5.
std::vector<std::string> shipperRow(const std::string &id, const std::string &account, const char *main,
                                    const char *nacb = "F", const char *commd = "F");

class Installation {
public:
    static constexpr const char *kIni = "[System Settings]\r\nLanguage=US\r\n";

    // `url`: the data centre's address in the registry file; `ini`: the text of NORVANEX.INI.
    Installation(const std::string &url, const Rows &shippers, const std::string &ini = kIni);

    const std::string &home() const { return m_home.path(); }
    const std::string &runtimeDir() const { return m_runtime.path(); }
    std::string file(std::string_view name) const { return m_home.file(name); }
    std::string registryFile() const { return m_home.file("registry.ini"); }
    // A field of record `recno` of SHIPPER as our engine reads it.
    std::string shipperField(long recno, const char *field) const;
    void setShipperField(long recno, const char *field, const std::string &value) const;

private:
    TempDir m_home;
    TempDir m_runtime;
};

// A type "52" answer as the data centre queues it in `mailbox`: the 74-byte header naming
// request `sequence`, a line end, then `lines`.
std::string addShipperAnswer(const std::string &mailbox, long sequence, const std::string &lines);

// A URL of 127.0.0.1 on a port that nothing listens on.
std::string closedPortUrl();

} // namespace zep::test
