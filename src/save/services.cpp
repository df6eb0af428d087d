#include "services.h"

#include <cstddef>

namespace tovix::save {

namespace {

constexpr ByteFolding kAsciiLower = [] {
    ByteFolding map{};
    for (std::size_t b = 0; b < map.size(); ++b) map[b] = static_cast<unsigned char>(b);
    for (std::size_t b = 'A'; b <= 'Z'; ++b) map[b] = static_cast<unsigned char>(b + 32);
    return map;
}();

}  // namespace

std::string AsciiCaseFold::Fold(std::string_view text) const {
    std::string folded(text);
    for (char& c : folded) c = static_cast<char>(kAsciiLower[static_cast<unsigned char>(c)]);
    return folded;
}

const ByteFolding* AsciiCaseFold::SingleBytes() const {
    return &kAsciiLower;
}

const AsciiCaseFold& AsciiCaseFold::Instance() {
    static const AsciiCaseFold instance;
    return instance;
}

}  // namespace tovix::save
