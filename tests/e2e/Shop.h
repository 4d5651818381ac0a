// A shop for the end-to-end walks: a reference data centre with its own store, and a demo
// installation pointed at it whose last shipping day is today (so that today's pickup is
// pending and the web pickup has today's counts); and what a host or the carrier looks at
// afterwards: tables, files, the data centre's state and store.
#pragma once

#include "tests/support/DataCentre.h"
#include "tests/support/Runs.h"
#include "tests/support/TempDir.h"

#include <QJsonObject>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zep::test {

// The language and host mode of a shop.
struct Flavour {
    const char *name;
    const char *language; // "US" or "FR"
    bool alternateHost;   // NACB shipper records, each with its own mailbox
};

inline constexpr Flavour kFlavours[] = {
    {"standard host in English", "US", false},
    {"alternate host in French", "FR", true},
};

class Shop {
public:
    static constexpr int kDays = 2;

    explicit Shop(const Flavour &flavour);

    // The data centre runs and the installation was made.
    bool ready() const { return m_made && m_dc.running(); }
    const Flavour &flavour() const { return m_flavour; }
    // The flavour's text of a bilingual pair.
    std::string text(const char *english, const char *french) const;

    const std::string &home() const { return m_home; }
    std::string file(std::string_view name) const { return m_home + "/" + std::string(name); }
    std::string registryFile() const { return file("registry.ini"); }
    // Where zepxmit runs, with the stand-in browser first in PATH.
    RunPlace place() const;
    // Runs zepxmit with `args` to its end.
    Outcome run(const QStringList &args) const;
    // The directory of the stand-in for the desktop's opener (xdg-open), which only records
    // what it was asked to open; and what it recorded.
    const std::string &browserDir() const { return m_bin.path(); }
    std::string opened() const { return readFile(m_bin.file("opened.txt")); }

    DataCentre &dc() { return m_dc; }
    QJsonObject state();
    // Records (one line each) of a file of the data centre's store.
    std::vector<std::string> storeRecords(std::string_view name) const;
    // The PLD file the data centre holds for a sequence number, in any mailbox; empty if none.
    std::string receivedPld(long sequence) const;
    // The tracking number of package `n` (from 0) of those the data centre recorded.
    std::string package(size_t n) const;

    // A field of every record of a table of the installation that is not deleted.
    std::vector<std::string> column(std::string_view table, const char *field) const;
    // Appends a SHIPPER record neither commissioned nor an NACB account; its record number.
    long addShipper(const std::string &account) const;
    // Adds the shipping day `daysFromToday` after today: its tables, its unsent manifest in
    // pldstat and its pickup.
    bool addDay(int daysFromToday) const;
    // Writes the registry value that chooses the web pickup for /P ("y" exactly).
    bool setPickupValue(const std::string &value) const;
    // The text of a status file of the installation, which is then removed so that the next
    // job's outcome is its own.
    std::string takeStatus(const char *name) const;
    // The book numbers the data centre gave an account, "BOOK1/BOOK2"; empty when none.
    std::string booksGiven(const std::string &account);
    // Every file of the installation and its bytes, but NORVANEX.INI (every start records the
    // registry's mailbox there).
    std::map<std::string, std::string> snapshot() const;

private:
    Flavour m_flavour;
    TempDir m_base;
    TempDir m_store;
    TempDir m_runtime;
    TempDir m_bin;
    DataCentre m_dc;
    std::string m_home;
    bool m_made = false;
};

// One file, line by line, without the line ends.
std::vector<std::string> linesOf(const std::string &text);

} // namespace zep::test
