// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile inputs for the save reader: huge lines, truncated and absurd files, raw bytes, odd
// paths and large name tables. Every input is made on the fly.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "save/error.h"
#include "save/fileage.h"
#include "save/loadsavefile.h"
#include "save/nametable.h"
#include "save/readfile.h"
#include "save/scanner.h"
#include "support/tempdir.h"
#include "support/savebuilder.h"
#include "support/throwmsg.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovix::save {
namespace {

namespace fs = std::filesystem;

// A country block in the game's layout, each line ended by `eol`.
std::string Block(std::string_view tag, std::string_view badboy = "3",
                  std::string_view treasury = "120.5", std::string_view eol = "\r\n") {
    return testing::CountryBlock(
        {.tag = std::string(tag), .badboy = std::string(badboy), .treasury = std::string(treasury)},
        eol);
}

const std::string kHeader = "header = {\r\n}\r\n";

// What loading and scanning a file gave: not a save, a table, or a table cut short by an error.
struct Outcome {
    bool loaded = false;
    std::vector<TCountryRec> records;
    bool failed = false;
    std::string message;
};

class HostileTest : public ::testing::Test {
protected:
    Outcome LoadAndScan(const std::string& path) {
        Outcome out;
        out.loaded = LoadSaveFile(path, text, buffers);
        if (!out.loaded) return out;
        CountryList list;
        try {
            ScanAllCountries(text, list, ctx);
        } catch (const tovix::save::Error& e) {
            out.failed = true;
            out.message = e.what();
        }
        out.records = list.Records();
        return out;
    }
    Outcome LoadAndScanBytes(std::string_view bytes) {
        return LoadAndScan(dir.Write("save.eug", bytes));
    }

