#include "savetext.h"

#include <cstring>

namespace tovix::save {

namespace {

// True when every CR is followed by LF, every LF follows a CR and the text ends with CR LF:
// the text is then already in its normal form and needs no copy.
bool IsCanonical(std::string_view text) {
    const std::size_t n = text.size();
    if (n < 2 || text[n - 2] != '\r' || text[n - 1] != '\n') return false;
    const char* const begin = text.data();
    const char* const end = begin + n;
    for (const char* p = begin; p < end;) {
        const char* lf =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        // Every LF ends with CR LF, and no other CR stands between two line ends.
        if (lf == nullptr || lf == begin || *(lf - 1) != '\r') return false;
        if (std::memchr(p, '\r', static_cast<std::size_t>(lf - 1 - p)) != nullptr) return false;
        p = lf + 1;
    }
    return true;
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

bool NormaliseLines(std::string& bytes, std::string& scratch) {
    if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size())) {
        bytes.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
    }
    if (bytes.empty()) return false;
    if (IsCanonical(bytes)) return true;

    // CR LF, a lone CR and a lone LF each end one line; each becomes CR LF.
    scratch.clear();
    scratch.reserve(bytes.size() + bytes.size() / 8 + 2);
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i;
        while (j < n && bytes[j] != '\r' && bytes[j] != '\n') ++j;
        scratch.append(bytes, i, j - i);
        scratch += "\r\n";
        // After a line, one CR is skipped if it comes next, and then one LF if it comes next.
        if (j < n && bytes[j] == '\r') ++j;
        if (j < n && bytes[j] == '\n') ++j;
        i = j;
    }
    bytes.swap(scratch);
    return true;
}

bool HasSaveHeader(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::size_t first = 0;
    while (first < end && IsBlank(text[first])) ++first;
    while (end > first && IsBlank(text[end - 1])) --end;
    return text.substr(first, end - first) == kSaveHeader;
}

}  // namespace tovix::save
