// SPDX-License-Identifier: GPL-3.0-or-later
#include "loadsavefile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "error.h"
#include "fileage.h"
#include "readfile.h"
#include "streamedread.h"

namespace tovix::save {

namespace {

// Makes the save text in `bytes` (up to its first NUL; its line ends all CR LF when `crLf`) the
// caller's text, and stores its path.
void AcceptSave(const std::string& saveFileName, ByteBuffer& bytes, bool crLf, SaveText& saveText,
                SettingsStore* store) {
    // When line ends must change, the previous text goes first, so that the room they need does
    // not come on top of two whole texts; the new text grows in place (see NormaliseLines).
    if (!crLf) {
        saveText.Release();
        NormaliseLines(bytes);
    }
    saveText.Replace(bytes);
    if (store) store->WriteString(kSettingsSection, kLoadPathName, saveFileName);
}

// Whether a text is a save: its first line is the header.
bool IsSave(std::string_view text) {
    return !text.empty() && HasSaveHeader(text);
}

// What a load gives the caller besides the text.
struct LoadOuts {
    std::int32_t* age = nullptr;
    FileState* state = nullptr;
    TextEnd* end = nullptr;

    void Set(std::int32_t ageRead, const FileState& stateRead, const TextEnd& endRead) const {
        if (age) *age = ageRead;
        if (state) *state = stateRead;
        if (end) *end = endRead;
    }
};

// Reads the file plainly until one read stands (ConfirmRead): a file that changed while it was
// read, or before a second read could confirm it, is read again. A save then goes into the
// caller's text (true); a file that is no save gives false, as does one that is gone, or a folder
// now, on two looks a pause apart. A text that is no save or ends inside a block stands only once
// it is settled and a second read has found it the same: the game writes a save by emptying the
// file and then filling it, and a file being emptied can show no bytes before its times change.
// When no other read can begin by `giveUpAt` (kReadForAtMost after the load began), the file is
// still being written, and the load raises "Cannot open file %s": the next refresh reads it. With
// `pauseFirst` (a read before this one did not stand), the first read comes after a pause too.
bool ReadUntilOneVersion(const std::string& saveFileName,
                         std::chrono::system_clock::time_point giveUpAt, std::int32_t age,
                         bool pauseFirst, SaveText& saveText, LoadBuffers& buffers,
                         SettingsStore* store, const LoadOuts& outs) {
    FileWatch& watch = *buffers.watch;
    ByteBuffer& bytes = buffers.raw;
    bool goneBefore = false;
    for (bool pause = pauseFirst;; pause = true) {
        if (pause) {
            if (!TimeForAnotherRead(watch, giveUpAt, kRetryPause)) ThrowCannotOpen(saveFileName);
            watch.Sleep(kRetryPause);
            // Gone, or a folder now: not a save, if it stays so. A file is there whatever its
            // time (its age is -1 also for a time outside the DOS date's years).
            if (!LookAtFile(saveFileName)) {
                if (goneBefore) return false;
                goneBefore = true;
                continue;
            }
            age = FileAge(saveFileName);
        }
        goneBefore = false;
        const OneRead read = ReadFileOnce(saveFileName, bytes, watch);
        if (!read.whole) continue;
        TextCheck check;
        check.Feed(bytes.View());
        const bool save = IsSave(bytes.View());
        TextEnd end = read.end;
        end.insideBlock = check.EndsInsideBlock();
        const bool whole = save && !end.insideBlock;
        const TextPrint print =
            read.settled && whole ? TextPrint{} : PrintOf(read.state, bytes.View());
        if (ConfirmRead(saveFileName, print, read.settled, whole, giveUpAt, watch, end) ==
            Confirmed::Changed) {
            continue;
        }
        if (!save) return false;
        AcceptSave(saveFileName, bytes, check.CrLf(), saveText, store);
        outs.Set(age, read.state, end);
        return true;
    }
}

// Empties a list of records when it goes out of scope, unless told to keep them.
class ClearUnlessKept {
public:
    explicit ClearUnlessKept(CountryList& list) : list_(list) {}
    ~ClearUnlessKept() {
        if (!keep_) list_.Clear();
    }
    ClearUnlessKept(const ClearUnlessKept&) = delete;
    ClearUnlessKept& operator=(const ClearUnlessKept&) = delete;
    void Keep() { keep_ = true; }

private:
    CountryList& list_;
    bool keep_ = false;
};

// A file at least this long is scanned while it is read (PendingLoad); below it, a thread of its
// own costs about as much as it saves.
constexpr std::size_t kStreamFrom = std::size_t{1} << 20;

// The most of a text that CheckedArrival takes in at a time.
constexpr std::size_t kPiece = std::size_t{256} << 10;

// The text of a StreamedRead as it arrives: each piece is looked at for a NUL, which ends the
// text, and, while it is still in the cache, for line ends other than CR LF and for the blocks it
// opens and closes (TextCheck). The scan may go on only while every line end so far is CR LF: a
// text of other line ends is scanned again once it has been made CR LF.
class CheckedArrival final : public TextArrival {
public:
    CheckedArrival(StreamedRead& read, const char* data) : read_(read), data_(data) {}

