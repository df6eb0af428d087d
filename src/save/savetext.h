// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bigbuffer.h"
#include "filestate.h"

namespace tovix::save {

// The offset in `text` of the first occurrence of `keyword` at or after `from`, or npos; the
// same as std::string_view::find, made for the scanner's short searches through save text.
std::size_t FindKeyword(std::string_view text, std::string_view keyword, std::size_t from);

// HasCrLfLineEnds for a text that comes in pieces: Feed each piece in order, then Passed tells
// whether the whole text is in its normal form.
class CrLfCheck {
public:
    void Feed(std::string_view piece);
    bool Passed() const { return ok_ && last_ == '\n'; }
    // False once a line end has been found that is not CR LF.
    bool StillPassing() const { return ok_; }

private:
    std::uint64_t carry_ = 0;  // 1 when the byte before the next piece is a CR
    char last_ = '\0';
    bool ok_ = true;
};

// What one pass over a text finds, fed in pieces in order: whether every line end is CR LF (as
// CrLfCheck tells), and whether the text ends inside a block. Both ride on the same look at each
// byte, so that the load's one pass over a text tells both.
//
// Blocks: each "{" opens one and each "}" closes one, except inside double-quoted text (a quote
// opens a quoted text and the next quote closes it). The text ends inside a block when more
// blocks were opened than closed, or a quoted text was never closed: the last part of the text is
// missing (a save cut short by a full disk or a crash, or still being written). No count can
// tell a text cut exactly between two blocks from a whole one.
class TextCheck {
public:
    // The instructions Feed looks with: the best this processor runs (AVX2 where it has them), or
    // those every processor of the build's target runs. Both find the same.
    enum class Instructions { Best, Baseline };
    explicit TextCheck(Instructions instructions = Instructions::Best)
        : baseline_(instructions == Instructions::Baseline) {}

    void Feed(std::string_view piece);
    // As CrLfCheck's.
    bool CrLf() const { return crLfOk_ && last_ == '\n'; }
    bool StillCrLf() const { return crLfOk_; }
    bool EndsInsideBlock() const { return depth_ > 0 || inQuote_ != 0; }

private:
    std::uint64_t carry_ = 0;    // 1 when the byte before the next piece is a CR
    std::uint64_t inQuote_ = 0;  // all ones while a quoted text is open
    std::int64_t depth_ = 0;     // blocks opened less blocks closed
    char last_ = '\0';
    bool crLfOk_ = true;
    bool baseline_;
};

// Where a text read from a file ends, and what the file holds beyond it. The text ends at the
// file's first NUL byte; whether anything but NULs follows is told, so that no bytes are left out
// without a word.
struct TextEnd {
    std::optional<std::uint64_t> nulAt;  // the offset in the file of its first NUL, if any
    bool bytesAfterNul = false;          // bytes other than NUL follow it
    bool insideBlock = false;            // the text ends inside a block (TextCheck)

    bool operator==(const TextEnd&) const = default;
};

// Whether the `n` bytes at `p` are all NUL.
bool AllNul(const char* p, std::size_t n);

// Where the rest of a save text that is still being read comes from (see SaveText::Follow).
class TextArrival {
public:
    virtual ~TextArrival() = default;
    // Waits until the text is longer than `size` bytes or complete, and returns its length then;
    // `complete` tells whether it will grow no more. The bytes up to that length stand in the
    // text's memory when this returns.
    virtual std::size_t Grow(std::size_t size, bool& complete) = 0;
};

// The loaded save text, consumed from the front by the scanner. Consuming advances an offset;
// the text itself is never moved. The spare buffer lets the next load reuse the allocation.
// A text may still be arriving (Follow): then every search and every read beyond its end waits
// for more, so that the scanner finds exactly what it would find in the whole text.
class SaveText {
public:
    // What has arrived of the whole text, the part already consumed included.
    std::string_view Whole() const { return text_.View(); }

    // What has arrived of the remaining text.
    std::string_view Remaining() const { return text_.View().substr(start_); }
    std::size_t Length() const { return text_.Size() - start_; }
    bool Empty() const { return start_ >= text_.Size(); }

    // The length the remaining text is expected to have once it has all arrived.
    std::size_t ExpectedLength() const {
        return (expected_ > text_.Size() ? expected_ : text_.Size()) - start_;
    }

    // Waits for more of a text that is still arriving. False when the text is complete and
    // nothing more came.
    bool More() {
        if (arrival_ == nullptr) return false;
        const std::size_t before = text_.Size();
        bool complete = false;
        text_.Resize(arrival_->Grow(before, complete));
        if (complete) {
            arrival_ = nullptr;
            expected_ = 0;
        }
        return text_.Size() > before;
    }

    // Waits until the remaining text is at least `length` bytes long or complete.
    void Want(std::size_t length) {
        while (Length() < length && More()) {
        }
    }

