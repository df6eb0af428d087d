// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tovix::app {

// Sets a flag for the lifetime of a scope, on every way out of it: "a rebuild runs", "saves
// are being added".
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace tovix::app
