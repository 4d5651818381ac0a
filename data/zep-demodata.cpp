// zep-demodata: makes demo installations of zepxmit and reads them back; for the demo, the
// end-to-end tests and the benchmarks. Commands, options and exit codes: docs/demo.md.
#include "data/DemoData.h"
#include "data/DemoReport.h"
#include "data/FileUtil.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "link/Exchange.h"
#include "platform/FileNames.h"
#include "print/PrintLibraries.h"
#include "requests/MailHandlers.h"
#include "tracking/TrackingRun.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <vector>

namespace zep::demo {
namespace {

// Exit codes of run and main; main also gives 2 when writing to stdout fails or an exception
// escapes a command.
constexpr int kSuccess = 0;
constexpr int kUsageError = 1;
constexpr int kFailure = 2;

// Printed after every usage error, and together with kHelp for --help or -h.
constexpr const char *kUsage =
    "usage: zep-demodata install DIR [--days N] [--shipments M] [--seed S] [--language US|FR]\n"
    "                               [--alternate-host] [--url URL] [--until YYYYMMDD]\n"
    "                               [--language-table FILE] [--libraries DIR]\n"
    "       zep-demodata day DIR --date YYYYMMDD --shipments M [--seed S]\n"
    "       zep-demodata track DIR [--limit N]\n"
    "       zep-demodata summary DIR\n"
    "       zep-demodata --help\n";

constexpr const char *kHelp =
    "\n"
    "  install DIR   a complete installation in DIR (missing or empty): N days (3) of M\n"
    "                shipments (40) ending --until (today), one unsent manifest a day; the\n"
    "                language table and the print libraries are copied in (found beside the\n"
    "                tool or in ../share/zepxmit and ../lib/zepxmit, or where the options say);\n"
    "                registry.ini points the link at --url (http://127.0.0.1:8443)\n"
    "  day DIR       one more shipping day and its manifest\n"
    "  track DIR     asks the data centre for the packages of the sent manifests (TRACKREQ)\n"
    "                and counts the answers and deliveries\n"
    "  summary DIR   shipper records, manifests, PLD files, status files, tracking\n"
    "\n"
    "The same --seed (1) makes the same tables. Exit codes: 0 success, 1 usage error,\n"
    "2 failure. More in docs/demo.md.\n";

// Reports a failure of the work itself on stderr and yields kFailure, so callers can write "return
// fail(...)".
int fail(const std::string &what)
{
    std::fprintf(stderr, "zep-demodata: %s\n", what.c_str());
    return kFailure;
}

// Reports a malformed command line, repeats the usage text and yields kUsageError.
int usage(const std::string &what)
{
    std::fprintf(stderr, "zep-demodata: %s\n%s", what.c_str(), kUsage);
    return kUsageError;
}

// The command line after the command and its directory: "--name value" options and
// "--name" switches.
struct Options {
    // Option name, with its dashes, to its value; a switch is stored as "1", and a repeated option
    // keeps its last value.
    std::map<std::string, std::string> values;
    // The first parse error; empty when the whole command line was accepted.
    std::string error;

