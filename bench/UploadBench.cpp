// The upload at scale: days of 1,000, 10,000 and 100,000 shipments made by the demo data
// generator; for each, the time to build the day's PLD file (the send excluded: the link is
// not connected, so the send returns at once), the peak memory of the process that builds it,
// and, as the baseline measured in the same run, reading the day's tables and writing a file
// of the PLD file's size with plain I/O. Then, apart, the send: the installation is
// commissioned by zepxmit at the reference data centre on 127.0.0.1, and the build is run
// again with the link connected; the send is what that run takes beyond the build. Also the
// start-up time of zepxmit to its first job.
//
//   zep_upload_bench --workdir DIR [--sizes 1000,10000,100000] [--runs N]
//                                    (the fastest of N builds and baselines, the median of N
//                                    start-ups; 5 by default)
//   zep_upload_bench --build DIR    one build over the installation in DIR, in this process
//                                    (to run under a profiler); prints seconds, result, bytes
//                                    and peak KiB
#include "data/DemoData.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "link/Exchange.h"
#include "link/LinkSettings.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "upload/Upload.h"

#include <QCoreApplication>
#include <QProcess>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double cpuSecondsOfProcess()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What a build reports from its own process.
struct BuildFigures {
    double seconds = 0;
    double cpuSeconds = 0; // user and system time: steadier than `seconds` on a busy machine
    long peakKiB = 0;
    long long pldBytes = 0;
    int result = 0;
};

// The first manifest of the installation's pldstat.
struct Manifest {
    std::string number, sequence;
    bool metric = false;
    std::chrono::year_month_day date{};
};

Manifest firstManifest(zep::DataSession &session, const std::string &dataDir)
{
    Manifest m;
    zep::DataTable *t = zep::mOpen(session, zep::joinPath(dataDir, "pldstat"), "");
    zep::d4top(t);
    m.number = zep::fetch(t, "ManiNum");
    m.sequence = zep::fetch(t, "SeqNo");
    m.metric = zep::tfetch(t, "metric");
    m.date = zep::dtfetch(t, "FileDate");
    zep::d4close(t);
    return m;
}

// Builds the first manifest's file in this process (called in a child process); with
// `send`, the link is connected first, so that the file is also sent.
BuildFigures buildInThisProcess(const std::string &dir, bool send)
{
    setenv("ZEPXMIT_HOME", dir.c_str(), 1);
    setenv("ZEP_REGISTRY", zep::joinPath(dir, "registry.ini").c_str(), 1);
    int argc = 1;
    char name[] = "zep_upload_bench";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    auto session = zep::OpenData();
    zep::setProcessSession(session.get());
    session->setReporter([](int, const std::string &message) { std::fprintf(stderr, "%s\n", message.c_str()); });
    zep::TSystemSettings settings(zep::joinPath(dir, "NORVANEX.INI"), true, *session);
    zep::TSystemSettings::setInstance(&settings);
    const Manifest m = firstManifest(*session, settings.dataDir());
    BuildFigures f;
    if (send) {
        zep::CreateLinkComponents(nullptr);
        std::string message;
        if (!zep::ConnectDataCentre(message)) {
            std::fprintf(stderr, "cannot connect: %s\n", message.c_str());
            f.result = -1001;
            return f;
        }
    }

    const double cpuStart = cpuSecondsOfProcess();
    const Clock::time_point start = Clock::now();
    {
        zep::TUpload upload;
        std::string message;
        f.result = upload.BuildFile(nullptr, m.number, message, m.metric, m.sequence, m.date);
    }
    f.seconds = secondsSince(start);
    f.cpuSeconds = cpuSecondsOfProcess() - cpuStart;
    const std::string pld = zep::joinPath(zep::joinPath(dir, "pld"), "pld" + m.sequence + ".txt");
    f.pldBytes = fs::exists(pld) ? static_cast<long long>(fs::file_size(pld)) : 0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    f.peakKiB = usage.ru_maxrss;
    zep::TSystemSettings::setInstance(nullptr);
    zep::setProcessSession(nullptr);
    return f;
}

