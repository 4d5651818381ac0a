#include "tests/e2e/Shop.h"

#include "data/DemoData.h"
#include "data/TableAccess.h"
#include "platform/IniFile.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace zep::test {
namespace {

namespace fs = std::filesystem;

// The stand-in for the desktop's opener: it records its arguments and opens nothing.
constexpr const char *kOpener = "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/opened.txt\"\n";

} // namespace

// Splits on '\n' and drops one trailing '\r' per line, so CRLF and LF files compare alike. A final
// newline adds no empty line, but inner blank lines stay. For example, "a\r\n\nb\n" gives {"a",
// "", "b"}, and empty text gives no lines.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

// Members initialise in declaration order, so m_store and m_base must stay declared before m_dc
// and m_home, which are built from their paths.
Shop::Shop(const Flavour &flavour) : m_flavour(flavour), m_dc(m_store.path()), m_home(m_base.file("shop"))
{
    writeFile(m_bin.file("xdg-open"), kOpener);
    std::error_code ec;
    // Replaces the script's permissions with read, write and execute for the owner only, so it can
    // run as the opener. A failure is reported without stopping the constructor.
    fs::permissions(m_bin.file("xdg-open"), fs::perms::owner_all, ec);
    EXPECT_FALSE(ec) << ec.message();
    // Without a data centre nothing is installed and m_made stays false, so ready() is false.
    if (!m_dc.running())
        return;
    demo::InstallOptions o;
    o.days = kDays;
    o.shipments = 25;
    o.seed = 11;
    o.language = flavour.language;
    o.alternateHost = flavour.alternateHost;
    o.url = m_dc.url();
    o.languageTable = ZEP_LANGUAGE_TABLE;
    demo::InstallTotals totals;
    std::string error;
    m_made = demo::Install(m_home, o, totals, error);
    EXPECT_TRUE(m_made) << error;
}

std::string Shop::text(const char *english, const char *french) const
{
    // Only the exact code "FR" selects French; any other code, "fr" included, gets English.
    return std::string(m_flavour.language) == "FR" ? french : english;
}

RunPlace Shop::place() const
{
    return {m_home, registryFile(), m_runtime.path(), m_bin.path()};
}

Outcome Shop::run(const QStringList &args) const
{
    auto process = start(place(), ZEPXMIT, args);
    return finish(*process);
}

QJsonObject Shop::state()
{
    return QJsonDocument::fromJson(m_dc.state()).object();
}

std::vector<std::string> Shop::storeRecords(std::string_view name) const
{
    return linesOf(readFile(m_store.file(name)));
}

std::string Shop::receivedPld(long sequence) const
{
    char name[32];
    // A fifteen-digit zero-padded name: sequence 42 gives "000000000000042.pld".
    std::snprintf(name, sizeof name, "%015ld.pld", sequence);
    std::error_code ec;
    // Looks in each mailbox directory under files and returns the first match. A missing files
    // directory sets ec and yields empty text instead of throwing.
    for (const auto &mailbox : fs::directory_iterator(m_store.file("files"), ec)) {
        const fs::path pld = mailbox.path() / name;
        if (fs::exists(pld))
            return readFile(pld.string());
    }
    return {};
}

std::string Shop::package(size_t n) const
{
    const std::vector<std::string> records = storeRecords("packages.txt");
    // The tracking number is the record's text before its first tab, or the whole line if it has
    // none. An index past the last record gives empty text.
    return n < records.size() ? records[n].substr(0, records[n].find('\t')) : std::string();
}

std::vector<std::string> Shop::column(std::string_view table, const char *field) const
{
    std::vector<std::string> values;
    auto session = OpenData();
    TableGuard t(mOpen(*session, file(table), ""));
    EXPECT_NE(t.get(), nullptr) << table;
    if (!t.get())
        return values;
    // Walks from the first record while each move returns r4success, skipping records marked
    // deleted.
    for (int rc = d4top(t.get()); rc == r4success; rc = d4skip(t.get(), 1)) {
        if (!d4deleted(t.get()))
            values.push_back(fetch(t.get(), field));
    }
    return values;
}

long Shop::addShipper(const std::string &account) const
{
    auto session = OpenData();
    TableGuard t(mOpen(*session, file("SHIPPER.DBF"), ""));
    // A table that cannot be opened or extended is a non-fatal failure and returns record number
    // 0.
    if (!t.get() || d4appendBlank(t.get()) != r4success) {
        ADD_FAILURE() << "SHIPPER cannot take a record";
        return 0;
    }
    // Account "E55555" gives SHIPPER_ID "XE55555" and SH_NAME "E55555 Ltd". MAIN, NACB and COMMD
    // set to "F" leave it a plain, uncommissioned shipper.
    const struct {
        const char *field;
        std::string value;
    } fields[] = {
        {"SHIPPER_ID", "X" + account}, {"SH_ACCTNO", account},   {"SH_NAME", account + " Ltd"},
        {"SH_CONTACT", "Pat Doe"},     {"SH_PHONE", "6135550100"}, {"SH_ADDR1", "1 Main St"},
        {"SH_CITY", "Ottawa"},         {"SH_PROV", "ON"},        {"SH_POSTAL", "K1A0B1"},
        {"MAIN", "F"},                 {"NACB", "F"},            {"COMMD", "F"},
    };
    for (const auto &f : fields)
        EXPECT_EQ(replace(t.get(), f.field, f.value), r4success) << f.field;
    // Flushes so that a later zepxmit run sees the new record, then returns the appended record's
    // number.
    EXPECT_EQ(d4flush(t.get()), r4success);
    return d4recNo(t.get());
}

bool Shop::addDay(int daysFromToday) const
{
    using namespace std::chrono;
    // Today plus the offset in calendar days: 1 gives tomorrow.
    const year_month_day date{sys_days{demo::Today()} + days{daysFromToday}};
    demo::DayTotals totals;
    std::string error;
    const bool ok = demo::AddDay(m_home, date, 10, static_cast<std::uint64_t>(daysFromToday), totals, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

bool Shop::setPickupValue(const std::string &value) const
{
    return IniFile(registryFile()).writeString("RIZ\\VEZADU", "VEZADUEnabled", value);
}

std::map<std::string, std::string> Shop::snapshot() const
{
    std::map<std::string, std::string> files;
    // Throws if the home directory is missing. Names are relative to home, e.g. "pld/pld1.txt", so
    // only a top-level NORVANEX.INI is left out.
    for (const auto &entry : fs::recursive_directory_iterator(m_home)) {
        const std::string name = fs::relative(entry.path(), m_home).string();
        if (entry.is_regular_file() && name != "NORVANEX.INI")
            files[name] = readFile(entry.path().string());
    }
    return files;
}

std::string Shop::takeStatus(const char *name) const
{
    const std::string text = readFile(file(name));
    std::filesystem::remove(file(name));
    return text;
}

std::string Shop::booksGiven(const std::string &account)
{
    // Takes the first entry for the account that was not refused. For example, book1 12 and book2
    // 34 give "12/34".
    for (const QJsonValue &b : state()["shippers"].toArray()) {
        if (b["account"].toString().toStdString() == account && !b["refused"].toBool())
            return std::to_string(b["book1"].toInteger()) + "/" + std::to_string(b["book2"].toInteger());
    }
    return {};
}

} // namespace zep::test
