// SPDX-License-Identifier: GPL-3.0-or-later
#include "services.h"

#include <cstddef>
#include <thread>

namespace tovix::save {

namespace {

constexpr ByteFolding kAsciiLower = [] {
    ByteFolding map{};
    for (std::size_t b = 0; b < map.size(); ++b) map[b] = static_cast<unsigned char>(b);
    for (std::size_t b = 'A'; b <= 'Z'; ++b) map[b] = static_cast<unsigned char>(b + 32);
    return map;
}();

}  // namespace

std::string ByteCaseFold::Fold(std::string_view text) const {
    std::string folded(text);
    for (char& c : folded) c = static_cast<char>(table_[static_cast<unsigned char>(c)]);
    return folded;
}

AsciiCaseFold::AsciiCaseFold() : ByteCaseFold(kAsciiLower) {}

const AsciiCaseFold& AsciiCaseFold::Instance() {
    static const AsciiCaseFold instance;
    return instance;
}

namespace {

class SleepingClock final : public Clock {
public:
    void Sleep(std::chrono::milliseconds length) override { std::this_thread::sleep_for(length); }
};

}  // namespace

Clock& SystemClock() {
    static SleepingClock clock;
    return clock;
}

}  // namespace tovix::save
