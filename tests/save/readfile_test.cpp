// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/readfile.h"
#include "save/streamedread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "save/error.h"

#include "support/tempdir.h"
#include "support/throwmsg.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tovix::save {
namespace {

TEST(ReadWholeFile, ReadsEveryByteUpToTheFirstNulAndReportsUnreadablePaths) {
    tovix::testing::TempDir dir;
    std::string bytes(300000, 'a');
    bytes[1] = '\x01';
    bytes.back() = '\xFF';
    const std::string file = dir.Write("big.bin", bytes);
    std::string out = "previous contents";
    ReadWholeFile(file, out);
    EXPECT_EQ(out, bytes);

    // Within the first chunk read, and beyond it.
    for (const std::size_t nul : {std::size_t{1}, std::size_t{200000}}) {
        std::string withNul = bytes;
        withNul[nul] = '\0';
        ReadWholeFile(dir.Write("with-nul.bin", withNul), out);  // "nul.*" is a device on Windows
        EXPECT_EQ(out, bytes.substr(0, nul));
    }

    const std::string missing = (dir.Path() / "missing").string();
    EXPECT_THROW_MSG(ReadWholeFile(missing, out), "Cannot open file " + missing);
    EXPECT_THROW_MSG(ReadWholeFile(dir.Path().string(), out),
                     "Cannot open file " + dir.Path().string());
}

// The file arrives whole and in place, and no byte is said to have arrived before it has: each
// piece is compared with the file as soon as WaitBeyond gives it. The waits are paced now and
// then, so that the scan is behind the read at times and has caught up with it at others.
TEST(StreamedRead, DeliversEveryByteInPlace) {
    tovix::testing::TempDir dir;
    std::string bytes(std::size_t{24} << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251 + 1);
    const std::string path = dir.Write("save.eug", bytes);

    ByteBuffer out;
    StreamedRead read(path, out, std::size_t{1} << 20);
    if (!read.Started()) GTEST_SKIP() << "no second processor to read on";
    EXPECT_EQ(read.Expected(), bytes.size());
    std::size_t arrived = 0;
    bool done = false;
    for (int step = 0; !done; ++step) {
        const std::size_t now = read.WaitBeyond(arrived, done);
        ASSERT_GE(now, arrived);
        ASSERT_LE(now, bytes.size());
        ASSERT_TRUE(std::string_view(out.Data() + arrived, now - arrived) ==
                    std::string_view(bytes).substr(arrived, now - arrived))
            << "at " << arrived;
        arrived = now;
        if (step % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(read.Finish());
    ASSERT_EQ(arrived, bytes.size());
    EXPECT_TRUE(std::string_view(out.Data(), arrived) == bytes);

    // Too small to be worth a thread, or a path that cannot be read.
    const std::string small = dir.Write("small.eug", "header = {\r\n");
    EXPECT_FALSE(StreamedRead(small, out, std::size_t{1} << 20).Started());
    EXPECT_THROW_MSG(StreamedRead(path + ".none", out, 0), "Cannot open file " + path + ".none");

    // Stopped early: what arrived is still one version of the file.
    StreamedRead stopped(path, out, 0);
    bool ended = false;
    arrived = stopped.WaitBeyond(0, ended);
    stopped.Stop();
    // What had arrived by then still comes, and then the end, without waiting for more.
    while (!ended) arrived = stopped.WaitBeyond(arrived, ended);
    EXPECT_TRUE(stopped.Finish());
    EXPECT_TRUE(std::string_view(out.Data(), arrived) ==
                std::string_view(bytes).substr(0, arrived));

#ifndef _WIN32  // where no writer is shut out while the file is read
    // Cut short while it is read (or just after): every byte said to have arrived is the file's,
    // none beyond what it held, and the read is not one version.
    StreamedRead cut(path, out, 0);
    arrived = cut.WaitBeyond(0, ended);
    std::filesystem::resize_file(path, bytes.size() / 3 + 12345);
    while (!ended) arrived = cut.WaitBeyond(arrived, ended);
    EXPECT_FALSE(cut.Finish());
    ASSERT_LE(arrived, bytes.size());
    EXPECT_TRUE(std::string_view(out.Data(), arrived) ==
                std::string_view(bytes).substr(0, arrived));
#endif
}

// The text ends at the first NUL: a save padded with NULs costs the memory of its text. The
// padding is read only to tell whether anything but NULs follows, into a small buffer; 256 MiB of
// it (a sparse file, taking no room on the disk) would otherwise be read into memory whole.
TEST(ReadWholeFile, AFilePaddedWithNulsCostsNoMoreMemoryThanItsText) {
    tovix::testing::TempDir dir;
    for (const std::size_t textSize : {std::size_t{1000}, std::size_t{300000}}) {
        const std::string text(textSize, 'x');
        const std::string file = dir.Write("padded.eug", text);
        std::filesystem::resize_file(file, std::uintmax_t{256} << 20);
        std::filesystem::last_write_time(
            file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        std::string out;
        ReadWholeFile(file, out);
        EXPECT_EQ(out, text);
        EXPECT_LT(out.capacity(), 2 * textSize + (std::size_t{64} << 10));
    }
}

#ifndef _WIN32
// Where no writer is shut out, a save that the game rewrites while it is read must never come out
// as a mix of two versions, nor cut short. A writer rewrites a file of two versions that differ in
// every byte, in place or truncating first, while it is read again and again: every read gives one
// version whole or fails with "Cannot open file" (still being written); the empty file that a
// truncating writer leaves for a moment is read as such (and refused as no save). A fixed number of
// rounds; whether a read meets a write is left to chance, but a mixed text is always a failure.
TEST(ReadWholeFile, AFileRewrittenWhileItIsReadIsNeverMixed) {
    tovix::testing::TempDir dir;
    constexpr std::size_t kSize = std::size_t{2} << 20;  // 32 chunks of the read
    const std::string versions[2] = {std::string(kSize, 'a'), std::string(kSize, 'b')};
    const std::string path = dir.Write("save.eug", versions[0]);

    for (const bool truncating : {false, true}) {
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (int round = 0; round < 200; ++round) {
                const std::string& text = versions[round % 2];
                const int fd = ::open(path.c_str(), O_WRONLY | (truncating ? O_TRUNC : 0));
                if (fd < 0) continue;
                const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
                ::close(fd);
                if (written != static_cast<ssize_t>(text.size())) ADD_FAILURE() << "write failed";
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            done = true;
        });
        int whole = 0;
        int refused = 0;
        std::string out;
        while (!done) {
            try {
                ReadWholeFile(path, out);
                const bool emptied = truncating && out.empty();
                if (out != versions[0] && out != versions[1] && !emptied) {
                    ADD_FAILURE() << "a text of " << out.size() << " bytes that is neither version"
                                  << (truncating ? " (truncating writer)" : "");
                    break;
                }
                ++whole;
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
                ++refused;
            }
        }
        writer.join();
        ReadWholeFile(path, out);
        EXPECT_EQ(out, versions[1]) << "once the writer is done, the last version reads whole";
        std::cout << (truncating ? "truncating" : "in place") << ": " << whole << " whole reads, "
                  << refused << " refused\n";
    }
}
#endif

}  // namespace
}  // namespace tovix::save