    std::size_t Grow(std::size_t size, bool& complete) override {
        while (size == checked_ && !ended_ && check_.StillCrLf()) Advance();
        complete = ended_ || !check_.StillCrLf();
        return checked_;
    }

    // Takes in the rest of the text, also when the scan has stopped early.
    void Finish() {
        while (!ended_) Advance();
    }

    // The length of the text: up to its first NUL, or the bytes read.
    std::size_t Size() const { return checked_; }
    // Whether every line end of the text was CR LF (once Finish has returned).
    bool CrLf() const { return check_.CrLf(); }
    // Whether the text ends inside a block (once Finish has returned).
    bool EndsInsideBlock() const { return check_.EndsInsideBlock(); }

private:
    void Advance() {
        bool readEnded = false;
        const std::size_t arrived = read_.WaitBeyond(checked_, readEnded);
        const char* const piece = data_ + checked_;
        // A piece at a time, so that the checks and the scan of it find it in the cache.
        std::size_t length = std::min(arrived - checked_, kPiece);
        if (const void* nul = std::memchr(piece, '\0', length)) {
            length = static_cast<std::size_t>(static_cast<const char*>(nul) - piece);
            read_.EndTextAt(checked_ + length);
            ended_ = true;
        }
        check_.Feed(std::string_view(piece, length));
        checked_ += length;
        if (readEnded && checked_ == arrived) ended_ = true;
    }

