// SPDX-License-Identifier: GPL-3.0-or-later
// The stages of tovix-table, timed one by one on one save and its name table (by default the
// 20,000-country save that bench/run.sh generates):
//
//   tovix-stages-bench [benchmark flags] [SAVE NAMES]
//   tovix-stages-bench --fresh [SAVE NAMES]
//
// The first form repeats each stage in-process with Google Benchmark, on the output of the
// stages before it, prepared outside the timing; memory freed by one repetition may serve the
// next. The second runs the stages once, in order, in this new process, as tovix-table does, and
// prints each one's milliseconds and (where the system tells) page faults: fresh memory is what
// a real run pays for, so run it several times and take medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "order/markedtags.h"
#include "order/sortorder.h"
#include "save/countryrec.h"
#include "save/gamedate.h"
#include "save/loadsavefile.h"
#include "save/nametable.h"
#include "save/readfile.h"
#include "save/savetext.h"
#include "save/scanner.h"
#include "table/tableformat.h"

#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#define TOVIX_HAVE_RUSAGE 1
#endif

namespace {

std::string g_savePath = "/tmp/tovix-bench/many.eug";
std::string g_namesPath = "/tmp/tovix-bench/many.csv";

using namespace tovix;

std::string ReadBytes(const std::string& path) {
    std::string bytes;
    save::ReadWholeFile(path, bytes);
    return bytes;
}

// The save's text after loading, once per process.
const std::string& LoadedText() {
    static const std::string text = [] {
        save::SaveText saveText;
        save::LoadBuffers buffers;
        if (!save::LoadSaveFile(g_savePath, saveText, buffers)) {
            std::fprintf(stderr, "%s is not a save\n", g_savePath.c_str());
            std::exit(1);
        }
        return std::string(saveText.Remaining());
    }();
    return text;
}

const save::CountryNames& Names() {
    static const save::CountryNames names = [] {
        save::CountryNames n;
        save::LoadCountryNames(g_namesPath, n);
        return n;
    }();
    return names;
}

// The countries as the scan leaves them, unsorted.
const save::CountryList& Scanned() {
    static const save::CountryList countries = [] {
        save::SaveText text;
        text.Assign(LoadedText());
        save::CountryList list;
        order::MarkedTags marked;
        save::NullProgress progress;
        save::ScanAllCountries(text, list, {Names(), marked, progress});
        return list;
    }();
    return countries;
}

void Load(benchmark::State& state) {
    for (auto _ : state) {
        save::SaveText text;
        save::LoadBuffers buffers;
        benchmark::DoNotOptimize(save::LoadSaveFile(g_savePath, text, buffers));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * LoadedText().size()));
}

void ParseNames(benchmark::State& state) {
    const std::string bytes = ReadBytes(g_namesPath);
    for (auto _ : state) {
        save::CountryNames names;
        save::ParseCountryNames(bytes, names);
        benchmark::DoNotOptimize(names.Count());
    }
}

