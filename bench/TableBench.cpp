// Table engine benchmarks: a full scan of a 100,000-record shipment table reading 10 fields
// per record, opening it with its tag, and 100,000 tag seeks; each beside a raw read of the
// same file from the page cache, and reported as a ratio to it.
//
//   zep_bench --workdir DIR [benchmark options]
#include "data/TableAccess.h"
#include "dbf/Table.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Used both to build the table and to check the work: the seek benchmark expects every one of this
// many keys to be found, and the scan and seek report this many items per iteration.
constexpr int kRecords = 100000;
constexpr int kFields = 160;
// Path of the benchmark table, set by main before any benchmark runs.
std::string g_table;

// A day's shipment table: 160 fields, about 2 KB per record. The ten fields the scan reads
// are spread over the record, as in the host's tables.
struct ReadField {
    const char *name;
    zep::dbf::FieldSpec field;
};

// The ten fields the scan reads, placed into the layout in this order.
const ReadField kRead[] = {
    {"TRACK_NO", {"TRACK_NO", 'C', 35, 0}},   {"SHIPMENTID", {"SHIPMENTID", 'N', 10, 0}},
    {"MANI_NUM", {"MANI_NUM", 'C', 12, 0}},   {"VOID", {"VOID", 'L', 1, 0}},
    {"US_DIRECT", {"US_DIRECT", 'L', 1, 0}},  {"CARRIER", {"CARRIER", 'N', 2, 0}},
    {"RS", {"RS", 'N', 2, 0}},                {"PKG_COUNT", {"PKG_COUNT", 'N', 5, 0}},
    {"TOT_WGT", {"TOT_WGT", 'N', 10, 1}},     {"ST_NAME", {"ST_NAME", 'C', 35, 0}},
};

// Every 16th position (0, 16, …, 144) takes the next read field, which places all ten exactly
// within 160 positions. The other 150 are F<nnn> fillers: numeric width 10 when the index is a
// multiple of 5, otherwise character width 12. That gives 113 + 30×10 + 120×12 = 1853 bytes of
// field data per record.
std::vector<zep::dbf::FieldSpec> layout()
{
    std::vector<zep::dbf::FieldSpec> fields;
    int next = 0;
    for (int i = 0; i < kFields; ++i) {
        if (i % 16 == 0 && next < 10) {
            fields.push_back(kRead[next++].field);
        } else {
            char name[12];
            std::snprintf(name, sizeof name, "F%03d", i);
            fields.push_back({name, (i % 5 == 0) ? 'N' : 'C', (i % 5 == 0) ? 10 : 12, 0});
        }
    }
    return fields;
}

// Unique per record because the full index is in the last eight digits; for example, i=12 gives
// "1Z999AA1" + "05" + "00000012".
std::string trackNo(int i)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "1Z999AA1%02d%08d", i % 7, i);
    return buf;
}