    StreamedRead& read_;
    const char* const data_;
    std::size_t checked_ = 0;
    bool ended_ = false;
    TextCheck check_;
};

// The header test on a text that is still arriving: its first line must have come whole.
bool HasArrivedHeader(SaveText& text) {
    for (std::size_t looked = 0;;) {
        if (text.Remaining().find_first_of("\r\n", looked) != std::string_view::npos) break;
        looked = text.Length();
        if (!text.More()) break;
    }
    return !text.Empty() && HasSaveHeader(text.Remaining());
}

}  // namespace

bool LoadSaveBytes(std::string_view bytes, SaveText& saveText, LoadBuffers& buffers,
                   TextEnd* endAtLoad) {
    const std::size_t nul = bytes.find('\0');
    TextEnd end;
    if (nul != std::string_view::npos) {
        end.nulAt = nul;
        end.bytesAfterNul = bytes.find_first_not_of('\0', nul) != std::string_view::npos;
    }
    buffers.raw.Assign(bytes.substr(0, nul));
    TextCheck check;
    check.Feed(buffers.raw.View());
    end.insideBlock = check.EndsInsideBlock();
    if (!IsSave(buffers.raw.View())) return false;
    AcceptSave({}, buffers.raw, check.CrLf(), saveText, nullptr);
    if (endAtLoad) *endAtLoad = end;
    return true;
}

bool LoadSaveFile(const std::string& saveFileName, SaveText& saveText, LoadBuffers& buffers,
                  SettingsStore* store, std::int32_t* ageAtLoad, FileState* stateAtLoad,
                  TextEnd* endAtLoad) {
    if (saveFileName.empty()) return false;
    // A file is there when the system says so, whatever its time: its age is -1 also for a time
    // outside the DOS date's years (a file of 1970 or 2200), and its state tells it from others.
    if (!LookAtFile(saveFileName)) return false;
    // The age is read before the bytes: a save written while we read it then differs from the
    // recorded age, and the next refresh picks it up.
    const std::int32_t age = FileAge(saveFileName);
    const auto giveUpAt = buffers.watch->Now() + kReadForAtMost;
    return ReadUntilOneVersion(saveFileName, giveUpAt, age, false, saveText, buffers, store,
                               {ageAtLoad, stateAtLoad, endAtLoad});
}

PendingLoad::PendingLoad(std::string saveFileName, LoadBuffers& buffers)
    : saveFileName_(std::move(saveFileName)), buffers_(buffers) {
    if (saveFileName_.empty()) return;
    try {
        if (!LookAtFile(saveFileName_)) return;  // whatever its age, as LoadSaveFile
        age_ = FileAge(saveFileName_);
        read_ = std::make_unique<StreamedRead>(saveFileName_, buffers_.raw, kStreamFrom,
                                               *buffers_.watch);
    } catch (...) {
        openError_ = std::current_exception();  // raised by Scan
    }
}

PendingLoad::~PendingLoad() = default;

std::optional<ScanResult> PendingLoad::Scan(SaveText& saveText, CountryList& countries,
                                            const ScanContext& ctx, SettingsStore* store,
                                            std::int32_t* ageAtLoad, FileState* stateAtLoad) {
    // A load that gives no table, or fails, leaves no records behind: none of a scan that did not
    // stand, nor those a failed scan had appended.
    ClearUnlessKept records(countries);
    if (openError_) std::rethrow_exception(openError_);
    if (!read_) return std::nullopt;  // no name, or no file there
    const auto giveUpAt = buffers_.watch->Now() + kReadForAtMost;

    TextEnd loadedEnd;
    const LoadOuts outs{ageAtLoad, stateAtLoad, &loadedEnd};
    bool readBefore = false;
    if (read_->Started()) {
        readBefore = true;
        ByteBuffer& bytes = buffers_.raw;
        CheckedArrival arrival(*read_, bytes.Data());
        streamed_.Follow(bytes, arrival, read_->Expected());
        std::optional<ScanResult> result;
        std::exception_ptr scanError;
        const bool save = HasArrivedHeader(streamed_);
        if (save) {
            try {
                result = ScanAllCountries(streamed_, countries, ctx);
            } catch (...) {
                scanError = std::current_exception();
            }
        }
        arrival.Finish();
        const bool whole = read_->Finish();  // raises the read's error
        while (streamed_.More()) {
            // The rest of the text, which the scan did not need.
        }

        if (whole) {
            TextEnd end = read_->End();
            end.insideBlock = arrival.EndsInsideBlock();
            const bool settled = read_->Settled();
            const bool complete = save && !end.insideBlock;
            const TextPrint print =
                settled && complete ? TextPrint{} : PrintOf(read_->State(), streamed_.Whole());
            if (ConfirmRead(saveFileName_, print, settled, complete, giveUpAt, *buffers_.watch,
                            end) == Confirmed::Stands) {
                if (!save) {
                    streamed_.Replace(bytes);
                    return std::nullopt;
                }
                if (arrival.CrLf()) {
                    // The text was in its normal form all along: the scan of it as it arrived
                    // stands.
                    saveText.Swap(streamed_);
                    streamed_.Replace(bytes);  // `bytes` receives the previous text's memory
                    if (store) store->WriteString(kSettingsSection, kLoadPathName, saveFileName_);
                    outs.Set(age_, read_->State(), end);
                    if (scanError) std::rethrow_exception(scanError);
                    records.Keep();
                    result->end = end;
                    return result;
                }
                // Line ends to be made CR LF, after which the text is scanned again.
                streamed_.Replace(bytes);
                bytes.Resize(arrival.Size());
                AcceptSave(saveFileName_, bytes, false, saveText, store);
                outs.Set(age_, read_->State(), end);
                ScanResult rescanned = ScanAllCountries(saveText, countries, ctx);
                rescanned.end = end;
                records.Keep();
                return rescanned;
            }
        }
        streamed_.Replace(bytes);  // the memory read into goes back to `bytes`
        countries.Clear();
    }
    if (!ReadUntilOneVersion(saveFileName_, giveUpAt, age_, readBefore, saveText, buffers_, store,
                             outs)) {
        return std::nullopt;
    }
    ScanResult result = ScanAllCountries(saveText, countries, ctx);
    result.end = loadedEnd;
    records.Keep();
    return result;
}

}  // namespace tovix::save
