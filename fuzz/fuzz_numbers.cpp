// SPDX-License-Identifier: GPL-3.0-or-later
// The number conversions of the scanner over arbitrary text.
//
// StrToInt is checked against a reading that strips leading zeros and compares digit strings
// with the limits; ParseReal against the grammar read by hand and, for valid texts, against
// strtod in the "C" locale: the same double (sign of zero included), "Floating point overflow"
// exactly where strtod overflows, and -1 for every invalid text.

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "fuzzcheck.h"
#include "save/error.h"
#include "save/numbers.h"

namespace {

using tovix::fuzz::Escape;

bool AllDigits(std::string_view s) {
    return s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The value of an integer token, or nothing when it is not one.
std::optional<std::int64_t> IntegerValue(std::string_view token) {
    const bool negative = !token.empty() && token.front() == '-';
    std::string_view digits = token.substr(negative ? 1 : 0);
    if (digits.empty() || !AllDigits(digits)) return std::nullopt;
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    const std::string_view limit = negative ? "2147483648" : "2147483647";
    // Same length: digit strings compare like their values.
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return negative ? -value : value;
}

void CheckStrToInt(std::string_view token) {
    const std::optional<std::int64_t> want = IntegerValue(token);
    try {
        const std::int32_t got = tovix::save::StrToInt(token);
        FUZZ_CHECK(want.has_value() && *want == got, "StrToInt accepted a token wrongly",
                   Escape(token) + " gave " + std::to_string(got));
    } catch (const tovix::save::Error& e) {
        FUZZ_CHECK(!want.has_value(), "StrToInt rejected a valid token", Escape(token));
        // The message is read as a C string, so a token with a NUL shows up to the NUL.
        const std::string expected = "'" + std::string(token) + "' is not a valid integer value";
        FUZZ_CHECK(std::strcmp(e.what(), expected.c_str()) == 0,
                   "StrToInt's message does not name the token", Escape(e.what()));
    }
}

// The grammar: blanks, an optional sign followed by at least one character, digits, an optional
// point and digits, an optional exponent with at least one digit, nothing else. Returns the
// text after the blanks, or nothing when the text is not valid.
std::optional<std::string_view> ValidNumber(std::string_view text) {
    const std::size_t blanks = std::min(text.find_first_not_of(' '), text.size());
    const std::string_view number = text.substr(blanks);
    std::string_view rest = number;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    const auto skipDigits = [&rest] {
        rest.remove_prefix(std::min(rest.find_first_not_of("0123456789"), rest.size()));
    };
    skipDigits();
    if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        skipDigits();
    }
    if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E')) {
        rest.remove_prefix(1);
        if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
        const std::size_t before = rest.size();
        skipDigits();
        if (rest.size() == before) return std::nullopt;
    }
    if (!rest.empty()) return std::nullopt;
    return number;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Show(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g (%a)", v, v);
    return buf;
}

void CheckParseReal(std::string_view text) {
    std::optional<double> got;
    std::string message;
    try {
        got = tovix::save::ParseReal(text);
    } catch (const tovix::save::Error& e) {
        message = e.what();
    }

    const std::optional<std::string_view> number = ValidNumber(text);
    if (!number) {
        FUZZ_CHECK(got.has_value() && *got == -1, "an invalid text did not give -1",
                   Escape(text) + (got ? " gave " + Show(*got) : " raised " + message));
        return;
    }
    // The mantissa's digits, up to the exponent.
    const std::string_view mantissa = number->substr(0, number->find_first_of("eE"));
    const bool negative = number->front() == '-';
    if (mantissa.find_first_of("0123456789") == std::string_view::npos) {
        // No digit at all (".", "-.", "e5"): zero, negated for "-".
        const double zero = negative ? -0.0 : 0.0;
        FUZZ_CHECK(got.has_value() && SameBits(*got, zero), "a number without digits is not zero",
                   Escape(text) + (got ? " gave " + Show(*got) : " raised " + message));
        return;
    }
    const std::string copy(*number);
    errno = 0;
    char* end = nullptr;
    const double want = std::strtod(copy.c_str(), &end);
    const bool overflow = errno == ERANGE && std::isinf(want);
    FUZZ_CHECK(end == copy.c_str() + copy.size(), "strtod did not read the whole valid text",
               Escape(text));
    if (overflow) {
        FUZZ_CHECK(!got.has_value() && message == "Floating point overflow",
                   "ParseReal did not overflow where strtod does",
                   Escape(text) + (got ? " gave " + Show(*got) : " raised " + message));
    } else {
        FUZZ_CHECK(got.has_value() && SameBits(*got, want), "ParseReal differs from strtod",
                   Escape(text) + (got ? " gave " + Show(*got) : " raised " + message) +
                       ", strtod gives " + Show(want));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool cLocale = std::setlocale(LC_ALL, "C") != nullptr;
    FUZZ_CHECK(cLocale, "cannot select the C locale", "");
    const std::string_view text = tovix::fuzz::AsText(data, size);
    try {
        CheckStrToInt(text);
        CheckParseReal(text);
    } catch (const std::exception& e) {
        tovix::fuzz::Fail("an exception escaped a number conversion",
                          std::string(e.what()) + " on " + Escape(text));
    }
    return 0;
}
