/*
 * Builds a test installation: the host's INI text, a SHIPPER table with the given rows, a pldsetup
 * table, and a registry file that points the link at a data centre and its own spool directory.
 * Single shipper fields are then read and written through the data layer. The file also formats
 * queued answers for a mailbox and makes a URL that nothing listens on.
 */
#include "tests/app/Installation.h"

#include "data/TableAccess.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstdio>

namespace zep::test {
namespace {

// The fields the requests use, then the host's other fields that the shipper information
// reads (a missing one is reported on standard error at every start).
const char *kShipperSchema =
    "SHIPPER_ID C(10); SH_ACCTNO C(14); SH_NAME C(35); SH_CONTACT C(35); SH_PHONE C(15); SH_ADDR1 C(35); "
    "SH_CITY C(30); SH_PROV C(5); SH_POSTAL C(10); MAIN L; NACB L; COMMD L; BOOK1 N(10); BOOK2 N(10); PAGE N(3); "
    "SEQNO N(5); ERR_MESS C(80); PLDUSER1 C(20); PLDPASS1 C(20); PLDMAILBOX C(24); PLDPWD C(20); PLDREGID C(20); "
    "SH_ADDR2 C(35); SH_ADDR3 C(35); SH_FAX C(15); SH_TAXID C(20); TRACK_NUM N(7); "
    "CSE_NAME C(35); CSE_ADDR1 C(35); CSE_ADDR2 C(35); CSE_ADDR3 C(35); CSE_POSTAL C(10); CSE_CITY C(30); "
    "CSE_PROV C(5); CSE_CTRY C(2); CODSAME L; CODNAME C(35); CODCONTACT C(35); CODADDRESS C(35); CODPOSTAL C(10); "
    "CODCITY C(30); CODPROV C(5); CODPHONE C(15); USCOD_SAME L; USCOD_NAME C(35); USCOD_CONT C(35); "
    "USCOD_ADDR C(35); USCOD_POST C(10); USCOD_CITY C(30); USCOD_PROV C(5); USCOD_PHON C(15); USE_CSE L; USE_CC L; "
    "USE_US_DIR L; CSE_GRP_BY N(2); CSE_BROKER C(35); IDG_IATA L";

} // namespace

std::vector<std::string> shipperRow(const std::string &id, const std::string &account, const char *main,
                                    const char *nacb, const char *commd)
{
    // Fills the first 15 schema fields in order, up to PAGE: BOOK1 and BOOK2 are 0 and PAGE is 5.
    return {id, account, account + " Ltd", "Pat Doe", "6135550100", "1 Main St", "Ottawa", "ON", "K1A0B1",
            main, nacb, commd, "0", "0", "5"};
}

Installation::Installation(const std::string &url, const Rows &shippers, const std::string &ini)
{
    writeFile(file("NORVANEX.INI"), ini);
    createTable(file("SHIPPER.DBF"), kShipperSchema, shippers);
    createTable(file("pldsetup.dbf"), "SEQNO N(5)", {{"0"}});
    writeFile(registryFile(), "[ZEPlinkHTTP]\r\nURL=" + url + "\r\nSpoolDir=" + file("spool")
                                  + "\r\nConnectTimeout=5\r\nTransferTimeout=10\r\n");
}

std::string Installation::shipperField(long recno, const char *field) const
{
    auto session = OpenData();
    DataTable *t = mOpen(*session, file("SHIPPER"), "");
    // Returns a marker text instead of failing, so the caller's comparison shows what went wrong.
    if (!t)
        return "(SHIPPER cannot be opened)";
    d4go(t, recno);
    const std::string value = fetch(t, field);
    d4close(t);
    return value;
}

void Installation::setShipperField(long recno, const char *field, const std::string &value) const
{
    auto session = OpenData();
    DataTable *t = mOpen(*session, file("SHIPPER"), "");
    d4go(t, recno);
    EXPECT_EQ(replace(t, field, value), r4success) << field;
    d4close(t);
}

std::string addShipperAnswer(const std::string &mailbox, long sequence, const std::string &lines)
{
    const std::string body = "\r\n" + lines;
    char header[128];
    // For sequence 42 the header is "0000", "AddShipper" padded to 15, 20250314,
    // "000000000000042", the mailbox padded or cut to 24, then the body's length in 8 digits. That
    // is 74 characters, which fits in the 128-byte buffer.
    std::snprintf(header, sizeof header, "0000%-15s20250314%015ld%-24.24s%08zu", "AddShipper", sequence,
                  mailbox.c_str(), body.size());
    return header + body;
}

std::string closedPortUrl()
{
    // Listens on a free port and closes it again, so the returned URL names a port that is most
    // likely unused. If listening fails, port 1 is used.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return "http://127.0.0.1:1";
    const int port = server.serverPort();
    server.close();
    return "http://127.0.0.1:" + std::to_string(port);
}

} // namespace zep::test
