// The installation the pickup tests run in: NORVANEX.INI with a shipper in the system
// directory, the data and rating directories beside it, the process session and settings,
// a registry file of our own.
#pragma once

#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace zep::test {

// The pickup table of the system directory; records are made with these fields in order.
inline const char *kPickupSchema = "MANINUM C(10); FILEDATE D; READYDATE D; ORDERNO C(40); CANCELLED L; "
                                   "LOCALTIME C(6); TOTPKG N(4,0); TOTENV N(4,0)";

class PickupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZEP_REGISTRY", dir.file("registry.ini").c_str(), 1);
        session = OpenData();
        setProcessSession(session.get());
        openSettings(kIni);
    }

    void TearDown() override
    {
        TSystemSettings::setInstance(nullptr);
        settings.reset();
        setProcessSession(nullptr);
        unsetenv("ZEP_REGISTRY");
    }

    // Writes NORVANEX.INI (`ini` with the directories) and opens the settings with the
    // shipper information.
    void openSettings(const std::string &ini)
    {
        TSystemSettings::setInstance(nullptr);
        settings.reset();
        writeFile(dir.file("NORVANEX.INI"), ini + "[System Directories]\nData=" + dataDir() + "\nRating="
                                                + dir.file("rating") + "\n");
        settings = std::make_unique<TSystemSettings>(dir.file("NORVANEX.INI"), true, *session);
        TSystemSettings::setInstance(settings.get());
    }

    std::string dataDir() const { return dir.file("data"); }

    // The pickup table with `rows` (kPickupSchema).
    void pickups(const Rows &rows) { createTable(dir.file("pickup.dbf"), kPickupSchema, rows); }

    // A field of record `recno` of the pickup table.
    std::string pickupField(long recno, const char *name)
    {
        DataTable *t = mOpen(*session, dir.file("pickup"), "");
        d4go(t, recno);
        const std::string value = fetch(t, name);
        d4close(t);
        return value;
    }

    static constexpr const char *kIni = "[System Settings]\nLanguage=US\nPickupLocation=FD\nReadyTime=09:30:00\n"
                                        "ClosingTime=17:00\n"
                                        "[Shipper Information]\nZEPAccount=A123456789XYZ\nCompanyName=A&B Ltd.\n"
                                        "ContactName=Pat Doe\nTelephone=(613) 555-0100\nCity=Ottawa\nProvince=ON\n"
                                        "PostalCode=K1A 0B1\nCountry=CA\nStreetNumber=12*A\n"
                                        "StreetDirectionPrefix=N\nStreetName=Rue*Saint-Jean-Baptiste-de-la-Salle\n"
                                        "StreetType=ST\nStreetDirectionSuffix=E\nAddressUnit=4*B\nAddressFloor=3\n"
                                        "AddressLine3=Building 7\n";

    TempDir dir;
    std::unique_ptr<DataSession> session;
    std::unique_ptr<TSystemSettings> settings;
};

// Today as the tables store dates, and `days` away from it.
inline std::string dayFromToday(int days)
{
    const std::string today = date4today();
    const std::chrono::year_month_day ymd{std::chrono::year(std::stoi(today.substr(0, 4))),
                                          std::chrono::month(static_cast<unsigned>(std::stoi(today.substr(4, 2)))),
                                          std::chrono::day(static_cast<unsigned>(std::stoi(today.substr(6, 2))))};
    const std::chrono::year_month_day other{std::chrono::sys_days(ymd) + std::chrono::days(days)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(other.year()),
                  static_cast<unsigned>(other.month()), static_cast<unsigned>(other.day()));
    return buf;
}

} // namespace zep::test
