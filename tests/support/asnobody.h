// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#ifndef _WIN32
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace tovix::testing {

// The unprivileged user that tests run as where permissions must hold.
inline constexpr uid_t kNobody = 65534;

// Expects `holds()` to be true for a user that permissions hold for: here, or when this process
// is root (CI runs as root, and root ignores permission bits), in a child process that has given
// up root for nobody.
template <typename Holds>
void ExpectAsNobody(Holds holds) {
    if (::geteuid() != 0) {
        EXPECT_TRUE(holds());
        return;
    }
    EXPECT_EXIT(
        {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(2);
            }
            ::_exit(holds() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace tovix::testing
#endif