// An existing file is kept as it stands, so a table left in the work directory is reused instead
// of rebuilt. Any failure to create or append ends the program.
void makeTable(const std::string &path)
{
    if (std::filesystem::exists(path))
        return;
    std::fprintf(stderr, "creating %s (%d records)\n", path.c_str(), kRecords);
    std::string error;
    const auto fields = layout();
    if (!zep::dbf::Table::create(path, fields, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    auto t = zep::dbf::Table::open(path, zep::dbf::Table::Mode::ReadWrite, error);
    // One record buffer is reused, and every field is set again for each record before it is
    // appended.
    std::string rec = t->blankRecord();
    for (int i = 0; i < kRecords; ++i) {
        for (const auto &f : t->fields()) {
            std::string value;
            if (f.name == "TRACK_NO") value = trackNo(i);
            else if (f.name == "VOID" || f.name == "US_DIRECT") value = (i % 13 == 0) ? "T" : "F";
            else if (f.name == "ST_NAME") value = "Consignee number " + std::to_string(i);
            else if (f.type == 'N') value = std::to_string(i % (f.length >= 5 ? 9999 : 9));
            else value = f.name + "-" + std::to_string(i);
            zep::dbf::setText(rec.data(), f, value, error);
        }
        if (!t->appendRecord(rec.data(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
    }
}

// The baseline for the ratios: the whole file read in 1 MiB chunks with plain read calls.
void BM_RawRead(benchmark::State &state)
{
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(g_table.c_str(), O_RDONLY);
        size_t total = 0;
        unsigned sum = 0;
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) {
            total += static_cast<size_t>(n);
            // One byte per chunk is summed and passed to DoNotOptimize so the reads cannot be
            // dropped.
            sum += static_cast<unsigned char>(buf[static_cast<size_t>(n) / 2]);
        }
        ::close(fd);
        benchmark::DoNotOptimize(sum);
        state.SetBytesProcessed(static_cast<int64_t>(total));
    }
}

// Each iteration opens its own session and table, so the open is part of the measured time. It
// walks from the top with skip 1 until the skip stops returning success.
void BM_Scan10Fields(benchmark::State &state)
{
    for (auto _ : state) {
        auto session = zep::OpenData();
        zep::DataTable *t = zep::mOpen(*session, g_table, "");
        size_t chars = 0;
        double sum = 0;
        for (int rc = zep::d4top(t); rc == zep::r4success; rc = zep::d4skip(t, 1)) {
            chars += zep::fetch(t, "TRACK_NO").size() + zep::fetch(t, "MANI_NUM").size()
                     + zep::fetch(t, "ST_NAME").size();
            sum += static_cast<double>(zep::lfetch(t, "SHIPMENTID")) + zep::ifetch(t, "CARRIER")
                   + zep::ifetch(t, "RS") + zep::ifetch(t, "PKG_COUNT") + zep::dfetch(t, "TOT_WGT")
                   + zep::tfetch(t, "VOID") + zep::tfetch(t, "US_DIRECT");
        }
        // The table is closed before its session goes out of scope at the end of the iteration.
        zep::d4close(t);
        benchmark::DoNotOptimize(chars);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_OpenWithTag(benchmark::State &state)
{
    for (auto _ : state) {
        auto session = zep::OpenData();
        zep::DataTable *t = zep::mOpen(*session, g_table, "TRACK");
        benchmark::DoNotOptimize(t);
        zep::d4close(t);
    }
}

// Opening the table and building the keys happen before the timed loop, so only the seeks are
// measured. The fixed seed gives the same shuffled order on every run, away from file order.
void BM_Seek100k(benchmark::State &state)
{
    auto session = zep::OpenData();
    zep::DataTable *t = zep::mOpen(*session, g_table, "TRACK");
    std::vector<std::string> keys;
    keys.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        keys.push_back(trackNo(i));
    std::shuffle(keys.begin(), keys.end(), std::mt19937(12345));
    for (auto _ : state) {
        int found = 0;
        for (const std::string &k : keys)
            found += zep::d4seek(t, k) == zep::r4success;
        // A single miss marks the run as an error, which also keeps it out of the ratio summary.
        if (found != kRecords)
            state.SkipWithError("a seek missed");
        benchmark::DoNotOptimize(found);
    }
    zep::d4close(t);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Keeps each benchmark's time per iteration for the ratio summary.
class Collector : public benchmark::ConsoleReporter {
public:
    // Colour is used only when stdout is a terminal.
    Collector() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // Only plain iteration runs without error are kept; aggregates are skipped. A later
            // run of the same function overwrites an earlier one. Times are in each benchmark's
            // unit, milliseconds here.
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

} // namespace

BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan10Fields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWithTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Seek100k)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    std::string workdir = "bench-data";
    std::vector<char *> args;
    // "--workdir" and its value are taken out; everything else goes on to the benchmark library. A
    // trailing "--workdir" with no value is passed on unchanged.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--workdir") == 0 && i + 1 < argc)
            workdir = argv[++i];
        else
            args.push_back(argv[i]);
    }
    std::filesystem::create_directories(workdir);
    g_table = workdir + "/S990101.DBF";
    makeTable(g_table);

    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const auto raw = collector.times.find("BM_RawRead");
    // Without a usable raw-read time there is nothing to divide by, so the summary is skipped and
    // the exit is still 0.
    if (raw == collector.times.end() || raw->second <= 0)
        return 0;
    std::printf("\nratios to the raw read of the same file (%.1f MB, %.2f ms):\n",
                static_cast<double>(std::filesystem::file_size(g_table)) / 1e6, raw->second);
    // The map is ordered by name, so rows come out alphabetically; a 30 ms scan against a 10 ms
    // raw read prints 3.00x.
    for (const auto &[name, time] : collector.times) {
        if (name != "BM_RawRead")
            std::printf("  %-18s %8.2f ms  %5.2fx\n", name.c_str(), time, time / raw->second);
    }
    return 0;
}
