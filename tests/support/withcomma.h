#pragma once

#include <algorithm>
#include <string>

namespace tovix::testing {

// The same text with "," as the decimal symbol. Expected texts in the tests use "." only as the
// decimal symbol, so a plain replacement gives the expected text for ",".
inline std::string WithComma(std::string text) {
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

}  // namespace tovix::testing
