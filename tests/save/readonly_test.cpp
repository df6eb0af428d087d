// SPDX-License-Identifier: GPL-3.0-or-later
// The save file is only ever read: loading it again and again leaves its bytes and time stamps
// alone, and (on Linux, where the kernel reports it) never opens it for writing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "save/loadsavefile.h"
#include "save/nametable.h"
#include "save/scanner.h"
#include "support/tempdir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif
#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace tovix::save {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;

#ifdef __linux__
// Counts what the kernel reports about one file: opens, closes after reading only, and every
// sign of writing (a close after opening for writing, a modification, a change of attributes).
class FileWatch {
public:
    explicit FileWatch(const std::string& path) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) {
            inotify_add_watch(fd_, path.c_str(),
                              IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB);
        }
    }
    ~FileWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

    void Collect() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN) ++opens;
                if (event->mask & IN_CLOSE_NOWRITE) ++readOnlyCloses;
                if (event->mask & (IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB)) ++writes;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int opens = 0;
    int readOnlyCloses = 0;
    int writes = 0;

private:
    int fd_ = -1;
};
#endif

TEST(ReadOnlySave, LoadingManyTimesLeavesTheFileAsItWas) {
    tovix::testing::TempDir dir;
    const std::string path =
        dir.Write("game.eug",
                  "header = {\nversion = 1\n}\ncountry = {\n tag = SWE\n badboy = 3\n major = yes\n"
                  " treasury = 1.5\n income = 2.5\n inflation = 0.1\n technology = {\n"
                  " land = { level = 1 }\n naval = { level = 2 }\n stability = { level = 3 }\n"
                  " trade = { level = 4 }\n infra = { level = 5 }\n }\n}\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string bytes = ReadBytes(path);
    const fs::file_time_type written = fs::last_write_time(path);
#ifndef _WIN32
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
#endif
#ifdef __linux__
    FileWatch watch(path);
    ASSERT_TRUE(watch.Ok());
#endif

    constexpr int kLoads = 25;
    SaveText text;
    LoadBuffers buffers;
    CountryNames names;
    NoTags tags;
    NullProgress progress;
    const ScanContext ctx{names, tags, progress};
    for (int i = 0; i < kLoads; ++i) {
        ASSERT_TRUE(LoadSaveFile(path, text, buffers)) << "load " << i;
        CountryList countries;
        ScanAllCountries(text, countries, ctx);
        ASSERT_EQ(countries.Count(), 1u);
    }

    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(fs::last_write_time(path), written);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#ifndef _WIN32
    // Neither the data (mtime) nor the inode (ctime) changed.
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_EQ(after.st_ctime, before.st_ctime);
    EXPECT_EQ(after.st_size, before.st_size);
#endif
#ifdef __linux__
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    // Every open (the loads' and the ReadBytes above) was closed without having been writable.
    watch.Collect();
    EXPECT_EQ(watch.writes, 0) << "the file was opened for writing, modified or re-attributed";
    EXPECT_GE(watch.opens, kLoads + 1);
    EXPECT_EQ(watch.readOnlyCloses, watch.opens);
#endif
}

}  // namespace
}  // namespace tovix::save
