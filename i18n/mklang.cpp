// Builds LANGUAGE.DBF from the readable source language.txt at build time.
//
//   zep_mklang SOURCE OUTPUT
//
// The source (UTF-8) holds blocks; a block starts with a head line and lists its texts:
//   message <number>              a numbered message
//   form <form> <component> <property>   a window text (a list property has several lines)
// then one line per text: "<language>: <text>" (US or FR). Lines starting with # and blank
// lines are ignored.
#include "data/TableAccess.h"
#include "dbf/Table.h"
#include "platform/Cp1252.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of the output table: the fields of the current head line plus one language line's code
// and text; message stays 0 for form rows.
struct Entry {
    std::string language, form, component, property, text;
    int message = 0;
};

int fail(const std::string &file, int line, const std::string &why)
{
    std::fprintf(stderr, "zep_mklang: %s:%d: %s\n", file.c_str(), line, why.c_str());
    return 1;
}

// Reads the whole source into entries, and stops at the first bad line after reporting its file
// and line number, so no table is written.
bool parse(const std::string &file, std::vector<Entry> &entries)
{
    std::ifstream in(file);
    if (!in) {
        fail(file, 0, "cannot read the source");
        return false;
    }
    Entry head;
    bool haveHead = false;
    std::string line;
    // n is the 1-based line number used in error reports; blank and comment lines still count, and
    // a trailing carriage return is dropped so CRLF sources parse the same.
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "message" || first == "form") {
            head = Entry{};
            if (first == "message")
                words >> head.message;
            else
                words >> head.form >> head.component >> head.property;
            // A missing word or a non-numeric number leaves the stream failed; a zero or negative
            // message number is refused as well.
            if (!words || (first == "message" && head.message <= 0)) {
                fail(file, n, "a head line is \"message <number>\" or \"form <form> <component> <property>\"");
                return false;
            }
            haveHead = true;
            continue;
        }
        const size_t colon = line.find(": ");
        // The language code must be exactly two characters followed by ": ", so "FR: Oui" gives
        // language "FR" and text "Oui"; a text line before any head is refused.
        if (!haveHead || colon != 2) {
            fail(file, n, "expected \"US: text\" or \"FR: text\" after a head line");
            return false;
        }
        // Each text line copies the current head, so a list property's several lines become
        // several rows with the same key.
        Entry e = head;
        e.language = line.substr(0, 2);
        const std::string utf8 = line.substr(4);
        // Characters with no Windows-1252 form become byte 0x01, which the next check detects; 254
        // bytes is the width of the TEXT field.
        e.text = zep::utf8ToCp1252(utf8, '\x01');
        if (e.text.find('\x01') != std::string::npos || e.text.size() > 254) {
            fail(file, n, "the text has a character outside Windows-1252 or is longer than 254 bytes");
            return false;
        }
        entries.push_back(e);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zep_mklang SOURCE OUTPUT\n");
        return 2;
    }
    std::vector<Entry> entries;
    if (!parse(argv[1], entries))
        return 1;
    // The table is built under a .tmp name and renamed to OUTPUT only after every write succeeded.
    const std::string tmp = std::string(argv[2]) + ".tmp";
    std::string error;
    if (!zep::dbf::Table::create(tmp, {{"LANGUAGE", 'C', 2, 0}, {"MSGNUM", 'N', 5, 0}, {"FORMNAME", 'C', 20, 0},
                                       {"COMPNAME", 'C', 43, 0}, {"PROPNAME", 'C', 8, 0}, {"TEXT", 'C', 254, 0}},
                                 error))
        return fail(argv[2], 0, error);
    auto session = zep::OpenData();
    bool ok = true;
    // Any error the data layer reports during the appends marks the run failed instead of stopping
    // it.
    session->setReporter([&](int, const std::string &message) {
        ok = false;
        std::fprintf(stderr, "zep_mklang: %s\n", message.c_str());
    });
    zep::DataTable *t = zep::mOpen(*session, tmp, "");
    for (const Entry &e : entries) {
        zep::d4appendBlank(t);
        zep::replace(t, "LANGUAGE", e.language);
        zep::ireplace(t, "MSGNUM", e.message);
        zep::replace(t, "FORMNAME", e.form);
        zep::replace(t, "COMPNAME", e.component);
        zep::replace(t, "PROPNAME", e.property);
        zep::replace(t, "TEXT", e.text);
    }
    zep::d4close(t);
    if (!ok || std::rename(tmp.c_str(), argv[2]) != 0)
        return fail(argv[2], 0, "cannot write the table");
    return 0;
}
