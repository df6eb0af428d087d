// SPDX-License-Identifier: GPL-3.0-or-later
// Loading: the line normalisation and the header test over arbitrary bytes.
//
// Properties: the normalised text (in a std::string and in the load's ByteBuffer) equals the one a
// plain line-by-line reading gives, ends with CR LF, holds no NUL and no CR or LF outside a CR LF
// pair, and normalising it again changes nothing; "no lines" is reported exactly when nothing
// stands before the first NUL; the header test agrees with a plain reading of the first line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzcheck.h"
#include "save/savetext.h"

namespace {

using tovix::fuzz::Escape;

// The lines of `bytes`, read one at a time: the text ends at its first NUL; a line ends at
// CR LF, at a lone CR or at a lone LF; text after the last line end is one more line.
std::vector<std::string> ReadLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i++];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool FirstLineIsHeader(const std::vector<std::string>& lines) {
    if (lines.empty()) return false;
    std::string_view first = lines.front();
    while (!first.empty() && IsBlank(first.front())) first.remove_prefix(1);
    while (!first.empty() && IsBlank(first.back())) first.remove_suffix(1);
    return first == "header = {";
}

void CheckCanonical(std::string_view text, std::string_view input) {
    FUZZ_CHECK(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n",
               "normalised text does not end with CR LF", Escape(input));
    for (std::size_t i = 0; i < text.size(); ++i) {
        FUZZ_CHECK(text[i] != '\0', "NUL in the normalised text", Escape(input));
        if (text[i] == '\r') {
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n', "lone CR after normalising",
                       Escape(input));
        }
        if (text[i] == '\n') {
            FUZZ_CHECK(i > 0 && text[i - 1] == '\r', "lone LF after normalising", Escape(input));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = tovix::fuzz::AsText(data, size);
    const std::vector<std::string> lines = ReadLines(input);

    std::string bytes(input);
    const bool hasLines = tovix::save::NormaliseLines(bytes);
    FUZZ_CHECK(hasLines == !lines.empty(), "NormaliseLines misreports whether there are lines",
               Escape(input));
    if (!hasLines) return 0;

    std::string expected;
    for (const std::string& line : lines) expected += line + "\r\n";
    FUZZ_CHECK(bytes == expected, "normalised text differs from the line-by-line reading",
               Escape(input) + "\n  got: " + Escape(bytes) + "\n  want: " + Escape(expected));
    CheckCanonical(bytes, input);

    // The load's own buffer, with no room to spare, widens to the same text.
    tovix::save::ByteBuffer buffer;
    buffer.Reserve(input.size() + 1);
    buffer.Assign(input);
    FUZZ_CHECK(tovix::save::NormaliseLines(buffer) && buffer.View() == expected,
               "normalising in the load's buffer differs from the line-by-line reading",
               Escape(input) + "\n  got: " + Escape(std::string(buffer.View())));

    std::string again = bytes;
    FUZZ_CHECK(tovix::save::NormaliseLines(again) && again == bytes,
               "normalising twice changes the text", Escape(input));

    const bool header = FirstLineIsHeader(lines);
    FUZZ_CHECK(tovix::save::HasSaveHeader(bytes) == header,
               "header test on the normalised text is wrong", Escape(input));
    // The raw bytes up to the first NUL have the same first line.
    FUZZ_CHECK(tovix::save::HasSaveHeader(input.substr(0, input.find('\0'))) == header,
               "header test on the raw text is wrong", Escape(input));
    return 0;
}
