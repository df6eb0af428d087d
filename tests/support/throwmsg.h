// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "save/error.h"

// Expects `statement` to raise tovix::save::Error with exactly the message `expected`.
#define EXPECT_THROW_MSG(statement, expected)                                     \
    do {                                                                          \
        std::string tovix_actual_message_;                                        \
        bool tovix_thrown_ = false;                                               \
        try {                                                                     \
            statement;                                                            \
        } catch (const ::tovix::save::Error& tovix_error_) {                      \
            tovix_thrown_ = true;                                                 \
            tovix_actual_message_ = tovix_error_.what();                          \
        }                                                                         \
        EXPECT_TRUE(tovix_thrown_) << #statement " raised no tovix::save::Error"; \
        if (tovix_thrown_) {                                                      \
            EXPECT_EQ(tovix_actual_message_, std::string(expected));              \
        }                                                                         \
    } while (false)