    bool has(const std::string &name) const { return values.count(name) != 0; }
    std::string text(const std::string &name, const std::string &fallback = {}) const
    {
        const auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

// Walks args from index `from` (2: after the command and DIR) and stops at the first error.
// Switches are tested first, so a name in both vectors counts as a switch. A value is taken
// verbatim: "--days --seed" stores "--seed" as the days value, which number refuses later.
// Example: a trailing "--seed" with no value gives "--seed needs a value".
Options parseOptions(const std::vector<std::string> &args, size_t from, const std::vector<std::string> &withValue,
                     const std::vector<std::string> &switches)
{
    Options o;
    for (size_t i = from; i < args.size() && o.error.empty(); ++i) {
        const std::string &name = args[i];
        if (std::find(switches.begin(), switches.end(), name) != switches.end()) {
            o.values[name] = "1";
        } else if (std::find(withValue.begin(), withValue.end(), name) == withValue.end()) {
            o.error = "unknown option " + name;
        } else if (i + 1 >= args.size()) {
            o.error = name + " needs a value";
        } else {
            o.values[name] = args[++i];
        }
    }
    return o;
}

// A whole number from `low` to `high`.
bool number(const std::string &text, long long low, long long high, long long &value)
{
    // Only unsigned decimal digits pass, so a sign or a blank fails. More than 18 digits are
    // refused before atoll, so the value cannot overflow long long. Example: "0042" gives 42; "-1"
    // fails.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18)
        return false;
    value = std::atoll(text.c_str());
    return value >= low && value <= high;
}

// An absent option leaves value untouched and succeeds, so callers preset the default in value. A
// present but invalid option fills error with the allowed range.
bool numberOption(const Options &o, const std::string &name, long long low, long long high, long long &value,
                  std::string &error)
{
    if (!o.has(name))
        return true;
    if (number(o.text(name), low, high, value))
        return true;
    error = name + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
}

// A file or directory of the product as installed beside the tool: in its own directory, or
// in the FHS place relative to it (the build tree has the same layout).
std::string besideTool(const std::string &name, const char *installedDir)
{
    // applicationDirPath needs the QCoreApplication that main creates before run.
    const std::string own = QCoreApplication::applicationDirPath().toStdString();
    if (pathExists(joinPath(own, name)))
        return joinPath(own, name);
    // Not checked here: when the name is not in the tool's own directory, the FHS path is returned
    // even if it does not exist, and callers test it. Example: "LANGUAGE.DBF" with
    // "../share/zepxmit" from /usr/bin gives /usr/bin/../share/zepxmit/LANGUAGE.DBF.
    return joinPath(joinPath(own, installedDir), name);
}

int install(const std::vector<std::string> &args)
{
    const Options o = parseOptions(args, 2,
                                   {"--days", "--shipments", "--seed", "--language", "--url", "--until",
                                    "--language-table", "--libraries"},
                                   {"--alternate-host"});
    if (!o.error.empty())
        return usage(o.error);
    InstallOptions options;
    // Defaults come from InstallOptions; numberOption only overwrites them when the option is
    // given.
    long long days = options.days, shipments = options.shipments, seed = 1;
    std::string error;
    // The ranges make the int casts below lossless: days 1 to 366, shipments 0 to 1000000.
    // Evaluation stops at the first bad option, and error holds its message.
    if (!numberOption(o, "--days", 1, 366, days, error) || !numberOption(o, "--shipments", 0, 1000000, shipments, error)
        || !numberOption(o, "--seed", 0, 999999999999999999LL, seed, error))
        return usage(error);
    options.days = static_cast<int>(days);
    options.shipments = static_cast<int>(shipments);
    options.seed = static_cast<std::uint64_t>(seed);
    // Compared exactly, so a lower-case "us" is refused.
    options.language = o.text("--language", "US");
    if (options.language != "US" && options.language != "FR")
        return usage("--language must be US or FR");
    options.alternateHost = o.has("--alternate-host");
    options.url = o.text("--url", options.url);
    // Without --until, lastDay keeps its InstallOptions default.
    if (o.has("--until") && !ParseDate(o.text("--until"), options.lastDay))
        return usage("--until must be a date YYYYMMDD");
    // An explicit --language-table is tested for existence too; a missing file is a kFailure, not
    // a usage error.
    options.languageTable = o.text("--language-table", besideTool("LANGUAGE.DBF", "../share/zepxmit"));
    if (!pathExists(options.languageTable))
        return fail("cannot find the language table " + options.languageTable + ": give --language-table FILE");
    const std::string engine = besideTool(kReportEngineFile, "../lib/zepxmit");
    // Without --libraries this is the directory of the report engine file, or empty when that file
    // is not found. An empty path is passed on as is; the count check after Install only warns.
    options.printLibraries = o.text("--libraries", pathExists(engine) ? dirName(engine) : std::string());

    InstallTotals totals;
    // args[1] is DIR; run has already ensured that there are at least two arguments.
    if (!Install(args[1], options, totals, error))
        return fail(error);
    std::printf("installation made in %s: %d %s, %ld shipments in %ld rows, %ld packages and %ld letters\n",
                args[1].c_str(), options.days, options.days == 1 ? "day" : "days", totals.shipping.shipments,
                totals.shipping.rows, totals.shipping.packages, totals.shipping.letters);
    // Fewer than 4 copied libraries gives a warning on stderr; the exit code stays kSuccess.
    if (totals.printLibraries.size() < 4)
        std::fprintf(stderr, "zep-demodata: print libraries copied: %zu of 4 (give --libraries DIR)\n",
                     totals.printLibraries.size());
    return kSuccess;
}

int day(const std::vector<std::string> &args)
{
    const Options o = parseOptions(args, 2, {"--date", "--shipments", "--seed"}, {});
    if (!o.error.empty())
        return usage(o.error);
    // Zero-initialised; used only after ParseDate has succeeded.
    std::chrono::year_month_day date{};
    long long shipments = 0, seed = 1;
    std::string error;
    // A missing --date and an unreadable one give the same message.
    if (!o.has("--date") || !ParseDate(o.text("--date"), date))
        return usage("day needs --date YYYYMMDD");
    // Unlike install, --shipments has no default here, so its presence is tested before
    // numberOption, which would accept its absence.
    if (!o.has("--shipments"))
        return usage("day needs --shipments M");
    if (!numberOption(o, "--shipments", 0, 1000000, shipments, error)
        || !numberOption(o, "--seed", 0, 999999999999999999LL, seed, error))
        return usage(error);
    DayTotals totals;
    if (!AddDay(args[1], date, static_cast<int>(shipments), static_cast<std::uint64_t>(seed), totals, error))
        return fail(error);
    std::printf("day %s added: %ld shipments in %ld rows, %ld packages and %ld letters\n", DateText(date).c_str(),
                totals.shipments, totals.rows, totals.packages, totals.letters);
    return kSuccess;
}

// The tracking run as the program does it, without a window: the settings store, the process
// session and the link over the installation's own registry file.
int track(const std::vector<std::string> &args)
{
    const Options o = parseOptions(args, 2, {"--limit"}, {});
    if (!o.error.empty())
        return usage(o.error);
    // Stays -1 when --limit is absent and is passed to AddTrackingRequests as is.
    long long limit = -1;
    std::string error;
    if (!numberOption(o, "--limit", 0, 100000000, limit, error))
        return usage(error);
    const std::string dir = args[1];
    // NORVANEX.INI marks an installation; it is also the settings file opened below.
    if (!pathExists(joinPath(dir, "NORVANEX.INI")))
        return fail("no installation in " + dir + " (NORVANEX.INI is missing)");
    // Both variables are exported before any link component is created; the last argument 1 of
    // setenv overwrites a value already set.
    if (pathExists(joinPath(dir, "registry.ini")))
        setenv("ZEP_REGISTRY", joinPath(dir, "registry.ini").c_str(), 1);
    setenv("ZEPXMIT_HOME", dir.c_str(), 1);

    // A negative result means failure with error filled; otherwise it is the number of new
    // requests, printed as "new" below.
    const long added = AddTrackingRequests(dir, limit, error);
    if (added < 0)
        return fail(error);
    // Setup is nested: session, then settings, then the link. Teardown runs in reverse: the link
    // session is closed and the settings instance cleared inside the block, the settings object is
    // destroyed at its closing brace, and only then are the process session cleared and the data
    // closed.
    std::unique_ptr<DataSession> session = OpenData();
    setProcessSession(session.get());
    int result = kSuccess;
    {
        TSystemSettings settings(joinPath(dir, "NORVANEX.INI"), true, *session);
        // The global instance points at a stack object, so it is reset to nullptr before that
        // object goes out of scope.
        TSystemSettings::setInstance(&settings);
        CreateLinkComponents(nullptr);
        InstallRequestHandlers();
        std::string message;
        // A failed connection skips TrackNumbers; result keeps that first failure, and
        // CloseLinkSession runs in both cases.
        if (!ConnectDataCentre(message))
            result = fail("cannot connect to the data centre: " + message);
        else if (!TrackNumbers(message))
            result = fail("the tracking run failed: " + message);
        CloseLinkSession();
        TSystemSettings::setInstance(nullptr);
    }
    setProcessSession(nullptr);
    CloseData(session);
    // Counted after everything is closed, and also when the run failed, so partial results are
    // still printed; the exit code is still result.
    const TrackingCounts c = CountTracking(dir);
    std::printf("tracked %ld numbers (%ld new): %ld answered, %ld unknown to the data centre, %ld delivered\n",
                c.requested, added, c.answered, c.refused, c.delivered);
    return result;
}

int summary(const std::vector<std::string> &args)
{
    // args must be exactly {"summary", DIR}; any option makes it a usage error.
    if (args.size() != 2)
        return usage("summary takes the directory only");
    if (!pathExists(joinPath(args[1], "NORVANEX.INI")))
        return fail("no installation in " + args[1] + " (NORVANEX.INI is missing)");
    const std::string text = Summary(args[1]);
    // fwrite writes the text byte for byte with no format interpretation; a write error is caught
    // by ferror in main.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kSuccess;
}

int run(const std::vector<std::string> &args)
{
    // Help is given only when it is the sole argument; "install --help" reaches install and is
    // refused there as an unknown option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::printf("%s%s", kUsage, kHelp);
        return kSuccess;
    }
    // Example: no arguments give "no command"; "install" alone gives "no directory".
    if (args.size() < 2)
        return usage(args.empty() ? "no command" : "no directory");
    const std::string &command = args[0];
    // Each command receives the full args, with the command at 0 and DIR at 1.
    if (command == "install")
        return install(args);
    if (command == "day")
        return day(args);
    if (command == "track")
        return track(args);
    if (command == "summary")
        return summary(args);
    return usage("unknown command " + command);
}

} // namespace
} // namespace zep::demo

int main(int argc, char **argv)
{
    // Created first, because besideTool asks it for the application directory.
    QCoreApplication app(argc, argv);
    try {
        // argv[0], the program name, is dropped, so args[0] is the command.
        const int rc = zep::demo::run(std::vector<std::string>(argv + 1, argv + argc));
        std::fflush(stdout);
        // Flushing before ferror catches a failed write to stdout and turns it into exit code 2,
        // even after a successful command.
        return std::ferror(stdout) ? 2 : rc;
    } catch (const std::exception &e) {
        // An exception escaping any command is reported like fail and gives 2.
        std::fprintf(stderr, "zep-demodata: %s\n", e.what());
        return 2;
    }
}
