// The installation the tracking and printing tests run in: NORVANEX.INI in the system
// directory with its language, the built language table, the SHIPPER and pldsetup tables the
// link reads, the three tracking tables, the process session and settings, a registry file
// of our own.
#pragma once

#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "link/Exchange.h"
#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"
#include "tracking/TrackingRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zep::test {

inline const char *kTrackReqSchema = "TRACK_NO C(40); SHIPMENTID N(10,0); FILEDATE D";

class TrackingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZEP_REGISTRY", dir.file("registry.ini").c_str(), 1);
        setenv("ZEPXMIT_HOME", dir.path().c_str(), 1);
        createTable(dir.file("SHIPPER.DBF"),
                    "SHIPPER_ID C(10); SH_ACCTNO C(12); MAIN L; PLDUSER1 C(20); PLDPASS1 C(20); "
                    "PLDMAILBOX C(24); PLDPWD C(20); PLDREGID C(20)",
                    {{"S1", "A111", "T"}});
        createTable(dir.file("pldsetup.dbf"), "SEQNO N(5)", {{"0"}});
        std::filesystem::copy_file(ZEP_LANGUAGE_TABLE, dir.file("LANGUAGE.DBF"));
        session = OpenData();
        setProcessSession(session.get());
        openSettings("US");
        std::string error;
        ASSERT_TRUE(EnsureTrackingTables(dir.path(), error)) << error;
    }

    void TearDown() override
    {
        CloseLinkSession();
        UseLinkComponents(nullptr, nullptr, nullptr, nullptr);
        TSystemSettings::setInstance(nullptr);
        settings.reset();
        setProcessSession(nullptr);
        unsetenv("ZEP_REGISTRY");
        unsetenv("ZEPXMIT_HOME");
    }

    // NORVANEX.INI with the language (and `more` lines), and the settings over it.
    void openSettings(const std::string &language, const std::string &more = "")
    {
        TSystemSettings::setInstance(nullptr);
        settings.reset();
        writeFile(dir.file("NORVANEX.INI"), "[System Settings]\nLanguage=" + language + "\n" + more);
        settings = std::make_unique<TSystemSettings>(dir.file("NORVANEX.INI"), false, *session);
        TSystemSettings::setInstance(settings.get());
    }

    // TRACKREQ with these numbers, typed in by the user.
    void requests(const std::vector<std::string> &numbers)
    {
        Rows rows;
        for (const std::string &n : numbers)
            rows.push_back({n, "-1"});
        createTable(dir.file("TRACKREQ.DBF"), kTrackReqSchema, rows);
    }

    // The TRACK_NO of every TRACKREQ record not deleted, in record order.
    std::vector<std::string> requested()
    {
        std::vector<std::string> numbers;
        TableGuard t(mOpen(*session, dir.file("TRACKREQ.DBF"), ""));
        for (int rc = d4top(t.get()); rc == r4success; rc = d4skip(t.get(), 1)) {
            if (!d4deleted(t.get()))
                numbers.push_back(fetch(t.get(), "TRACK_NO"));
        }
        return numbers;
    }

    // A field of the number's TRACKHDR record; "(none)" when it has none.
    std::string header(const std::string &trackNo, const char *field)
    {
        TableGuard t(mOpen(*session, dir.file("TRACKHDR.DBF"), "TRACK_NO"));
        return d4seek(t.get(), trackNo) == r4success ? fetch(t.get(), field) : std::string("(none)");
    }

    long headerCount()
    {
        TableGuard t(mOpen(*session, dir.file("TRACKHDR.DBF"), ""));
        return d4recCount(t.get());
    }

    // The given fields of the number's TRACKDET records not deleted, in index order, each
    // record as its values joined by "|".
    std::vector<std::string> scans(const std::string &trackNo,
                                   const std::vector<const char *> &fields = {"STATUS", "MESSAGE"})
    {
        std::vector<std::string> rows;
        TableGuard t(mOpen(*session, dir.file("TRACKDET.DBF"), "TRACK_NO"));
        for (int rc = d4seek(t.get(), trackNo); rc == r4success; rc = d4seekNext(t.get(), trackNo)) {
            if (d4deleted(t.get()))
                continue;
            std::string row;
            for (const char *f : fields)
                row += (row.empty() ? "" : "|") + fetch(t.get(), f);
            rows.push_back(row);
        }
        return rows;
    }

    TempDir dir;
    std::unique_ptr<DataSession> session;
    std::unique_ptr<TSystemSettings> settings;
};

} // namespace zep::test
