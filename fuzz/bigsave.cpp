// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark helper for large saves; not a test.
//
//   tovix_bigsave generate PATH MEGABYTES [--lf] [--no-major]
//       writes a save of about MEGABYTES MiB made of country blocks of about 1.5 KiB each, with
//       CR LF line ends (LF with --lf); --no-major leaves the "major = " line out of every block
//       but the first, so each country's search for it runs to the end of the text.
//   tovix_bigsave scan PATH [LOADS]
//       loads and scans the save LOADS times (default 1), as refreshes do, and prints the
//       countries found and the seconds each step took. Run it under /usr/bin/time -v for the
//       peak memory.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "save/countryrec.h"
#include "save/error.h"
#include "save/loadsavefile.h"
#include "save/scanner.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string Tag(long n) {
    std::string tag(3, 'A');
    for (int i = 2; i >= 0; --i) {
        tag[static_cast<std::size_t>(i)] = static_cast<char>('A' + n % 26);
        n /= 26;
    }
    return tag;
}

std::string Block(long n, bool withMajor, std::string_view eol) {
    const std::string e(eol);
    std::string b =
        "country = {" + e + "  tag = " + Tag(n) + e + "  badboy = " + std::to_string(n % 30) + e;
    if (withMajor) b += "  major = " + std::string(n % 7 == 0 ? "yes" : "no") + e;
    b += "  treasury = " + std::to_string(n % 1000) + ".250" + e + "  income = 12.5" + e +
         "  inflation = 0.015" + e;
    // Lines the scanner passes over, as a real save has them in every block.
    for (int i = 0; i < 24; ++i) {
        b += "  flags = { province = " + std::to_string(n * 31 % 997 + i) +
             " value = 0.000 owner = \"" + Tag(n) + "\" }" + e;
    }
    b += "  technology = {" + e + "    land = { level = 12 }" + e + "    naval = { level = 9 }" +
         e + "    stability = { level = -1 }" + e + "    trade = { level = 4 }" + e +
         "    infra = { level = 3 }" + e + "  }" + e + "}" + e;
    return b;
}

int Generate(const std::string& path, long megabytes, bool lf, bool noMajor) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    const std::string_view eol = lf ? "\n" : "\r\n";
    const long long target = megabytes * 1024LL * 1024LL;
    std::string chunk = "header = {" + std::string(eol) + "}" + std::string(eol);
    long long written = 0;
    long n = 0;
    while (written < target) {
        while (chunk.size() < (1u << 20)) chunk += Block(n, !noMajor || n == 0, eol), ++n;
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        written += static_cast<long long>(chunk.size());
        chunk.clear();
    }
    std::printf("wrote %s: %lld bytes, %ld countries\n", path.c_str(), written, n);
    return out ? 0 : 1;
}

int Scan(const std::string& path, int loads) {
    tovix::save::SaveText text;
    tovix::save::LoadBuffers buffers;
    tovix::save::CountryNames names;
    tovix::save::NoTags tags;
    tovix::save::NullProgress progress;
    const tovix::save::ScanContext ctx{names, tags, progress};
    tovix::save::CountryList countries;
    for (int i = 0; i < loads; ++i) {
        const auto start = Clock::now();
        if (!tovix::save::LoadSaveFile(path, text, buffers)) {
            std::fprintf(stderr, "not a save: %s\n", path.c_str());
            return 1;
        }
        const double loaded = Seconds(start);
        const auto scanStart = Clock::now();
        try {
            tovix::save::ScanAllCountries(text, countries, ctx);
        } catch (const tovix::save::Error& e) {
            std::fprintf(stderr, "scan failed: %s\n", e.what());
            return 1;
        }
        std::printf("load %d: %.2f s load, %.2f s scan, %zu countries\n", i + 1, loaded,
                    Seconds(scanStart), countries.Count());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc >= 4) {
        bool lf = false, noMajor = false;
        for (int i = 4; i < argc; ++i) {
            const std::string_view opt = argv[i];
            lf = lf || opt == "--lf";
            noMajor = noMajor || opt == "--no-major";
        }
        return Generate(argv[2], std::atol(argv[3]), lf, noMajor);
    }
    if (mode == "scan" && argc >= 3) return Scan(argv[2], argc > 3 ? std::atoi(argv[3]) : 1);
    std::fprintf(stderr,
                 "usage: tovix_bigsave generate PATH MEGABYTES [--lf] [--no-major]\n"
                 "       tovix_bigsave scan PATH [LOADS]\n");
    return 2;
}