// Runs the build in a fresh process, so that its peak memory is its own.
BuildFigures build(const std::string &dir)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const BuildFigures f = buildInThisProcess(dir, false);
        if (write(channel[1], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
            _exit(1);
        _exit(0);
    }
    close(channel[1]);
    BuildFigures f;
    if (read(channel[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
        f.result = -1000;
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return f;
}

// The baseline: the day's tables read whole, and a file of `bytes` written, with plain I/O.
double baseline(const std::string &dir, long long bytes)
{
    std::vector<char> buf(1 << 20);
    const Clock::time_point start = Clock::now();
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.size() != 11 || std::strchr("SPIDMspidm", name[0]) == nullptr)
            continue; // the day's tables: S<yymmdd>.dbf and the others
        std::FILE *in = std::fopen(entry.path().c_str(), "rb");
        while (in && std::fread(buf.data(), 1, buf.size(), in) > 0) {
        }
        if (in)
            std::fclose(in);
    }
    std::FILE *out = std::fopen(zep::joinPath(dir, "baseline.out").c_str(), "wb");
    for (long long left = bytes; out && left > 0; left -= static_cast<long long>(buf.size()))
        std::fwrite(buf.data(), 1, static_cast<size_t>(std::min<long long>(left, buf.size())), out);
    if (out)
        std::fclose(out);
    const double seconds = secondsSince(start);
    fs::remove(zep::joinPath(dir, "baseline.out"));
    return seconds;
}

// Builds and sends in a new process of this program ("--send DIR"), which prints the figures;
// a forked process would share the Qt application this one has by then.
BuildFigures buildAndSend(const QString &self, const std::string &dir)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, {"--send", QString::fromStdString(dir)});
    BuildFigures f;
    f.result = -1000;
    if (p.waitForFinished(600000)) {
        const QList<QByteArray> figures = p.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() == 4) {
            f.seconds = figures[0].toDouble();
            f.result = figures[1].toInt();
            f.pldBytes = figures[2].toLongLong();
            f.peakKiB = figures[3].toLong();
        }
    }
    return f;
}

// The reference data centre on 127.0.0.1 (an ephemeral port), its store in `storeDir`; its
// address, or empty when it did not start.
std::string startDataCentre(QProcess &dc, const std::string &storeDir)
{
    dc.start(ZEP_DATACENTRE, {"--listen", "127.0.0.1:0", "--store", QString::fromStdString(storeDir)});
    QByteArray line;
    while (dc.waitForStarted(10000) && !line.contains('\n') && dc.waitForReadyRead(10000))
        line += dc.readAllStandardOutput();
    const QByteArray prefix = "listening on ";
    const int at = line.indexOf(prefix);
    return at < 0 ? std::string() : line.mid(at + prefix.size()).trimmed().toStdString();
}

// Sets up a run of zepxmit over the installation in `dir`, off screen, as a host starts it.
void overInstallation(QProcess &p, const std::string &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEPXMIT_HOME", QString::fromStdString(dir));
    env.insert("ZEP_REGISTRY", QString::fromStdString(zep::joinPath(dir, "registry.ini")));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
}

// Points the installation at the data centre and commissions it there with zepxmit /C.
bool commission(const std::string &dir, const std::string &url)
{
    if (!zep::IniFile(zep::joinPath(dir, "registry.ini")).writeString("ZEPlinkHTTP", "URL", url))
        return false;
    QProcess p;
    overInstallation(p, dir);
    fs::remove(zep::joinPath(dir, "success.txt"));
    p.start(ZEPXMIT, {"/C"});
    return p.waitForFinished(60000) && fs::exists(zep::joinPath(dir, "success.txt"));
}

