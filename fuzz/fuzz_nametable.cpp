// SPDX-License-Identifier: GPL-3.0-or-later
// The name-table reader over arbitrary bytes.
//
// Properties: only "Range check error" escapes; the entries equal those of a plain model that
// cuts lines off the front of a string; each entry is the tag of at most three bytes, "=" and
// the name; and a lookup of every key gives the name of its first entry, compared without
// regard to ASCII case.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzcheck.h"
#include "save/error.h"
#include "save/nametable.h"
#include "save/savetext.h"

namespace {

using tovix::fuzz::Escape;

struct Result {
    std::vector<std::string> entries;
    std::string message;  // empty when the reading ended at "REB"
};

// The model. The working text is the lines joined with CR LF after each; reading starts at the
// first "MIN;"; each pass takes a tag, a name up to the next ";" from the fifth character on,
// and drops the text through the first CR LF.
Result Model(std::string_view input) {
    Result result;
    std::string text;
    {
        input = input.substr(0, input.find('\0'));
        std::string line;
        bool open = false;  // a line has started and not yet ended
        for (std::size_t i = 0; i < input.size(); ++i) {
            const char c = input[i];
            if (c == '\r' || c == '\n') {
                text += line + "\r\n";
                line.clear();
                open = false;
                if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
            } else {
                line += c;
                open = true;
            }
        }
        if (open) text += line + "\r\n";
    }
    if (const std::size_t min = text.find("MIN;"); min != std::string::npos) text.erase(0, min);
    for (;;) {
        const std::string tag = text.substr(0, 3);
        std::string name;
        std::size_t pos = 5;  // counted from 1
        for (;; ++pos) {
            if (pos > text.size()) {
                result.message = "Range check error";
                return result;
            }
            if (text[pos - 1] == ';') break;
            name += text[pos - 1];
        }
        const std::size_t crlf = text.find("\r\n");
        text.erase(0, crlf == std::string::npos ? std::string::npos : crlf + 2);
        result.entries.push_back(tag + "=" + name);
        if (tag == "REB") return result;
    }
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

std::string Describe(const Result& r) {
    std::string out = std::to_string(r.entries.size()) + " entries";
    for (const std::string& e : r.entries) out += " [" + Escape(e) + "]";
    if (!r.message.empty()) out += ", then " + r.message;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = tovix::fuzz::AsText(data, size);
    tovix::save::CountryNames names;
    Result got;
    try {
        tovix::save::ParseCountryNames(std::string(input), names);
    } catch (const tovix::save::Error& e) {
        got.message = e.what();
        FUZZ_CHECK(!got.message.empty(), "an error without a message", Escape(input));
    } catch (const std::exception& e) {
        tovix::fuzz::Fail("an exception other than tovix::save::Error escaped the name table",
                          std::string(e.what()) + " on " + Escape(input));
    }
    for (std::size_t i = 0; i < names.Count(); ++i) got.entries.push_back(names.Entry(i));

    const Result want = Model(input);
    FUZZ_CHECK(got.entries == want.entries && got.message == want.message,
               "name table and model disagree",
               Escape(input) + "\n  got: " + Describe(got) + "\n  want: " + Describe(want));

    // Lookups: the first entry whose key (text before its first "=") matches, ignoring case.
    // The first entries suffice; each is checked against the whole list.
    constexpr std::size_t kProbed = 64;
    for (std::size_t i = 0; i < got.entries.size() && i < kProbed; ++i) {
        const std::string& entry = got.entries[i];
        const std::string_view key = std::string_view(entry).substr(0, entry.find('='));
        for (const std::string& probe : {std::string(key), Lower(key)}) {
            std::string expected;
            for (const std::string& other : got.entries) {
                const std::size_t eq = other.find('=');
                if (Lower(std::string_view(other).substr(0, eq)) == Lower(probe)) {
                    expected = other.substr(eq + 1);
                    break;
                }
            }
            FUZZ_CHECK(names.Lookup(probe) == expected, "lookup does not give the first match",
                       Escape(probe) + " in " + Escape(input));
        }
    }
    return 0;
}
