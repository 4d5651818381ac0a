// The settings store over real INI files: what a start writes, how values read and cache,
// the directories, the declared keys and the system description.
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zep {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Each test closes its settings object at the end of a nested block before it inspects the INI
// files, so the checks see everything the settings wrote.
class Settings : public ::testing::Test {
protected:
    std::unique_ptr<TSystemSettings> open()
    {
        return std::make_unique<TSystemSettings>(dir.file("NORVANEX.INI"), true, *session);
    }

    TempDir dir;
    std::unique_ptr<DataSession> session = OpenData();
};

TEST_F(Settings, AFreshDirectoryGetsOnlyTheForcedKeys)
{
    {
        auto s = open();
        // The system directory is the INI's directory without a trailing slash, while the data,
        // customer and export directories keep one. The rating directory is the ZNRT subdirectory,
        // and with MultiShipper off the shipper directory is the data directory.
        EXPECT_EQ(s->systemDir(), dir.path());
        EXPECT_EQ(s->ratingDir(), dir.path() + "/ZNRT");
        EXPECT_EQ(s->dataDir(), dir.path() + "/");
        EXPECT_EQ(s->customerDir(), dir.path() + "/");
        EXPECT_EQ(s->exportDir(), dir.path() + "/");
        EXPECT_EQ(s->shipperDir(), s->dataDir());
        EXPECT_EQ(s->Language->value(), "US");
        EXPECT_EQ(s->PickupLocation->value(), "FD");
        EXPECT_EQ(s->ClosingTime->value(), "17:00:00");
        EXPECT_EQ(s->ReadyTime->value(), "09:00:00");
        EXPECT_TRUE(s->UseTaglessCOD->value());
        EXPECT_EQ(s->EltronLength->value(), 8);
        EXPECT_EQ(s->PkgPrintType->value(), 3);
        EXPECT_EQ(s->ReportPrinter->value(), "Windows Default");
        EXPECT_FALSE(s->Mode->isEX());
        EXPECT_EQ(s->unitsIndex(), 0);
        EXPECT_EQ(s->shipper().country, "CA");
    }
    // A fresh start writes only EXE Version and UNITS to NORVANEX.INI, and the "Show" flags set to
    // 0 to NXSystem.ini. All lines end in CRLF.
    EXPECT_EQ(readFile(dir.file("NORVANEX.INI")),
              "[System Settings]\r\nEXE Version=CX\r\n[Shipper Information]\r\nUNITS=Imperial\r\n");
    EXPECT_EQ(readFile(dir.file("NXSystem.ini")),
              "[US Direct]\r\nShow US Direct=0\r\n[CSE / CC]\r\nShow CSE_CC=0\r\nShow CSE=0\r\nShow CC=0\r\n");
}

TEST_F(Settings, KeepsTheHostsLinesAndChangesOnlyTheForcedOnes)
{
    // Comment lines, a blank line, spaces around '=', an unrelated section and a lowercase key all
    // have to come through the rewrite unchanged.
    const std::string host =
        "; NORVANEX host settings\r\n"
        "[System Settings]\r\n"
        "Language = FR\r\n"
        "EXE Version=CX9.0\r\n"
        "Mode=1\r\n"
        "; keep me\r\n"
        "\r\n"
        "[Shipper Information]\r\n"
        "units=metric\r\n"
        "CompanyName=Acme\r\n"
        "[Other]\r\n"
        "Anything=at all\r\n";
    writeFile(dir.file("NORVANEX.INI"), host);
    {
        auto s = open();
        // The spaces around "=" are trimmed when the value is read.
        EXPECT_EQ(s->Language->value(), "FR");
        EXPECT_TRUE(s->Mode->isEX());
        EXPECT_EQ(s->unitsIndex(), 1);
        // With this file the value is 1, not the fresh default of 3.
        EXPECT_EQ(s->PkgPrintType->value(), 1);
        s->VersionChange->setValue(true);
    }
    // Two lines change; the new section goes at the end of the file.
    std::string expected = host;
    // 17 is the length of "EXE Version=CX9.0" and 12 the length of "units=metric". The value is
    // rewritten in place and the key keeps its lowercase spelling.
    expected.replace(expected.find("EXE Version=CX9.0"), 17, "EXE Version=EX");
    expected.replace(expected.find("units=metric"), 12, "units=Metric");
    // A section the file lacks is added at the end of the file.
    expected += "[Version Info]\r\nVersion Change=1\r\n";
    EXPECT_EQ(readFile(dir.file("NORVANEX.INI")), expected);
    // The rewrite leaves no NORVANEX.INI.tmp behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("NORVANEX.INI.tmp")));
}

TEST_F(Settings, ReadsOnceAndFollowsTheValueRules)
{
    // Mode gives EX for 1 (0x01) and 3, and not for 256 or a non-number. Section and key names
    // match in any case. UNITS counts as Imperial in any case; any other value counts as Metric
    // (index 1) and is stored in that spelling.
    const struct {
        const char *ini;
        bool ex;
        int units;
        const char *unitsInFile;
    } cases[] = {
        {"[System Settings]\nMode=256\n", false, 0, "Imperial"},
        {"[System Settings]\nMode=0x01\n", true, 0, "Imperial"},
        {"[System Settings]\nMode=abc\n[Shipper Information]\nUNITS=IMPERIAL\n", false, 0, "Imperial"},
        {"[system settings]\nmode=3\n[Shipper Information]\nUNITS=METRIC\n", true, 1, "Metric"},
        {"[Shipper Information]\nUNITS=Kilos\n", false, 1, "Metric"},
    };
    for (const auto &c : cases) {
        writeFile(dir.file("NORVANEX.INI"), c.ini);
        auto s = open();
        EXPECT_EQ(s->Mode->isEX(), c.ex) << c.ini;
        EXPECT_EQ(s->unitsIndex(), c.units) << c.ini;
        EXPECT_EQ(s->mainIni().readString("Shipper Information", "UNITS", ""), c.unitsInFile) << c.ini;
    }

    writeFile(dir.file("NORVANEX.INI"), "[System Settings]\nLanguage=FR\n");
    auto s = open();
    EXPECT_EQ(s->Language->value(), "FR");
    writeFile(dir.file("NORVANEX.INI"), "[System Settings]\nLanguage=US\n");
    EXPECT_EQ(s->Language->value(), "FR"); // read once per run
    // setValue makes the new value visible at once, through the parameter and through mainIni
    // under the ASYNC section.
    s->MailboxID->setValue("MBX42");
    EXPECT_EQ(s->MailboxID->value(), "MBX42");
    EXPECT_EQ(s->mainIni().readString("ASYNC", "MailboxID", ""), "MBX42");
}

TEST_F(Settings, RetailAlternateHostAndCustomsDocsForceTheirValues)
{
    // From these keys the settings force their values: Reseller on, MultiShipper off, POS mode 0,
    // pickup location SH and pickup type 3. Electronic customs documents force CaptureInvoice on.
    writeFile(dir.file("NORVANEX.INI"),
              "[System Settings]\nZEPRetail=1\nReseller=0\nMultiShipper=1\nReseller POS Mode=7\nKorvid=1\n"
              "[Invoice]\nElectronic Customs Docs=1\nCaptureInvoice=0\n");
    {
        auto s = open();
        EXPECT_TRUE(s->Reseller->value());
        EXPECT_FALSE(s->MultiShipper->value());
        EXPECT_EQ(s->ResellerPOSMode->value(), 0);
        EXPECT_EQ(s->PickupLocation->value(), "SH");
        EXPECT_EQ(s->PickupTypeSelected->value(), 3);
        EXPECT_TRUE(s->CaptureInvoice->value());
    }
    // A fresh reader shows that the forced values were written back to the file as well.
    IniFile ini(dir.file("NORVANEX.INI"));
    EXPECT_EQ(ini.readString("System Settings", "Reseller", ""), "1");
    EXPECT_EQ(ini.readString("System Settings", "MultiShipper", ""), "0");
    EXPECT_EQ(ini.readString("System Settings", "Reseller POS Mode", ""), "0");
    EXPECT_EQ(ini.readString("Invoice", "CaptureInvoice", ""), "1");
}

TEST_F(Settings, DirectoriesComeFromTheirSection)
{
    // The data directory is created first. The next check shows that NXSystem.ini lives there once
    // Data points to it.
    std::filesystem::create_directories(dir.file("data"));
    writeFile(dir.file("NORVANEX.INI"),
              "[System Directories]\nRating=" + dir.file("rates") + "\nData=" + dir.file("data/") +
                  "\nMulti-Shipper=" + dir.file("multi") + "\n[System Settings]\nMultiShipper=1\n");
    auto s = open();
    EXPECT_EQ(s->ratingDir(), dir.file("rates"));
    EXPECT_EQ(s->dataDir(), dir.file("data/"));
    // With MultiShipper on, the shipper directory is taken from the Multi-Shipper key.
    EXPECT_EQ(s->shipperDir(), dir.file("multi"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/NXSystem.ini")));
}

TEST_F(Settings, CommercialInvoiceListsStopAtTheFirstEmptyKeyAndAreWrittenBack)
{
    // The empty "Declaration Of Goods 2" ends the list, so number 3 is never read.
    writeFile(dir.file("NORVANEX.INI"),
              "[Commercial Invoice]\nDeclaration Of Goods 1=Books\nDeclaration Of Goods 2=\n"
              "Declaration Of Goods 3=Never read\nDeclaration Statement 1=I declare\n");
    {
        auto s = open();
        EXPECT_EQ(s->declarationsOfGoods(), std::vector<std::string>{"Books"});
        EXPECT_EQ(s->declarationStatements(), std::vector<std::string>{"I declare"});
    }
    IniFile ini(dir.file("NORVANEX.INI"));
    EXPECT_EQ(ini.readString("Commercial Invoice", "Declaration Of Goods 1", ""), "Books");
    // Writing the lists back leaves the unread key 3 in the file.
    EXPECT_EQ(ini.readString("Commercial Invoice", "Declaration Of Goods 3", ""), "Never read");
}

TEST_F(Settings, SystemDescriptionAndHostVersion)
{
    // Our own executable carries a version our reader knows: it stands in for the host's.
    std::filesystem::copy_file("/proc/self/exe", dir.file("NX32.EXE"));
    writeFile(dir.file("NORVANEX.INI"),
              "[System Settings]\nMode=1\nReseller=1\nOldBook1=12\nOldBook2=34\n");
    auto s = open();
    // The host version is read from the NX32.EXE found in the system directory.
    EXPECT_EQ(s->hostVersion(), ZEP_FILE_VERSION);
    // The description is the version, then EX or CX, then flags (M for MultiShipper, R for
    // Reseller), then OldBook1 and OldBook2 separated by spaces. In the second case, empty book
    // numbers leave the two trailing spaces.
    EXPECT_EQ(s->SystemDescription(), std::string(ZEP_FILE_VERSION) + " EX R 12 34");
    // A start also records the mode and the host version in EXE Version.
    EXPECT_EQ(s->mainIni().readString("System Settings", "EXE Version", ""), std::string("EX") + ZEP_FILE_VERSION);

    writeFile(dir.file("NORVANEX.INI"), "[System Settings]\nMultiShipper=1\nReseller=1\n");
    auto t = open();
    // NX32.EXE is still in the directory, so this object reports the same version.
    EXPECT_EQ(t->SystemDescription(), std::string(ZEP_FILE_VERSION) + " CX MR  ");
}

TEST_F(Settings, DeclaresTheHostsOtherKeys)
{
    auto s = open();
    const struct {
        const char *file;
        const char *section;
        const char *key;
    } declared[] = {
        {"NORVANEX.INI", "system settings", "scale port"},
        {"NORVANEX.INI", "System settings", "Upload Program"},
        {"NORVANEX.INI", "Printer Setup", "BOL/Line Haul Summary Copies"},
        {"NORVANEX.INI", "Internet Settings", "Direct Access - Password"},
        {"NORVANEX.INI", "Shipments Setup", "ReleaseDate"},
        {"NORVANEX.INI", "Package Reference 4", "Print BarCode"},
        {"NORVANEX.INI", "ODTRIGGER", "Offset"},
        {"NXSystem.ini", "GCC", "Default NRI Broker"},
        {"NXSystem.ini", "System Settings", "Administration Mode"},
    };
    // Lookup matches section and key names in any case, but keys are separate per file: "Show GCC"
    // is not declared for NORVANEX.INI.
    for (const auto &d : declared)
        EXPECT_NE(s->param(d.file, d.section, d.key), nullptr) << d.section << "/" << d.key;
    EXPECT_EQ(s->param("NORVANEX.INI", "GCC", "Show GCC"), nullptr);
    EXPECT_EQ(s->param("NORVANEX.INI", "System Settings", "No Such Key"), nullptr);
    EXPECT_GT(s->paramCount(), 250u);

    // A declared parameter has its own type, and a string one starts with the "<< none >>"
    // default.
    auto *printer = dynamic_cast<TStringParam *>(s->param("NORVANEX.INI", "Printer Setup", "codPrinter"));
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->value(), "<< none >>");
    EXPECT_EQ(s->references()[2]->name.value(), "Reference 1"); // package reference 1
    // The first entry of references() has its unique flag set by default.
    EXPECT_TRUE(s->references()[0]->unique.value());
}

} // namespace
} // namespace zep
