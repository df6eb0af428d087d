// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/loadsavefile.h"

#include <gtest/gtest.h>

#include <map>

#include "support/tempdir.h"
#include "support/throwmsg.h"

namespace tovix::save {
namespace {

class RecordingStore final : public SettingsStore {
public:
    std::string ReadString(std::string_view section, std::string_view name,
                           std::string_view defaultValue) override {
        const auto it = values.find(std::string(section) + "/" + std::string(name));
        return it == values.end() ? std::string(defaultValue) : it->second;
    }
    void WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override {
        ++writes;
        values[std::string(section) + "/" + std::string(name)] = value;
    }
    std::map<std::string, std::string> values;
    int writes = 0;
};

TEST(NormaliseLines, MakesEveryLineEndCrLf) {
    struct Case {
        std::string_view name, in, out;
        bool hasLines;
    } const cases[] = {
        {"crlf kept", "a\r\nb\r\n", "a\r\nb\r\n", true},
        {"lone lf", "a\nb\n", "a\r\nb\r\n", true},
        {"lone cr", "a\rb", "a\r\nb\r\n", true},
        {"lf cr gives an empty line", "a\n\rb", "a\r\n\r\nb\r\n", true},
        {"cr cr lf gives an empty line", "a\r\r\nb", "a\r\n\r\nb\r\n", true},
        {"last line without end", "a\r\nb", "a\r\nb\r\n", true},
        {"lone line end", "\n", "\r\n", true},
        {"cut at nul", std::string_view("a\r\nb\0c\r\n", 9), "a\r\nb\r\n", true},
        {"empty", "", "", false},
        {"nul first", std::string_view("\0header = {\r\n", 13), "", false},
        {"crlf then lone cr inside", "a\r\nb\rc\r\n", "a\r\nb\r\nc\r\n", true},
    };
    for (const Case& c : cases) {
        std::string bytes(c.in);
        EXPECT_EQ(NormaliseLines(bytes), c.hasLines) << c.name;
        if (c.hasLines) EXPECT_EQ(bytes, c.out) << c.name;
        // The load's own buffer, with no room to spare (it must grow) and with room enough.
        for (const std::size_t spare : {std::size_t{0}, std::size_t{64}}) {
            ByteBuffer buffer;
            buffer.Reserve(c.in.size() + spare);
            buffer.Assign(c.in);
            EXPECT_EQ(NormaliseLines(buffer), c.hasLines) << c.name << ", spare " << spare;
            if (c.hasLines) EXPECT_EQ(buffer.View(), c.out) << c.name << ", spare " << spare;
        }
    }
}

TEST(HasSaveHeader, StripsControlsAndBlanksButMatchesExactly) {
    struct Case {
        std::string_view text;
        bool accepted;
    } const cases[] = {
        {"header = {\r\n", true},
        {"\theader = {   \r\nx", true},
        {"\x01\x1F header = {\x7F", false},  // 127 is not stripped
        {"\x01\x1F header = {\x20\x10", true},
        {"header={\r\n", false},
        {"Header = {\r\n", false},
        {"header  = {\r\n", false},
        {"\r\nheader = {\r\n", false},
        {"\xEF\xBB\xBFheader = {\r\n", false},
        {"header = {", true},
    };
    for (const Case& c : cases) EXPECT_EQ(HasSaveHeader(c.text), c.accepted) << c.text;
}

class LoadSaveFileTest : public ::testing::Test {
protected:
    bool Load(const std::string& path, std::int32_t* age = nullptr) {
        return LoadSaveFile(path, text, buffers, &store, age);
    }
    tovix::testing::TempDir dir;
    SaveText text;
    LoadBuffers buffers;
    RecordingStore store;
};

TEST_F(LoadSaveFileTest, AcceptsASaveAndStoresItsPath) {
    const std::string path = dir.Write("game.eug", "header = {\nversion = 1\n}");
    std::int32_t age = 0;
    ASSERT_TRUE(Load(path, &age));
    EXPECT_EQ(text.Remaining(), "header = {\r\nversion = 1\r\n}\r\n");
    EXPECT_NE(age, -1);
    EXPECT_EQ(store.values["TOVIX/LoadPath"], path);

    // Loading again rewrites the path although nothing changed.
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(store.writes, 2);
}

TEST_F(LoadSaveFileTest, HeaderAloneWithoutLineEndIsASave) {
    ASSERT_TRUE(Load(dir.Write("h.eug", "header = {")));
    EXPECT_EQ(text.Remaining(), "header = {\r\n");
}

TEST_F(LoadSaveFileTest, RejectsWithoutChangingTextOrStoredPath) {
    const std::string good = dir.Write("good.eug", "header = {\r\n");
    ASSERT_TRUE(Load(good));
    const std::string before(text.Remaining());

    const std::string rejected[] = {
        "",
        (dir.path() / "missing.eug").string(),
        dir.path().string(),
        dir.Write("empty.eug", ""),
        dir.Write("nul.eug", std::string("\0header = {\r\n", 13)),
        dir.Write("bom.eug", "\xEF\xBB\xBFheader = {\r\n"),
        dir.Write("second.eug", "\r\nheader = {\r\n"),
        dir.Write("caps.eug", "Header = {\r\n"),
    };
    for (const std::string& path : rejected) {
        EXPECT_FALSE(Load(path)) << path;
        EXPECT_EQ(text.Remaining(), before) << path;
        EXPECT_EQ(store.values["TOVIX/LoadPath"], good) << path;
    }
    EXPECT_EQ(store.writes, 1);
}

TEST_F(LoadSaveFileTest, TextEndsAtTheFirstNul) {
    ASSERT_TRUE(Load(dir.Write("n.eug", std::string("header = {\r\na\0country = {\r\n", 27))));
    EXPECT_EQ(text.Remaining(), "header = {\r\na\r\n");
}

TEST_F(LoadSaveFileTest, WithoutAStoreNothingIsStored) {
    ASSERT_TRUE(LoadSaveFile(dir.Write("a.eug", "header = {\r\n"), text, buffers));
    EXPECT_TRUE(store.values.empty());
}

}  // namespace
}  // namespace tovix::save
