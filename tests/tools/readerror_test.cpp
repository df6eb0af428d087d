// SPDX-License-Identifier: GPL-3.0-or-later
// tovix-table when the system fails a read in the middle of a file (a bad disk sector, a network
// share gone away): the program's own read() stands in for the C library's and fails with EIO
// on the file under test once its first bytes have been read.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>

#include "support/savebuilder.h"
#include "support/tempdir.h"
#include "tovix-table/tablerun.h"

namespace {
// The file whose reads fail once they are past its start; empty for none.
std::string g_failing;

bool IsFailingFile(int fd) {
    if (g_failing.empty()) return false;
    char link[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(proc.c_str(), link, sizeof link);
    return length > 0 && std::string(link, static_cast<std::size_t>(length)) == g_failing;
}
}  // namespace

extern "C" ssize_t read(int fd, void* into, size_t count) {
    if (IsFailingFile(fd) && ::lseek(fd, 0, SEEK_CUR) > 0) {
        errno = EIO;
        return -1;
    }
    return ::syscall(SYS_read, fd, into, count);
}

namespace tovix::command {
namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

Result RunFailing(const std::string& failing, const std::vector<std::string>& args) {
    Result r;
    g_failing = failing;
    r.status = RunCommandLine(args, Environment{"/", '.'}, r.out, r.err);
    g_failing.clear();
    return r;
}

// A save of `countries` blocks: a small one is read in one go, one of a megabyte or more while
// it is scanned, on a thread of its own.
std::string SaveOf(std::size_t countries) {
    std::string text(tovix::testing::kSaveHeader);
    for (std::size_t i = 0; i < countries; ++i)
        text += tovix::testing::CountryBlock({.tag = "SWE"});
    return text;
}

TEST(ReadErrorTest, AReadThatFailsInTheMiddleOfTheSaveSaysSoAndExits66) {
    tovix::testing::TempDir dir;
    const std::string names = dir.Write("names.csv", "MIN;Ming;\r\nSWE;Sweden;\r\nREB;x;\r\n");
    for (const std::size_t countries : {1000u, 20000u}) {  // some 300 KB, and 6 MB
        const std::string save = dir.Write("save.eug", SaveOf(countries));
        const Result good = RunFailing("", {"--tsv", "--names", names, save});
        ASSERT_EQ(good.status, kExitOk) << good.err;

        const Result r = RunFailing(save, {"--tsv", "--names", names, save});
        EXPECT_EQ(r.status, kExitCannotRead) << countries;
        EXPECT_EQ(r.err, "Cannot read file " + save + ".\n") << countries;
        EXPECT_EQ(r.out, "") << countries;

        // The earlier save of --since, named as every message is then.
        const Result since = RunFailing(
            save, {"--tsv", "--since", save, "--names", names, dir.Write("now.eug", SaveOf(2))});
        EXPECT_EQ(since.status, kExitCannotRead) << countries;
        EXPECT_EQ(since.err, save + ": Cannot read file " + save + ".\n") << countries;
    }
}

// A name table that fails in the same way costs only the names, as its other errors do.
TEST(ReadErrorTest, ANameTableThatFailsToReadGivesTheTableWithoutNames) {
    tovix::testing::TempDir dir;
    const std::string names =
        dir.Write("names.csv", "MIN;Ming;\r\nSWE;Sweden;\r\n" + std::string(200000, 'x') + ";\r\n");
    const std::string save = dir.Write("save.eug", SaveOf(1));
    const Result r = RunFailing(names, {"--tsv", "--names", names, save});
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.err, names + ": Cannot read file " + names + ".\n");
    EXPECT_NE(r.out.find("\tSWE\t\t3\t"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tovix::command