    tovix::testing::TempDir dir;
    SaveText text;
    LoadBuffers buffers;
    CountryNames names;
    NoTags tags;
    NullProgress progress;
    ScanContext ctx{names, tags, progress};
};

constexpr std::size_t k100MB = 100u * 1024u * 1024u;

TEST_F(HostileTest, HundredMegabyteHeaderLineLoadsAndHoldsNoCountry) {
    // One line: the header followed by 100 MB of blanks and tabs, which the header test strips.
    std::string bytes = "header = {";
    bytes.resize(k100MB, ' ');
    for (std::size_t i = 10; i < bytes.size(); i += 7) bytes[i] = '\t';
    const Outcome out = LoadAndScanBytes(bytes);
    ASSERT_TRUE(out.loaded);
    EXPECT_FALSE(out.failed) << out.message;
    EXPECT_TRUE(out.records.empty());
    EXPECT_EQ(text.Length(), k100MB + 2) << "one CR LF added, nothing consumed";
}

TEST_F(HostileTest, HundredMegabyteLineOfCountriesScansInOnePass) {
    // The header line, then one 100 MB line of country blocks, each padded to about 1 KB with a
    // word the scanner passes over. Consuming by moving the remaining text would make this
    // quadratic in the line's length.
    std::string block = Block("SWE", "3", "120.5", " ");
    block.insert(block.find(" technology"), " history = { " + std::string(800, 'x') + " } ");
    std::string bytes = kHeader;
    bytes.reserve(k100MB + block.size());
    std::size_t count = 0;
    while (bytes.size() < k100MB) {
        bytes += block;
        ++count;
    }
    const Outcome out = LoadAndScanBytes(bytes);
    ASSERT_TRUE(out.loaded);
    EXPECT_FALSE(out.failed) << out.message;
    ASSERT_EQ(out.records.size(), count);
    EXPECT_EQ(out.records.back().Tag, "SWE");
    EXPECT_EQ(out.records.back().Infra, 3);
    EXPECT_EQ(out.records.back().Treasury, 120.5);
}

// A small save with three countries whose values include a negative figure, a leading point
// and a missing income keyword in the last block.
std::string SmallSave() {
    std::string last = Block("NOR", "0", ".5");
    last.replace(last.find(" income"), 1, "\t");
    return kHeader + Block("SWE", "3", "120.5") + Block("DAN", "-12", "-0.25") + last + "}\r\n";
}

TEST_F(HostileTest, EveryPrefixOfASaveGivesATableNotASaveOrAScannerError) {
    const std::string save = SmallSave();
    const Outcome full = LoadAndScanBytes(save);
    ASSERT_TRUE(full.loaded);
    ASSERT_FALSE(full.failed) << full.message;
    ASSERT_EQ(full.records.size(), 3u);

    // All written first: a file changed a moment ago is looked at again before it is taken as
    // whole, and that pause is then paid once, not once per prefix.
    std::vector<std::string> paths;
    for (std::size_t n = 0; n <= save.size(); ++n) {
        paths.push_back(dir.Write("prefix" + std::to_string(n) + ".eug", save.substr(0, n)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::size_t tables = 0, errors = 0, rejected = 0;
    for (std::size_t n = 0; n <= save.size(); ++n) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        const Outcome out = LoadAndScan(paths[n]);
        if (!out.loaded) {
            ++rejected;
            EXPECT_LT(n, kHeader.size()) << "only a cut header makes a prefix no save";
            continue;
        }
        if (out.failed) {
            ++errors;
            const std::string& m = out.message;
            const bool integerError =
                m.size() > 1 && m.front() == '\'' && m.ends_with("' is not a valid integer value");
            EXPECT_TRUE(m == "Range check error" || m == "Floating point overflow" || integerError)
                << m;
        } else {
            ++tables;
        }
        // A cut can only change the country it falls into: the ones before it are complete.
        ASSERT_LE(out.records.size(), full.records.size());
        for (std::size_t i = 0; i + 1 < out.records.size(); ++i) {
            EXPECT_EQ(out.records[i], full.records[i]) << "record " << i;
        }
    }
    EXPECT_GT(rejected, 0u);
    EXPECT_GT(errors, 0u);
    EXPECT_GT(tables, 0u);
}

TEST_F(HostileTest, NumbersWithThousandsOfDigits) {
    const std::string nines(5000, '9');
    const std::string oneAfterZeros = std::string(5000, '0') + "1";
    struct Case {
        std::string name, badboy, treasury;
        std::string message;  // empty: the country is read
        std::int32_t wantBadBoy;
        double wantTreasury;
    } const cases[] = {
        {"long badboy", nines, "1", "'" + nines + "' is not a valid integer value", 0, 0},
        {"long treasury", "1", nines, "Floating point overflow", 0, 0},
        {"long negative treasury", "1", "-" + nines, "Floating point overflow", 0, 0},
        {"zeros then one", oneAfterZeros, oneAfterZeros, "", 1, 1},
        {"long fraction", "1", "0." + oneAfterZeros, "", 1, 0},
        {"long fraction after digits", "1", "2." + nines, "", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = LoadAndScanBytes(kHeader + Block("SWE", c.badboy, c.treasury));
        ASSERT_TRUE(out.loaded);
        EXPECT_EQ(out.message, c.message);
        if (c.message.empty()) {
            ASSERT_EQ(out.records.size(), 1u);
            EXPECT_EQ(out.records[0].BadBoy, c.wantBadBoy);
            EXPECT_EQ(out.records[0].Treasury, c.wantTreasury);
        } else {
            EXPECT_TRUE(out.records.empty());
        }
    }
}

TEST_F(HostileTest, HighBytesTabsAndLineBreaksStayRawBytes) {
    // The name table and the save carry bytes 0x80-0xFF, tabs and line breaks; nothing is
    // converted on the way to the record.
    const std::string table =
        "MIN;Ming;\r\n"
        "\xC4\xD6\xDC;Gro\xDF\tland \xFF;\r\n"
        "T\tB;Tab\tName;\r\n"
        "LBR;Runs\nacross;\r\n"
        "REB;Rebels;\r\n";
    LoadCountryNames(dir.Write("config/text.csv", table), names);
    ASSERT_EQ(names.Count(), 6u);  // the "across" line gives an entry of its own

    const Outcome out = LoadAndScanBytes(kHeader + Block("\xC4\xD6\xDC") + Block("T\tB") +
                                         Block("LBR") + Block("\x80\xFE\xFF"));
    ASSERT_TRUE(out.loaded);
    ASSERT_FALSE(out.failed) << out.message;
    ASSERT_EQ(out.records.size(), 4u);
    EXPECT_EQ(out.records[0].Tag, "\xC4\xD6\xDC");
    EXPECT_EQ(out.records[0].Name, "Gro\xDF\tland \xFF");
    EXPECT_EQ(out.records[1].Tag, "T\tB");
    EXPECT_EQ(out.records[1].Name, "Tab\tName");
    EXPECT_EQ(out.records[2].Name, "Runs\r\nacross") << "the line break, made CR LF, is kept";
    EXPECT_EQ(out.records[3].Tag, "\x80\xFE\xFF");
    EXPECT_EQ(out.records[3].Name, "");

    // A tag cut by a line break keeps the break.
    const Outcome cut = LoadAndScanBytes(kHeader + Block("A"));
    ASSERT_EQ(cut.records.size(), 1u);
    EXPECT_EQ(cut.records[0].Tag, "A\r\n");
}

TEST_F(HostileTest, DirectoriesAndBrokenLinksAreNoSaves) {
    const std::string good = dir.Write("good.eug", kHeader + Block("SWE"));
    ASSERT_TRUE(LoadSaveFile(good, text, buffers));
    const std::string before(text.Remaining());

    std::vector<std::string> paths = {dir.Path().string()};
    try {
        fs::create_symlink(dir.Path() / "missing.eug", dir.Path() / "dangling.eug");
        fs::create_symlink(dir.Path() / "loop-b", dir.Path() / "loop-a");
        fs::create_symlink(dir.Path() / "loop-a", dir.Path() / "loop-b");
        paths.push_back((dir.Path() / "dangling.eug").string());
        paths.push_back((dir.Path() / "loop-a").string());
    } catch (const fs::filesystem_error& e) {
#ifdef _WIN32
        // Links need a privilege on Windows, and Wine has none; the directory is still tried.
        std::cout << "no symbolic links here: " << e.what() << "\n";
#else
        ADD_FAILURE() << "cannot make symbolic links here: " << e.what();
#endif
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(FileAge(path), -1);
        EXPECT_FALSE(LoadSaveFile(path, text, buffers));
        EXPECT_EQ(text.Remaining(), before);
        CountryNames kept;
        kept.Append("OLD=Kept");
        LoadCountryNames(path, kept);
        EXPECT_EQ(kept.Count(), 1u) << "no table there, so the list stays";
    }
}

#ifndef _WIN32
TEST_F(HostileTest, FifoIsRefusedWithoutBlocking) {
    const std::string fifo = (dir.Path() / "pipe.eug").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const bool nameTable : {false, true}) {
        SCOPED_TRACE(nameTable ? "name table" : "save");
        auto result = std::async(std::launch::async, [&]() -> std::string {
            try {
                if (nameTable) {
                    CountryNames table;
                    LoadCountryNames(fifo, table);
                } else {
                    SaveText t;
                    LoadBuffers b;
                    LoadSaveFile(fifo, t, b);
                }
            } catch (const tovix::save::Error& e) {
                return e.what();
            }
            return "no error";
        });
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Opening the writing end lets a blocked reader go on, so the test ends.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            ADD_FAILURE() << "reading a FIFO blocked";
        }
        EXPECT_EQ(result.get(), "Cannot open file " + fifo);
    }
}

TEST_F(HostileTest, DevicesAreRefusedAndSizelessFilesReadWhole) {
    // A character device is no regular file: refused before a single byte is read, so an
    // endless one cannot fill the memory.
    EXPECT_THROW_MSG(LoadSaveFile("/dev/zero", text, buffers), "Cannot open file /dev/zero");
#ifdef __linux__
    // A regular file whose size reads 0 still has its text read to the end. (Not one whose text
    // changes from read to read and whose time is always now, as a process's status: two reads
    // never agree on it, and it is a file still being written.)
    std::string version;
    ReadWholeFile("/proc/version", version);
    EXPECT_EQ(version.rfind("Linux version ", 0), 0u) << version;
    EXPECT_FALSE(LoadSaveFile("/proc/version", text, buffers));
#endif
}
#endif

// Whether the save and the name table at the two paths fail to load with "Cannot open file".
// Says what went wrong on stderr; a child process of the test runs it too.
bool RefusesUnreadableFiles(const std::string& save, const std::string& table) {
    SaveText text;
    LoadBuffers buffers;
    CountryNames names;
    bool ok = true;
    const auto expectCannotOpen = [&](auto load, const std::string& path) {
        try {
            load();
            std::cerr << path << " was read\n";
            ok = false;
        } catch (const Error& e) {
            if (std::string(e.what()) != "Cannot open file " + path) {
                std::cerr << "unexpected message: " << e.what() << "\n";
                ok = false;
            }
        }
    };
    expectCannotOpen([&] { LoadSaveFile(save, text, buffers); }, save);
    if (!text.Empty()) ok = false;
    names.Append("OLD=Gone");
    expectCannotOpen([&] { LoadCountryNames(table, names); }, table);
    if (names.Count() != 0) {
        std::cerr << "the list was not cleared before the read failed\n";
        ok = false;
    }
    return ok;
}

TEST_F(HostileTest, UnreadableFileCannotBeOpened) {
    const std::string path = dir.Write("locked.eug", kHeader + Block("SWE"));
    const std::string table = dir.Write("config/text.csv", "MIN;Ming;\r\nREB;Rebels;\r\n");
    fs::permissions(path, fs::perms::none);
    fs::permissions(table, fs::perms::none);
    if (!std::ifstream(path).is_open()) {
        EXPECT_TRUE(RefusesUnreadableFiles(path, table));
    } else {
#ifdef _WIN32
        // Windows has no read permission that std::filesystem can take away (it sets the
        // read-only attribute); a file that cannot be opened is tested with another program
        // holding it open for writing (tests/windows).
        GTEST_SKIP() << "no read permission to take away on Windows";
#else
        // Root may read every file (and CI runs as root), so the case runs in a child process
        // that has given up root for the unprivileged user nobody.
        ASSERT_EQ(::geteuid(), 0u) << "this user may read a file without read permission";
        constexpr uid_t kNobody = 65534;
        EXPECT_EXIT(
            {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                    ::setuid(kNobody) != 0) {
                    std::cerr << "cannot become nobody\n";
                    ::_exit(2);
                }
                ::_exit(RefusesUnreadableFiles(path, table) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
#endif
    }
    fs::permissions(path, fs::perms::owner_all);
    fs::permissions(table, fs::perms::owner_all);
}

// Three-character tags, distinct without regard to case: 40 characters in each place, without
// "M" and "R" so that no tag is "MIN" or "REB".
std::string DistinctTag(std::size_t i) {
    static constexpr std::string_view kChars = "ABCDEFGHIJKLNOPQSTUVWXYZ0123456789!#$%&*";
    std::string tag;
    for (int place = 0; place < 3; ++place) {
        tag += kChars[i % kChars.size()];
        i /= kChars.size();
    }
    return tag;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

TEST_F(HostileTest, HundredThousandLineNameTableGivesFirstMatches) {
    // 50,000 tags, then the same tags in lower case with other names: every lookup, in either
    // case, must find the first line.
    constexpr std::size_t kTags = 50000;
    std::string table = "Tag;English;French;\r\nMIN;Ming;Ming;\r\n";
    for (std::size_t i = 0; i < kTags; ++i) {
        table += DistinctTag(i) + ";Name " + std::to_string(i) + ";x;\r\n";
    }
    for (std::size_t i = 0; i < kTags; ++i) {
        table += Lower(DistinctTag(i)) + ";Second " + std::to_string(i) + ";x;\r\n";
    }
    table += "REB;Rebels;Rebelles;\r\nRAT;After;x;\r\n";
    LoadCountryNames(dir.Write("config/text.csv", table), names);

    ASSERT_EQ(names.Count(), 2 * kTags + 2);
    EXPECT_EQ(names.Entry(names.Count() - 1), "REB=Rebels");
    for (std::size_t i = 0; i < kTags; ++i) {
        const std::string want = "Name " + std::to_string(i);
        ASSERT_EQ(names.Lookup(DistinctTag(i)), want);
        ASSERT_EQ(names.Lookup(Lower(DistinctTag(i))), want);
    }
    EXPECT_EQ(names.Lookup("RAT"), "");
}

TEST_F(HostileTest, NameTableWithoutRebIsARangeErrorKeepingItsEntries) {
    std::string table = "MIN;Ming;\r\n";
    for (std::size_t i = 0; i < 1000; ++i)
        table += DistinctTag(i) + ";N" + std::to_string(i) + ";\r\n";
    EXPECT_THROW_MSG(LoadCountryNames(dir.Write("config/text.csv", table), names),
                     "Range check error");
    ASSERT_EQ(names.Count(), 1001u);
    EXPECT_EQ(names.Lookup("MIN"), "Ming");
    EXPECT_EQ(names.Lookup(DistinctTag(999)), "N999");
}

}  // namespace
}  // namespace tovix::save
