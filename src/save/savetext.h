// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "bigbuffer.h"

namespace tovix::save {

// The offset in `text` of the first occurrence of `keyword` at or after `from`, or npos; the
// same as std::string_view::find, made for the scanner's short searches through save text.
std::size_t FindKeyword(std::string_view text, std::string_view keyword, std::size_t from);

// The loaded save text, consumed from the front by the scanner. Consuming advances an offset;
// the text itself is never moved. The spare buffer lets the next load reuse the allocation.
class SaveText {
public:
    std::string_view Remaining() const { return text_.View().substr(start_); }
    std::size_t Length() const { return text_.Size() - start_; }
    bool Empty() const { return start_ >= text_.Size(); }

    // Removes the first n characters, or all of them when n is at least the length.
    void Consume(std::size_t n) { start_ = n >= Length() ? text_.Size() : start_ + n; }

    // Consume(n), returning how many occurrences of `keyword` (memo slot `slot`, see Find) began
    // in the text removed. The search for them also finds the next one beyond, which the memo
    // keeps for the next Find of the keyword.
    std::size_t ConsumeCounting(std::size_t n, std::string_view keyword, std::size_t slot) {
        const std::size_t end = n >= Length() ? text_.Size() : start_ + n;
        Memo& memo = Refreshed(keyword, slot);
        std::size_t count = 0;
        while (memo.at != npos && memo.at < end) {
            ++count;
            memo = {true, memo.at + 1, FindKeyword(text_.View(), keyword, memo.at + 1)};
        }
        start_ = end;
        return count;
    }

    // Makes `text` the whole save text. `text` receives the previous buffer, whose contents
    // mean nothing, so that the next load can read into its memory (see LoadBuffers).
    void Replace(ByteBuffer& text) {
        text_.Swap(text);
        start_ = 0;
        memos_ = {};
    }

    // Makes a copy of `text` the whole save text.
    void Assign(std::string_view text) {
        text_.Assign(text);
        start_ = 0;
        memos_ = {};
    }

    // Gives the buffer back to the system. The remaining text is then empty.
    void Release() {
        text_.Release();
        start_ = 0;
        memos_ = {};
    }

    static constexpr std::size_t kMemoSlots = 16;

    // The offset in the remaining text of the first occurrence of `keyword`, or npos. `slot`
    // (below kMemoSlots) names the keyword: the text only ever loses its front, so a keyword's
    // last search stays valid until the front passes the occurrence it found, and a keyword
    // that is missing from the rest of the text is never searched for again. This keeps a save
    // whose blocks lack a keyword from costing a search to the end of the text per country.
    std::size_t Find(std::string_view keyword, std::size_t slot) const {
        const Memo& memo = Refreshed(keyword, slot);
        return memo.at == npos ? npos : memo.at - start_;
    }

private:
    static constexpr std::size_t npos = std::string_view::npos;
    struct Memo {
        bool valid = false;
        std::size_t from = 0;  // where the search started, in the whole text
        std::size_t at = 0;    // where it found the keyword, in the whole text, or npos
    };

    // The memo of `slot`, searched again unless it still tells the first occurrence of `keyword`
    // in the remaining text.
    Memo& Refreshed(std::string_view keyword, std::size_t slot) const {
        Memo& memo = memos_[slot];
        if (!memo.valid || memo.from > start_ || (memo.at != npos && memo.at < start_)) {
            memo = {true, start_, FindKeyword(text_.View(), keyword, start_)};
        }
        return memo;
    }

    ByteBuffer text_;
    std::size_t start_ = 0;
    mutable std::array<Memo, kMemoSlots> memos_{};
};

// What loading keeps from one load to the next: the buffer the file is read into. A caller
// that loads the same save again and again (the viewer's refresh) passes the same LoadBuffers
// every time, so that each read goes into memory that is already in place: for a 200 MB save an
// unchanged refresh then costs about 60 ms instead of the 760 ms of a read into new memory
// (docs/performance.md). After a successful load the buffer holds the previous text, which
// SaveText::Replace handed back; its contents mean nothing.
struct LoadBuffers {
    ByteBuffer raw;
};

// The first-line test: the first line, with every leading and trailing byte of code 0 to 32
// removed, must read exactly "header = {".
inline constexpr std::string_view kSaveHeader = "header = {";

// Cuts `bytes` at its first NUL and makes every line end CR LF (CR LF, a lone CR and a lone LF
// each end one line; a last line without a line end gets one). Returns false when there are no
// lines, i.e. nothing is left before the first NUL. The text is changed in place: no second
// copy is made, and none at all when every line already ends with CR LF. A text that needs more
// room grows its buffer: a ByteBuffer in place where the system allows it (see
// bigmemory::Resize), else the new room comes on top of the old until the bytes have moved.
bool NormaliseLines(std::string& bytes);
bool NormaliseLines(ByteBuffer& bytes);

// True when every CR is followed by LF, every LF follows a CR and the text ends with CR LF: the
// text is then already in its normal form.
bool HasCrLfLineEnds(std::string_view text);

// True when the first line of `text` (up to the first CR or LF) passes the header test.
bool HasSaveHeader(std::string_view text);

}  // namespace tovix::save
