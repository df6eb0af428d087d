#include "save/readfile.h"

#include <gtest/gtest.h>

#include <string>

#include "support/tempdir.h"
#include "support/throwmsg.h"

namespace tovix::save {
namespace {

TEST(ReadWholeFile, ReadsEveryByteAndReportsUnreadablePaths) {
    tovix::testing::TempDir dir;
    std::string bytes(300000, 'a');
    bytes[1] = '\0';
    bytes.back() = '\xFF';
    const std::string file = dir.Write("big.bin", bytes);
    std::string out = "previous contents";
    ReadWholeFile(file, out);
    EXPECT_EQ(out, bytes);

    const std::string missing = (dir.path() / "missing").string();
    EXPECT_THROW_MSG(ReadWholeFile(missing, out), "Cannot open file " + missing);
    EXPECT_THROW_MSG(ReadWholeFile(dir.path().string(), out),
                     "Cannot open file " + dir.path().string());
}

}  // namespace
}  // namespace tovix::save
