// SPDX-License-Identifier: GPL-3.0-or-later
// tovix-table when memory runs out: allocations from a given size on fail while a test wants it,
// so that a large name table or save cannot be read while everything else can.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "save/bigbuffer.h"
#include "support/tempdir.h"
#include "tovix-table/tablerun.h"

namespace {
std::size_t g_failFrom = std::numeric_limits<std::size_t>::max();
}  // namespace

void* operator new(std::size_t size) {
    if (size >= g_failFrom) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

// The save's text lives in big memory, which does not come from operator new: its functions are
// replaced here as a whole (so the platform's own are not linked in), with the same limit.
namespace tovix::save::bigmemory {
void* Allocate(std::size_t bytes) {
    return Resize(nullptr, 0, bytes);
}
void* Resize(void* block, std::size_t, std::size_t newBytes) {
    if (newBytes >= g_failFrom) throw std::bad_alloc();
    if (void* p = std::realloc(block, newBytes)) return p;
    throw std::bad_alloc();
}
void Free(void* block, std::size_t) noexcept {
    std::free(block);
}
bool GrowsWithoutCopy() {
    return false;
}
bool AsksForHugePages() {
    return false;
}
}  // namespace tovix::save::bigmemory

namespace tovix::command {
namespace {

constexpr std::size_t kLimit = std::size_t{1} << 20;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

Result RunWithLimit(const std::string& names, const std::string& save) {
    Result r;
    g_failFrom = kLimit;
    r.status =
        RunCommandLine({"--tsv", "--names", names, save}, Environment{"/", '.'}, r.out, r.err);
    g_failFrom = std::numeric_limits<std::size_t>::max();
    return r;
}

class OutOfMemoryTest : public ::testing::Test {
protected:
    tovix::testing::TempDir dir;
    const std::string smallNames = dir.Write("names.csv", "MIN;Ming;\r\nSWE;Sweden;\r\nREB;x;\r\n");
    // Larger than the limit, so that reading it in one piece fails.
    const std::string largeNames =
        dir.Write("large.csv",
                  "MIN;Ming;\r\nSWE;Sweden;\r\n" + std::string(2 * kLimit, 'x') + "\r\nREB;x;\r\n");
    const std::string save =
        dir.Write("small.eug",
                  "header = {\r\n}\r\ncountry = {\r\n tag = SWE\r\n badboy = 3\r\n treasury = 1\r\n"
                  " income = 2\r\n inflation = 0\r\n technology = {\r\n land = { level = 1 }\r\n"
                  " naval = { level = 1 }\r\n stability = { level = 1 }\r\n"
                  " trade = { level = 1 }\r\n infra = { level = 1 }\r\n }\r\n}\r\n");
};

TEST_F(OutOfMemoryTest, ANameTableTooLargeForMemoryIsLikeItsOtherErrors) {
    const Result r = RunWithLimit(largeNames, save);
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.err, largeNames + ": Out of memory.\n");
    EXPECT_NE(r.out.find("\tSWE\t\t3\t1\t"), std::string::npos) << r.out;
    EXPECT_EQ(RunWithLimit(smallNames, save).out,
              r.out.substr(0, r.out.find("\tSWE")) +
                  "\tSWE\tSweden\t3\t1\t2.0\t0.00 %\t1\t1\t1\t1\t1\tno\n");
}

// The failure is the system's, not the save's: it exits 71, not 1.
TEST_F(OutOfMemoryTest, ASaveTooLargeForMemoryEndsTheRunWithTheMessage) {
    const std::string largeSave =
        dir.Write("large.eug", "header = {\r\n" + std::string(2 * kLimit, ' ') + "\r\n}\r\n");
    const Result r = RunWithLimit(smallNames, largeSave);
    EXPECT_EQ(r.status, kExitSystem);
    EXPECT_EQ(r.err, "Out of memory.\n");
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tovix::command