    // Removes the first n characters, or all of them when n is at least the length.
    void Consume(std::size_t n) {
        Want(n);
        start_ = n >= Length() ? text_.Size() : start_ + n;
    }

    // Consume(n), returning how many occurrences of `keyword` (memo slot `slot`, see Find) began
    // in the text removed. The search for them also finds the next one beyond, which the memo
    // keeps for the next Find of the keyword.
    std::size_t ConsumeCounting(std::size_t n, std::string_view keyword, std::size_t slot) {
        Want(n);
        const std::size_t end = n >= Length() ? text_.Size() : start_ + n;
        Memo& memo = Refreshed(keyword, slot);
        std::size_t count = 0;
        while (memo.at != npos && memo.at < end) {
            ++count;
            memo = {true, memo.at + 1, Search(keyword, memo.at + 1)};
        }
        start_ = end;
        return count;
    }

    // Makes `text` the whole save text. `text` receives the previous buffer, whose contents
    // mean nothing, so that the next load can read into its memory (see LoadBuffers).
    void Replace(ByteBuffer& text) {
        text_.Swap(text);
        Restart(nullptr, 0);
    }

    // Makes `text` the save text while it is still arriving: its memory, reserved beforehand for
    // the whole text, is filled from outside, and `arrival` tells how far (its size now is what
    // has arrived so far). `expected` is the length the text is expected to reach. `text`
    // receives the previous buffer, as with Replace.
    void Follow(ByteBuffer& text, TextArrival& arrival, std::size_t expected) {
        text_.Swap(text);
        Restart(&arrival, expected);
    }

    // Makes a copy of `text` the whole save text.
    void Assign(std::string_view text) {
        text_.Assign(text);
        Restart(nullptr, 0);
    }

    // Gives the buffer back to the system. The remaining text is then empty.
    void Release() {
        text_.Release();
        Restart(nullptr, 0);
    }

    void Swap(SaveText& other) noexcept {
        text_.Swap(other.text_);
        std::swap(start_, other.start_);
        std::swap(memos_, other.memos_);
        std::swap(arrival_, other.arrival_);
        std::swap(expected_, other.expected_);
    }

    static constexpr std::size_t kMemoSlots = 16;

    // The offset in the remaining text of the first occurrence of `keyword`, or npos. `slot`
    // (below kMemoSlots) names the keyword: the text only ever loses its front, so a keyword's
    // last search stays valid until the front passes the occurrence it found, and a keyword
    // that is missing from the rest of the text is never searched for again. This keeps a save
    // whose blocks lack a keyword from costing a search to the end of the text per country.
    std::size_t Find(std::string_view keyword, std::size_t slot) {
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

    void Restart(TextArrival* arrival, std::size_t expected) {
        start_ = 0;
        memos_ = {};
        arrival_ = arrival;
        expected_ = expected;
    }

    // The first occurrence of `keyword` at or after `from` in the whole text, waiting for more
    // of a text that is still arriving until it is found or the text is complete.
    std::size_t Search(std::string_view keyword, std::size_t from) {
        for (;;) {
            const std::size_t at = FindKeyword(text_.View(), keyword, from);
            const std::size_t searched = text_.Size();
            if (at != npos || !More()) return at;
            // A keyword not found in the text so far may still start in its last bytes.
            if (searched >= keyword.size() && searched - keyword.size() + 1 > from) {
                from = searched - keyword.size() + 1;
            }
        }
    }

    // The memo of `slot`, searched again unless it still tells the first occurrence of `keyword`
    // in the remaining text.
    Memo& Refreshed(std::string_view keyword, std::size_t slot) {
        Memo& memo = memos_[slot];
        if (!memo.valid || memo.from > start_ || (memo.at != npos && memo.at < start_)) {
            memo = {true, start_, Search(keyword, start_)};
        }
        return memo;
    }

    ByteBuffer text_;
    std::size_t start_ = 0;
    std::array<Memo, kMemoSlots> memos_{};
    TextArrival* arrival_ = nullptr;  // while the text is still arriving
    std::size_t expected_ = 0;
};

// What loading keeps from one load to the next: the buffer the file is read into. A caller
// that loads the same save again and again (the viewer's refresh) passes the same LoadBuffers
// every time, so that each read goes into memory that is already in place: for a 200 MB save an
// unchanged refresh then costs about 60 ms instead of the 760 ms of a read into new memory
// (docs/performance.md). After a successful load the buffer holds the previous text, which
// SaveText::Replace handed back; its contents mean nothing. `watch` is what a load watches a save
// with that may still be being written (the system's clock and files, unless a test sets another).
struct LoadBuffers {
    ByteBuffer raw;
    FileWatch* watch = &SystemFileWatch();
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