// A run-on table of 1 MB: "MIN;", lines without a ";" from their fifth character on, and one ";"
// at the very end, so that every name runs to the end of the table. Each entry once copied the
// rest of the table (100 KB took 499 MB and 6.7 s); it must take well under a second.
void ParseRunOnNames(benchmark::State& state) {
    std::string bytes = "MIN;";
    while (bytes.size() < (std::size_t{1} << 20)) bytes += "abcdefghijklmnopqrstuvwxyz\r\n";
    bytes += "REB;Rebels;\r\n";
    for (auto _ : state) {
        save::CountryNames names;
        save::ParseCountryNames(bytes, names);
        benchmark::DoNotOptimize(names.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void Scan(benchmark::State& state) {
    const save::CountryNames& names = Names();
    order::MarkedTags marked;
    marked.Add("MIN");
    save::NullProgress progress;
    const save::ScanContext context{names, marked, progress};
    for (auto _ : state) {
        state.PauseTiming();
        save::SaveText text;
        text.Assign(LoadedText());
        save::CountryList countries;
        state.ResumeTiming();
        save::ScanAllCountries(text, countries, context);
        benchmark::DoNotOptimize(countries.Count());
    }
    state.counters["countries"] = static_cast<double>(Scanned().Count());
}

// The header's date, which every scan reads before the countries: beside Scan it must not show.
void HeaderDate(benchmark::State& state) {
    const std::string_view text = LoadedText();
    for (auto _ : state) benchmark::DoNotOptimize(save::HeaderDate(text));
}

// The argument is the sort key promoted before sorting: 0 keeps the first order (marked, then
// by tag), 8 sorts by Land, whose many ties go on to the later keys.
void Sort(benchmark::State& state) {
    order::SortOrder order;
    order.PromoteSortKey(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        save::CountryList countries = Scanned();
        state.ResumeTiming();
        order::SortCountries(countries, order);
        benchmark::DoNotOptimize(countries.Count());
    }
}

void WriteTsv(benchmark::State& state) {
    save::CountryList countries = Scanned();
    order::SortCountries(countries, order::SortOrder());
    for (auto _ : state) {
        std::string out;
        table::WriteTsv(countries, '.', out);
        benchmark::DoNotOptimize(out.data());
    }
}

// One name that runs on for 1.2 MB and 2,000 countries of its tag: the scan (a look-up per
// country), the copy of the list that a rebuild keeps for the next comparison, and a sort by the
// country's name. The countries share the one name, so none of it depends on the name's length;
// each once copied the name per country (2.4 GB for this list).
void ScanSharedRunOnName(benchmark::State& state) {
    std::string table = "MIN;Ming;\r\nLON;";
    while (table.size() < 1200000) table += "and on and on and on\r\n";
    table += ";\r\nREB;Rebels;\r\n";
    save::CountryNames names;
    save::ParseCountryNames(table, names);
    std::string saveText;
    for (int i = 0; i < 2000; ++i) {
        saveText += "country = {\r\n tag = LON\r\n badboy = 3\r\n major = yes\r\n treasury = " +
                    std::to_string(i) +
                    "\r\n income = 1\r\n inflation = 0\r\n technology = {\r\n"
                    "  land = { level = 1 }\r\n  naval = { level = 1 }\r\n"
                    "  stability = { level = 1 }\r\n  trade = { level = 1 }\r\n"
                    "  infra = { level = 1 }\r\n }\r\n}\r\n";
    }
    order::MarkedTags marked;
    save::NullProgress progress;
    order::SortOrder byName;
    byName.PromoteSortKey(save::SortKeyOf(save::ColumnIndex(save::Column::Country)));
    for (auto _ : state) {
        save::SaveText text;
        text.Assign(saveText);
        save::CountryList countries;
        save::ScanAllCountries(text, countries, {names, marked, progress});
        const save::CountryList kept = countries;
        order::SortCountries(countries, byName);
        benchmark::DoNotOptimize(kept.Count());
    }
}

BENCHMARK(Load)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanSharedRunOnName)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseNames)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseRunOnNames)->Unit(benchmark::kMillisecond);
BENCHMARK(Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(HeaderDate)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sort)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteTsv)->Unit(benchmark::kMillisecond);

long PageFaults() {
#ifdef TOVIX_HAVE_RUSAGE
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
#else
    return -1;
#endif
}

// One pass through the stages of tovix-table --tsv, each timed as it runs.
int RunFresh() {
    using Clock = std::chrono::steady_clock;
    auto mark = Clock::now();
    long faults = PageFaults();
    const auto lap = [&](const char* stage) {
        const auto now = Clock::now();
        const long nowFaults = PageFaults();
        std::printf("%s %.2f ms %ld faults\n", stage,
                    std::chrono::duration<double, std::milli>(now - mark).count(),
                    nowFaults - faults);
        mark = now;
        faults = nowFaults;
    };
    save::CountryNames names;
    save::LoadCountryNames(g_namesPath, names);
    lap("names");
    save::SaveText text;
    save::LoadBuffers buffers;
    if (!save::LoadSaveFile(g_savePath, text, buffers)) return 1;
    lap("load");
    save::CountryList countries;
    order::MarkedTags marked;
    save::NullProgress progress;
    save::ScanAllCountries(text, countries, {names, marked, progress});
    lap("scan");
    order::SortCountries(countries, order::SortOrder());
    lap("sort");
    std::string table;
    table::WriteTsv(countries, '.', table);
    lap("tsv");
    return 0;
}

// Takes SAVE and NAMES when the arguments left (argv[first] on) are those two; false when they
// are anything but those two or none.
bool TakePaths(int argc, char** argv, int first) {
    if (argc - first == 2) {
        g_savePath = argv[first];
        g_namesPath = argv[first + 1];
    }
    return argc - first == 2 || argc == first;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--fresh") == 0) {
        if (!TakePaths(argc, argv, 2)) {
            std::fprintf(stderr, "usage: tovix-stages-bench --fresh [SAVE NAMES]\n");
            return 64;
        }
        return RunFresh();
    }
    benchmark::Initialize(&argc, argv);
    if (!TakePaths(argc, argv, 1)) {
        std::fprintf(stderr, "usage: tovix-stages-bench [benchmark flags] [SAVE NAMES]\n");
        return 64;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
