// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/error.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "support/throwmsg.h"

namespace tovix::save {
namespace {

// Checks the texts that errors carry and the form an error box gives them. The throw helpers put
// their arguments into the message, ErrorMessage takes the message from an exception, ErrorBoxText
// closes it with a full stop where its last character calls for one, and ErrorBoxParts gives the
// closed text split around a file's path. The stop goes by character code: "r" is 114, above the
// point's 46, so one follows, while ")" at 41 gets none.
TEST(ErrorBoxText, AppendsFullStopOnlyAfterCharactersAboveThePoint) {
    struct Case {
        std::string_view message, text;
    } const cases[] = {
        {"Range check error", "Range check error."},
        {"'x' is not a valid integer value", "'x' is not a valid integer value."},
        {"Invalid data type for 'LoadPath'", "Invalid data type for 'LoadPath'"},  // quote is 39
        {"List index out of bounds (3)", "List index out of bounds (3)"},          // ")" is 41
        {"ends in a point.", "ends in a point."},
        {"Cannot open file /saves/a.eug", "Cannot open file /saves/a.eug."},
        {"ends in a slash/", "ends in a slash/."},  // "/" is 47
        {"", ""},
        {"high byte \xE9", "high byte \xE9."},  // compared as unsigned
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.text) << c.message;
}

TEST(Error, MessagesCarryTheirArguments) {
    EXPECT_THROW_MSG(ThrowNotAnInteger("2.5"), "'2.5' is not a valid integer value");
    EXPECT_THROW_MSG(ThrowListIndex(-1), "List index out of bounds (-1)");
    EXPECT_THROW_MSG(ThrowCannotOpen("C:\\a b.eug"), "Cannot open file C:\\a b.eug");
    EXPECT_THROW_MSG(ThrowRangeCheck(), "Range check error");
}

// The path of a file a message names is told apart from the rest, which may hold the save's bytes
// or the system's words.
TEST(ErrorBoxParts, TellThePathFromTheRest) {
    // The exception is caught by reference to its base, so it keeps its real type on the way to
    // ErrorBoxParts. A thrower that returns normally gives three empty parts, which match no case
    // below.
    const auto parts = [](auto thrower) -> MessageParts {
        try {
            thrower();
        } catch (const std::exception& e) {
            return ErrorBoxParts(e);
        }
        return {};
    };
    const auto same = [](const MessageParts& got, const MessageParts& want) {
        EXPECT_EQ(got.before, want.before);
        EXPECT_EQ(got.path, want.path);
        EXPECT_EQ(got.after, want.after);
    };
    same(parts([] { ThrowCannotOpen("C:\\\xD0\xA1.eug"); }),
         {"Cannot open file ", "C:\\\xD0\xA1.eug", "."});
    // The stop follows the reason, not the path: joined, the three parts read as the whole closed
    // message.
    same(parts([] { ThrowCannotCreate("/t/a.csv", "Permission denied"); }),
         {"Cannot create file ", "/t/a.csv", ": Permission denied."});
    same(parts([] { ThrowExportOverSave("/s/a.eug"); }),
         {"Cannot export the table over the save file ", "/s/a.eug", "."});
    same(parts([] { ThrowNotAnInteger("\xC4"); }),
         {"'\xC4' is not a valid integer value.", "", ""});
    same(parts([] { throw std::bad_alloc(); }), {"Out of memory.", "", ""});
}

TEST(ErrorMessage, RunningOutOfMemoryReadsTheSameEverywhere) {
    EXPECT_EQ(ErrorMessage(std::bad_alloc()), "Out of memory");
    // std::bad_array_new_length derives from std::bad_alloc. What their what() says is up to the
    // library, so one fixed text is expected for both.
    EXPECT_EQ(ErrorMessage(std::bad_array_new_length()), "Out of memory");
    EXPECT_EQ(ErrorBoxText(ErrorMessage(std::bad_alloc())), "Out of memory.");
    EXPECT_EQ(ErrorMessage(Error("Range check error")), "Range check error");
    EXPECT_EQ(ErrorMessage(std::length_error("too long")), "too long");
}

}  // namespace
}  // namespace tovix::save