double startup(const std::string &dir, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        overInstallation(p, dir);
        const Clock::time_point start = Clock::now();
        p.start(ZEPXMIT, {"/Q"});
        p.waitForFinished(30000);
        times.push_back(secondsSince(start) - 0.5); // the first job waits for the 500 ms timer
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "--send") == 0 || std::strcmp(argv[1], "--build") == 0)) {
        const BuildFigures f = buildInThisProcess(argv[2], std::strcmp(argv[1], "--send") == 0);
        std::printf("%.6f %d %lld %ld\n", f.seconds, f.result, f.pldBytes, f.peakKiB);
        return 0;
    }
    std::string workdir = "bench-data";
    std::vector<int> sizes = {1000, 10000, 100000};
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--workdir") == 0)
            workdir = argv[i + 1];
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--sizes") == 0) {
            sizes.clear();
            for (const char *p = argv[i + 1]; *p;) {
                sizes.push_back(std::atoi(p));
                p = std::strchr(p, ',') ? std::strchr(p, ',') + 1 : p + std::strlen(p);
            }
        }
    }

    std::printf("%-10s %10s %10s %10s %8s %10s %12s\n", "shipments", "build s", "build cpu", "base s", "ratio",
                "peak MiB", "PLD bytes");
    std::string smallest;
    std::vector<std::pair<std::string, BuildFigures>> built;
    for (int size : sizes) {
        const std::string dir = zep::joinPath(workdir, "upload-" + std::to_string(size));
        if (!fs::exists(zep::joinPath(dir, "NORVANEX.INI"))) {
            fs::remove_all(dir);
            zep::demo::InstallOptions options;
            options.days = 1;
            options.shipments = size;
            options.seed = 7;
            options.languageTable = ZEP_LANGUAGE_TABLE;
            zep::demo::InstallTotals totals;
            std::string error;
            if (!zep::demo::Install(dir, options, totals, error)) {
                std::fprintf(stderr, "cannot make %s: %s\n", dir.c_str(), error.c_str());
                return 1;
            }
        }
        if (smallest.empty())
            smallest = dir;
        // The fastest of `runs` builds and of `runs` baselines: on a shared machine the
        // slower runs measure the neighbours.
        BuildFigures f = build(dir);
        double base = baseline(dir, f.pldBytes);
        for (int run = 1; run < runs; ++run) {
            const BuildFigures again = build(dir);
            if (again.seconds < f.seconds)
                f = again;
            base = std::min(base, baseline(dir, f.pldBytes));
        }
        std::printf("%-10d %10.3f %10.3f %10.3f %7.2fx %10.1f %12lld%s\n", size, f.seconds, f.cpuSeconds, base,
                    base > 0 ? f.seconds / base : 0.0, static_cast<double>(f.peakKiB) / 1024.0, f.pldBytes,
                    f.result == -9 ? "" : "  (unexpected result)");
        built.emplace_back(dir, f);
    }

    int qargc = 1;
    char name[] = "zep_upload_bench";
    char *qargv[] = {name, nullptr};
    QCoreApplication app(qargc, qargv);
    const QString self = QString::fromLocal8Bit(argv[0]);

    // The send through the link to the reference data centre, apart from the build.
    const std::string store = zep::joinPath(workdir, "dc-store");
    fs::remove_all(store);
    fs::create_directories(store);
    QProcess dc;
    const std::string url = startDataCentre(dc, store);
    if (url.empty()) {
        std::fprintf(stderr, "the reference data centre did not start: no send figures\n");
    } else {
        std::printf("\n%-10s %12s %10s %10s %10s\n", "shipments", "build+send s", "send s", "MB/s", "peak MiB");
        for (const auto &[dir, buildOnly] : built) {
            if (!commission(dir, url)) {
                std::fprintf(stderr, "cannot commission %s at %s\n", dir.c_str(), url.c_str());
                continue;
            }
            const BuildFigures f = buildAndSend(self, dir);
            const double send = f.seconds - buildOnly.seconds;
            std::printf("%-10s %12.3f %10.3f %10.1f %10.1f%s\n", fs::path(dir).filename().c_str() + 7, f.seconds, send,
                        send > 0 ? static_cast<double>(f.pldBytes) / 1e6 / send : 0.0,
                        static_cast<double>(f.peakKiB) / 1024.0, f.result == 0 ? "" : "  (not sent)");
        }
        dc.terminate();
        dc.waitForFinished(5000);
    }

    if (!smallest.empty()) {
        std::printf("\nstart-up of zepxmit to its first job (500 ms timer excluded), median of %d: %.0f ms\n", runs,
                    startup(smallest, runs) * 1000.0);
    }
    return 0;
}
