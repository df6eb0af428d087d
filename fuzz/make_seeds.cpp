// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the generated part of the fuzz targets' seed corpora: one folder per target below the
// directory given on the command line. The sample save, the name tables and the test fixtures
// are added beside these by whoever runs the fuzzers (tools/fuzz.sh, the smoke tests).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include "support/savebuilder.h"

namespace {

namespace fs = std::filesystem;

// Generates small seed inputs and writes them into one folder per fuzz target. main takes the root
// directory and hands each generator its own subfolder; the generators build byte strings and pass
// them to this function, which creates the folder when needed and opens files in binary mode, so
// line endings and raw bytes reach the disk unchanged. File names are fixed, so a second run
// overwrites its own seeds and leaves other files in the folders alone.
void Write(const fs::path& dir, const std::string& name, std::string_view bytes) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A country block in the game's layout.
// A seed's file name: a prefix and a number.
std::string Numbered(std::string_view prefix, int number) {
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

std::string Block(const std::string& tag, const std::string& badboy, const std::string& treasury) {
    // Fields not named here keep the builder's defaults.
    return tovix::testing::CountryBlock({.tag = tag, .badboy = badboy, .treasury = treasury});
}

void Scanner(const fs::path& dir) {
    const std::string header = "header = {\r\n}\r\n";
    Write(dir, "two", header + Block("SWE", "3", "120.5") + Block("swe", "-7", "-0.5"));
    // Bare LF line ends, with a lone point, a lone minus and an exponent standing where numbers
    // go.
    Write(dir, "lf",
          "header = {\ncountry = {\n tag = DAN\n badboy = 1\n major = no\n"
          " treasury = 1e5\n income = .\n inflation = -\n technology = {\n"
          " land = { level = 1 }\n naval = { level = 2 }\n"
          " stability = { level = 3 }\n trade = { level = 4 }\n"
          " infra = { level = 5 }\n}\n}\n");
    std::string noTechnology = Block("NOR", "1", "2");
    // Erases from the technology entry to the end of the block, its closing part included, so the
    // next block follows an unfinished one. Without that entry in the builder's text, find gives
    // npos and erase throws.
    noTechnology.erase(noTechnology.find(" technology"));
    Write(dir, "no-technology", header + noTechnology + Block("FIN", "2", "3"));
    // The cut applies to the block alone; the header stays whole.
    Write(dir, "truncated", header + Block("SWE", "3", "1").substr(0, 60));
    Write(dir, "bad-integer", header + Block("SWE", "2.5", "1"));
    // A 1 followed by 400 zeros is 1e400, beyond the largest double of about 1.8e308.
    Write(dir, "overflow", header + Block("SWE", "1", "1" + std::string(400, '0')));
}

void NameTable(const fs::path& dir) {
    // Mixes a tag repeated in another case, a four-letter tag, an empty name, rows of differing
    // length and a row after REB.
    Write(dir, "table",
          "Tag;English;French;X\r\nMIN;Ming;Ming;X\r\nSWE;Sweden;Suede;X\r\n"
          "swe;Second;;X\r\nABCD;Long;X\r\nXYZ;;Empty;X\r\nREB;Rebels;Rebelles;X\r\n"
          "FRA;France;France;X\r\n");
    // Line ends vary within one file: LF, CRLF and two CRs in a row. A lower-case reb comes before
    // REB.
    Write(dir, "odd-lines", "AAA;Alpha\nBBB;Beta;X\r\rreb;x;\r\nREB;Rebels;\r\n");
    Write(dir, "no-reb", "MIN;Ming;\r\nSWE;Sweden;\r\n");
}

void Numbers(const fs::path& dir) {
    // Besides malformed text, these sit on limits: both sides of the 32-bit integer range, the
    // largest double and a value that overflows just above it, the smallest subnormal and a value
    // just under half of it, and 2^53 + 1, which no double holds exactly.
    const char* const tokens[] = {
        "120.5",
        "-0.025",
        ".",
        "-.",
        "1e5",
        "1E-2",
        "  7",
        "7 ",
        "+",
        "-",
        "1.2.3",
        "00012",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",
        "1e-310",
        "e5",
        "0.000000000000000000001e+21",
        "9007199254740993",
    };
    int i = 0;
    // Names follow the position in the array, so a token inserted in the middle shifts the names
    // of those after it.
    for (const char* token : tokens) Write(dir, Numbered("n", i++), token);
}

void CellText(const fs::path& dir) {
    // Includes ties such as 2.5, values that carry when rounded (999.96 to one decimal is 1000.0),
    // small negatives that round to zero, and 999999999999999872, the nearest double below 1e18.
    const double values[] = {
        2.5,
        -2.5,
        1234.5,
        -0.4,
        -0.6,
        12.25,
        999.96,
        -0.04,
        -0.05,
        -3,
        0.1234,
        0.00005,
        -0.00004,
        0.01005,
        -1,
        4.35,
        0.0,
        -0.0,
        1.5e18,
        1e18,
        999999999999999872.0,
        0.5,
        0.005,
        0.045,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    int i = 0;
    for (const double v : values) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        std::string bytes;
        // Shifting puts the lowest byte first whatever the host's byte order: 2.5, bits
        // 0x4004000000000000, becomes six zero bytes, then 04 and 40. The decimal symbol follows
        // as the ninth byte.
        for (int b = 0; b < 8; ++b) bytes += static_cast<char>((bits >> (8 * b)) & 0xFF);
        Write(dir, Numbered("v", i) + "-point", bytes + ".");
        Write(dir, Numbered("v", i) + "-comma", bytes + ",");
        ++i;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const fs::path root(argv[1]);
    Scanner(root / "scanner");
    NameTable(root / "nametable");
    Numbers(root / "numbers");
    CellText(root / "celltext");
    Scanner(root / "loading");  // the loading target reads saves too
    return 0;
}
