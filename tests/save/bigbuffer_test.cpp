// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/bigbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "save/loadsavefile.h"
#include "save/savetext.h"
#include "support/tempdir.h"

namespace tovix::save {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The lines of `bytes` read one at a time and written again with CR LF: the text ends at its first
// NUL; CR LF, a lone CR and a lone LF each end a line; text after the last line end is a line.
std::string LineByLine(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string out;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        out += line + "\r\n";
        line.clear();
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    }
    if (!line.empty()) out += line + "\r\n";
    return out;
}

// A text of `size` bytes from `alphabet`, the same for the same seed.
std::string RandomText(std::size_t size, std::string_view alphabet, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text(size, ' ');
    for (char& c : text) c = alphabet[pick(rng)];
    return text;
}

// Normalised in a ByteBuffer that starts with exactly `capacity` bytes of room.
std::string NormalisedInBuffer(std::string_view bytes, std::size_t capacity) {
    ByteBuffer buffer;
    buffer.Reserve(capacity);
    buffer.Assign(bytes);
    const bool hasLines = NormaliseLines(buffer);
    EXPECT_EQ(hasLines, !buffer.Empty());
    return std::string(buffer.View());
}

TEST(ByteBuffer, KeepsItsBytesWhileGrowingAcrossEveryKindOfBlock) {
    // Small blocks, large ones (from 2 MiB on) and the steps between them, both ways.
    ByteBuffer buffer;
    std::string expected;
    for (const std::size_t size : {std::size_t{10}, std::size_t{100000}, 2 * kMiB - 1, 2 * kMiB,
                                   3 * kMiB + 5, 9 * kMiB, 9 * kMiB + 1, 40 * kMiB}) {
        const std::string more = RandomText(size - expected.size(), "abcdefgh\r\n", 7);
        buffer.Append(more);
        expected += more;
        ASSERT_EQ(buffer.Size(), size);
        ASSERT_GE(buffer.Capacity(), size);
        ASSERT_EQ(buffer.View(), expected) << "at " << size;
    }
    buffer.Resize(kMiB / 2);  // far beyond the contents now: given back, contents kept
    buffer.TrimExcess();
    EXPECT_EQ(buffer.Capacity(), kMiB / 2);
    EXPECT_EQ(buffer.View(), std::string_view(expected).substr(0, kMiB / 2));

    ByteBuffer moved(std::move(buffer));
    EXPECT_TRUE(buffer.Empty());
    EXPECT_EQ(moved.View(), std::string_view(expected).substr(0, kMiB / 2));
    moved.Release();
    EXPECT_EQ(moved.Capacity(), 0u);
}

#ifdef __linux__
// The flags of the mapping that holds `address`, from /proc/self/smaps ("rd wr mr ... hg").
std::string MappingFlags(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

TEST(ByteBuffer, LargeBlocksStartOnAHugePageAndAskForHugePages) {
    for (const std::size_t size : {2 * kMiB, 5 * kMiB + 123, 64 * kMiB}) {
        ByteBuffer buffer;
        buffer.Reserve(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.Data()) % (2 * kMiB), 0u) << size;
        EXPECT_NE(MappingFlags(buffer.Data()).find(" hg"), std::string::npos)
            << size << ": " << MappingFlags(buffer.Data());
        // Grown (perhaps moved by remapping), it still is.
        buffer.Resize(size);
        buffer.Data()[size - 1] = 'x';
        buffer.Reserve(3 * size);
        EXPECT_EQ(buffer.Data()[size - 1], 'x');
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.Data()) % (2 * kMiB), 0u) << size;
        EXPECT_NE(MappingFlags(buffer.Data()).find(" hg"), std::string::npos) << size;
    }
}
#endif

// Widening LF and lone CR line ends to CR LF in place gives what reading line by line gives:
// short texts of line ends, NULs and letters in every mix, and long ones whose line ends fall at
// every offset of the 64-byte steps, each with no room to spare (the buffer must grow), with room
// enough (it must not move), and in the std::string form.
TEST(NormaliseLines, WideningInPlaceAgreesWithReadingLineByLine) {
    struct Mix {
        std::string_view alphabet;
        std::size_t maxSize;
    } const mixes[] = {
        {"a\r\n", 40},
        {"ab\n", 300},
        {"ab\r", 300},
        {"abcdefgh\r\n\n", 2000},
        {std::string_view("ab\r\n\0", 5), 300},
        {"abcdefghijklmnopqrstuvwxyz\n", 5000},
    };
    unsigned seed = 1;
    for (const Mix& mix : mixes) {
        for (std::size_t size = 0; size <= mix.maxSize; size += 1 + size / 8, ++seed) {
            const std::string in = RandomText(size, mix.alphabet, seed);
            const std::string want = LineByLine(in);
            std::string asString = in;
            EXPECT_EQ(NormaliseLines(asString), !want.empty());
            if (!want.empty()) {
                ASSERT_EQ(asString, want) << "seed " << seed;
            }
            ASSERT_EQ(NormalisedInBuffer(in, in.size()), want) << "seed " << seed;

            ByteBuffer roomy;
            roomy.Reserve(want.size() + 1);
            roomy.Assign(in);
            const char* const before = roomy.Data();
            NormaliseLines(roomy);
            ASSERT_EQ(roomy.View(), want) << "seed " << seed;
            EXPECT_EQ(roomy.Data(), before) << "moved although there was room, seed " << seed;
        }
    }
}

TEST(NormaliseLines, ALargeLfTextIsWidenedInItsOwnBuffer) {
    // 24 MiB of lines of 0 to 80 bytes with LF ends, one CR LF and one lone CR among them, and a
    // last line without an end.
    std::string in;
    for (std::size_t i = 0; in.size() < 24 * kMiB; ++i) {
        in.append(i % 81, static_cast<char>('a' + i % 26));
        in += i == 1000 ? "\r\n" : i == 2000 ? "\r" : "\n";
    }
    in += "last";
    const std::string want = LineByLine(in);
    EXPECT_EQ(NormalisedInBuffer(in, in.size()), want);
    EXPECT_EQ(NormalisedInBuffer(in, want.size()), want);
}

TEST(LoadSaveFile, ALargeLfSaveLoadsAsItsCrLfForm) {
    tovix::testing::TempDir dir;
    std::string crlf = "header = {\r\n";
    while (crlf.size() < 6 * kMiB) crlf += "\tcountry = {\r\n\t\ttag = SWE\r\n\t}\r\n";
    std::string lf;
    for (const char c : crlf) {
        if (c != '\r') lf += c;
    }
    lf.pop_back();  // the last line without its end
    SaveText text;
    LoadBuffers buffers;
    ASSERT_TRUE(LoadSaveFile(dir.Write("lf.eug", lf), text, buffers));
    EXPECT_TRUE(text.Remaining() == crlf);
    // Loaded again into the buffers the first load left, as a refresh does.
    ASSERT_TRUE(LoadSaveFile(dir.Write("lf.eug", lf + "\n\n"), text, buffers));
    EXPECT_TRUE(text.Remaining() == crlf + "\r\n");
}

}  // namespace
}  // namespace tovix::save
