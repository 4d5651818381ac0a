/*
 * Reads back an installation for the demo tool. AddTrackingRequests walks the sent manifests in
 * pldstat, finds their non-void shipments in the day's S table, and appends the matching packages'
 * tracking numbers from the P table to TRACKREQ. CountTracking looks each distinct TRACKREQ number
 * up in TRACKHDR. Summary joins the INI settings, the SHIPPER and pldstat rows, the pld directory,
 * control.zep and status files, and the tracking counts into one Windows-1252 text; each section
 * helper appends to that shared string in a fixed order, and the text is converted to UTF-8 only
 * at the end. Every public function opens its own session whose reporter drops each message.
 */
#include "data/DemoReport.h"

#include "data/DemoData.h"
#include "data/FileUtil.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "msgfile/TMsg.h"
#include "platform/Cp1252.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "tracking/TrackingRun.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace zep::demo {
namespace {

namespace fs = std::filesystem;

// printf into a string (texts are Windows-1252 bytes: one character a byte, so widths line up).
[[gnu::format(printf, 2, 3)]] void add(std::string &out, const char *format, ...)
{
    // vsnprintf truncates anything past 511 bytes, so an overlong row is cut rather than
    // overflowing the buffer.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

std::string shownDate(std::chrono::year_month_day d)
{
    // A date field that is blank or missing reads as a default year_month_day, which is not ok(),
    // so it shows as an empty column.
    if (!d.ok())
        return "";
    const std::string t = DateText(d);
    // DateText gives CCYYMMDD, which is cut into CCYY-MM-DD. The fixed offsets hold for any
    // four-digit year.
    return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
}

const char *yesNo(bool b)
{
    return b ? "yes" : "no";
}

std::unique_ptr<DataSession> silentSession()
{
    auto session = OpenData();
    // The lambda ignores both the code and the text, so a table that cannot be opened leaves no
    // message behind.
    session->setReporter([](int, const std::string &) {});
    return session;
}

// The distinct numbers of TRACKREQ that are not marked deleted, in record order.
std::vector<std::string> requestedNumbers(DataSession &session, const std::string &systemDir)
{
    std::vector<std::string> numbers;
    // The vector keeps the record order and the set only detects repeats, so the first occurrence
    // of a number decides its position.
    std::set<std::string> seen;
    TableGuard req(mOpen(session, joinPath(systemDir, "TRACKREQ"), ""));
    for (int rc = d4top(req.get()); rc == r4success; rc = d4skip(req.get(), 1)) {
        const std::string number = fetch(req.get(), "TRACK_NO");
        // fetch already strips trailing blanks, so padded copies of one number compare equal.
        // Deleted records and blank numbers are skipped.
        if (!d4deleted(req.get()) && !number.empty() && seen.insert(number).second)
            numbers.push_back(number);
    }
    return numbers;
}

// The shipment ids of a manifest's rows in the day's shipment table, void ones left out.
std::set<long> shipmentsOf(DataSession &session, const std::string &shipments, const std::string &manifest)
{
    std::set<long> ids;
    TableGuard ship(mOpen(session, shipments, ""));
    for (int rc = d4top(ship.get()); rc == r4success; rc = d4skip(ship.get(), 1)) {
        // MANI_NUM is trimmed before the exact compare; callers pass a trimmed manifest number
        // too.
        if (!d4deleted(ship.get()) && !tfetch(ship.get(), "VOID") && Trim(fetch(ship.get(), "MANI_NUM")) == manifest)
            ids.insert(lfetch(ship.get(), "SHIPMENTID"));
    }
    return ids;
}

void shipperSection(std::string &out, DataSession &session, const Directories &dirs)
{
    out += "Shipper records (SHIPPER)\n";
    // The header widths mirror the row format below, so a column change must be made in both
    // strings.
    add(out, "  %-10s %-10s %-5s %-4s %-13s %8s %8s  %s\n", "ID", "Account", "Main", "NACB", "Commissioned",
        "Book 1", "Book 2", "Mailbox");
    TableGuard t(mOpen(session, joinPath(dirs.data, "SHIPPER"), ""));
    for (int rc = d4top(t.get()); rc == r4success; rc = d4skip(t.get(), 1)) {
        DataTable *s = t.get();
        add(out, "  %-10s %-10s %-5s %-4s %-13s %8ld %8ld  %s\n", fetch(s, "SHIPPER_ID").c_str(),
            fetch(s, "SH_ACCTNO").c_str(), yesNo(tfetch(s, "MAIN")), yesNo(tfetch(s, "NACB")),
            yesNo(tfetch(s, "COMMD")), lfetch(s, "BOOK1"), lfetch(s, "BOOK2"), fetch(s, "PLDMAILBOX").c_str());
    }
}

void manifestSection(std::string &out, DataSession &session, const Directories &dirs)
{
    out += "\nManifests (pldstat)\n";
    add(out, "  %-10s %5s  %-10s  %-4s  %-19s %5s %6s  %s\n", "Manifest", "Seq", "File date", "Sent", "Last attempt",
        "Tries", "Code", "Message");
    TableGuard t(mOpen(session, joinPath(dirs.data, "pldstat"), ""));
    long rows = 0, sent = 0;
    for (int rc = d4top(t.get()); rc == r4success; rc = d4skip(t.get(), 1)) {
        DataTable *s = t.get();
        ++rows;
        // rows counts every record read; sent counts only those with SENT true. Both feed the
        // total line.
        sent += tfetch(s, "SENT") ? 1 : 0;
        const std::string day = fetch(s, "TX_DATE");
        // fetch trims the date, so a blank TX_DATE has length 0 and shows "-". An eight-character
        // date gets dashes and TX_TIME appended.
        const std::string attempt = day.size() == 8 ? day.substr(0, 4) + "-" + day.substr(4, 2) + "-"
                                                          + day.substr(6, 2) + " " + fetch(s, "TX_TIME")
                                                    : std::string("-");
        add(out, "  %-10s %5s  %-10s  %-4s  %-19s %5ld %6ld  %s\n", fetch(s, "MANINUM").c_str(),
            fetch(s, "SEQNO").c_str(), shownDate(dtfetch(s, "FILEDATE")).c_str(), yesNo(tfetch(s, "SENT")),
            attempt.c_str(), lfetch(s, "RETRYS"), lfetch(s, "ERRCODE"), fetch(s, "ERRMSG").c_str());
    }
    // For example, three sent rows out of five print "3 of 5 manifests sent".
    add(out, "  %ld of %ld manifests sent\n", sent, rows);
}

void fileSection(std::string &out, const std::string &home)
{
    const std::string dir = joinPath(home, "pld");
    out += "\nPLD files (" + dir + ")\n";
    // The map sorts by file name, so the listing comes out alphabetical whatever order the
    // directory yields.
    std::map<std::string, std::uintmax_t> files;
    std::error_code ec;
    // With an error_code, a missing directory gives an empty range instead of throwing, and the
    // "none written yet" line follows.
    for (const auto &entry : fs::directory_iterator(dir, ec))
        files[entry.path().filename().string()] = entry.file_size(ec);
    if (files.empty())
        out += "  none written yet\n";
    for (const auto &[name, size] : files)
        add(out, "  %-20s %10ju bytes\n", name.c_str(), size);

    // The files the data centre did not take are listed in control.zep, one "40" line each.
    long refused = 0;
    TMsg control(joinPath(home, "control.zep"), false, false);
    // The AtEnd test comes after the read, so the last line is counted too. If the file cannot be
    // opened, the loop never runs and the count stays 0.
    while (control.isOpen()) {
        if (control.ReadLine().starts_with("40"))
            ++refused;
        if (control.AtEnd())
            break;
    }
    add(out, "  refused files listed in control.zep: %ld\n", refused);
    for (const char *status : {"success.txt", "error.txt"}) {
        TMsg file(joinPath(home, status), false, false);
        // Only the first line of each status file is shown, and a file that does not exist is
        // skipped.
        if (file.isOpen())
            add(out, "  status file %s: %s\n", status, file.ReadLine().c_str());
    }
}

void trackingSection(std::string &out, const Directories &dirs)
{
    out += "\nTracking (TRACKREQ, TRACKHDR)\n";
    // Without this check, an installation that never asked for tracking would show zero counts
    // instead of saying so.
    if (!pathExists(joinPath(dirs.system, "TRACKREQ.dbf"))) {
        out += "  not tracked yet\n";
        return;
    }
    const TrackingCounts c = CountTracking(dirs.system);
    add(out, "  %ld numbers asked: %ld answered, %ld unknown to the data centre, %ld delivered\n", c.requested,
        c.answered, c.refused, c.delivered);
}

} // namespace

long AddTrackingRequests(const std::string &dir, long limit, std::string &error)
{
    const Directories dirs = DirectoriesOf(dir);
    // TRACKREQ must exist before requestedNumbers reads it.
    if (!EnsureTrackingTables(dirs.system, error))
        return -1;
    auto session = silentSession();
    const std::vector<std::string> known = requestedNumbers(*session, dirs.system);
    // Seeding the set with numbers already requested lets a rerun append only new ones. The same
    // set also catches a number repeated within this run.
    std::set<std::string> listed(known.begin(), known.end());

    TableGuard status(mOpen(*session, joinPath(dirs.data, "pldstat"), ""));
    TableGuard requests(mOpen(*session, joinPath(dirs.system, "TRACKREQ"), ""));
    if (!status.get() || !requests.get()) {
        error = "cannot open pldstat and TRACKREQ in " + dir;
        return -1;
    }
    long added = 0;
    // Comparing with != means a negative limit is never reached (no limit), and a limit of 0 adds
    // nothing. For example, with a limit of 2 both loops stop after the second append.
    for (int rc = d4top(status.get()); rc == r4success && added != limit; rc = d4skip(status.get(), 1)) {
        const auto date = dtfetch(status.get(), "FILEDATE");
        // The day's tables are named from FILEDATE, so a row without a valid date cannot be
        // followed.
        if (!tfetch(status.get(), "SENT") || !date.ok())
            continue;
        const std::string transDir = GetTransDir(dirs.data, date);
        // The shipment table is reopened and scanned once for each sent manifest.
        const std::set<long> ids =
            shipmentsOf(*session, joinPath(transDir, "S" + yymmdd(date)), Trim(fetch(status.get(), "MANINUM")));
        TableGuard packages(mOpen(*session, joinPath(transDir, "P" + yymmdd(date)), ""));
        for (int p = d4top(packages.get()); p == r4success && added != limit; p = d4skip(packages.get(), 1)) {
            const long id = lfetch(packages.get(), "SHIPMENTID");
            const std::string number = fetch(packages.get(), "TRACK_NO");
            // A package is skipped when deleted, when its shipment is not one of this manifest's
            // non-void ones, when its number is blank, or when its number is already listed.
            if (d4deleted(packages.get()) || !ids.count(id) || number.empty() || !listed.insert(number).second)
                continue;
            d4appendBlank(requests.get());
            replace(requests.get(), "TRACK_NO", number);
            ireplace(requests.get(), "SHIPMENTID", id);
            // FILEDATE is written as CCYYMMDD text through the text setter.
            replace(requests.get(), "FILEDATE", DateText(date));
            ++added;
        }
    }
    // Records go out with one flush at the end. If it fails, the count is dropped and -1 returned,
    // even though rows were appended before it.
    if (d4flush(requests.get()) != r4success) {
        error = "cannot write TRACKREQ in " + dirs.system;
        return -1;
    }
    return added;
}

TrackingCounts CountTracking(const std::string &dir)
{
    const Directories dirs = DirectoriesOf(dir);
    auto session = silentSession();
    TrackingCounts c;
    const std::vector<std::string> numbers = requestedNumbers(*session, dirs.system);
    // Opened with "TRACK_NO" so that d4seek below looks numbers up by it.
    TableGuard hdr(mOpen(*session, joinPath(dirs.system, "TRACKHDR"), "TRACK_NO"));
    for (const std::string &number : numbers) {
        ++c.requested;
        // A number with no TRACKHDR record counts only as requested, so requested can exceed
        // answered plus refused.
        if (d4seek(hdr.get(), number) != r4success)
            continue;
        (lfetch(hdr.get(), "ERRCODE") == 0 ? c.answered : c.refused) += 1;
        // Delivery is counted for every found record, whatever its error code.
        c.delivered += tfetch(hdr.get(), "DELFLAG") ? 1 : 0;
    }
    return c;
}

std::string Summary(const std::string &dir)
{
    const Directories dirs = DirectoriesOf(dir);
    // Each read below has a default, so a missing file or key still yields a full summary line.
    const IniFile ini(joinPath(dir, "NORVANEX.INI"));
    const IniFile registry(joinPath(dir, "registry.ini"));
    auto session = silentSession();
    std::string out;
    add(out, "Installation  %s\n", dirs.system.c_str());
    add(out, "Shipper       %s (account %s), language %s, %s host\n",
        ini.readString("Shipper Information", "CompanyName", "").c_str(),
        ini.readString("Shipper Information", "ZEPAccount", "").c_str(),
        ini.readString("System Settings", "Language", "US").c_str(),
        ini.readBool("System Settings", "Korvid", false) ? "alternate" : "standard");
    add(out, "Data centre   %s (registry.ini), mailbox %s\n\n",
        registry.readString("ZEPlinkHTTP", "URL", "(none)").c_str(),
        registry.readString("ZEPlinkHTTP\\Clients\\TALWIN", "MailboxID", "(not commissioned)").c_str());
    shipperSection(out, *session, dirs);
    manifestSection(out, *session, dirs);
    fileSection(out, dirs.system);
    trackingSection(out, dirs);
    // The tables hold Windows-1252 and add relies on one byte per character for its widths, so
    // conversion waits until the text is complete.
    return cp1252ToUtf8(out);
}

} // namespace zep::demo
