#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovix::save {

// The loaded save text, consumed from the front by the scanner. Consuming advances an offset;
// the text itself is never moved. The spare buffer lets the next load reuse the allocation.
class SaveText {
public:
    std::string_view Remaining() const { return std::string_view(text_).substr(start_); }
    std::size_t Length() const { return text_.size() - start_; }
    bool Empty() const { return start_ >= text_.size(); }

    // Removes the first n characters, or all of them when n is at least the length.
    void Consume(std::size_t n) { start_ = n >= Length() ? text_.size() : start_ + n; }

    // Makes `text` the whole save text; the previous buffer is kept for reuse.
    void Replace(std::string& text) {
        text_.swap(text);
        start_ = 0;
    }

private:
    std::string text_;
    std::size_t start_ = 0;
};

// Buffers that loading reuses from one load to the next.
struct LoadBuffers {
    std::string raw;
    std::string normalised;
};

// The first-line test: the first line, with every leading and trailing byte of code 0 to 32
// removed, must read exactly "header = {".
inline constexpr std::string_view kSaveHeader = "header = {";

// Cuts `bytes` at its first NUL and makes every line end CR LF (CR LF, a lone CR and a lone LF
// each end one line; a last line without a line end gets one). Returns false when there are no
// lines, i.e. nothing is left before the first NUL. The result is left in `bytes`; `scratch` is
// used only when line ends must change.
bool NormaliseLines(std::string& bytes, std::string& scratch);

// True when the first line of `text` (up to the first CR or LF) passes the header test.
bool HasSaveHeader(std::string_view text);

}  // namespace tovix::save
