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

// The rest of LoadSaveFile once `bytes` holds the text up to its first NUL.
bool AcceptText(const std::string& saveFileName, ByteBuffer& bytes, SaveText& saveText,
                SettingsStore* store) {
    if (bytes.Empty() || !HasSaveHeader(bytes.View())) return false;

    // The load succeeds from here on. When line ends must change, the previous text goes first,
    // so that the room they need does not come on top of two whole texts; the new text grows in
    // place (see NormaliseLines).
    if (!HasCrLfLineEnds(bytes.View())) {
        saveText.Release();
        NormaliseLines(bytes);
    }
    saveText.Replace(bytes);
    if (store) store->WriteString(kSettingsSection, kLoadPathName, saveFileName);
    return true;
}

// What one read of a save found.
enum class Found {
    Changed,   // the file changed while it was read
    NotASave,  // one version of the file, which is not a save
    Save,      // one version of the file, now in the caller's text
};

// One plain read for a load: the file into `buffers.raw`, then into `saveText` when it is a save.
// `state` receives the state of the version read.
Found ReadPlainly(const std::string& saveFileName, SaveText& saveText, LoadBuffers& buffers,
                  SettingsStore* store, std::optional<FileState>& state) {
    FileState read;
    const bool whole = ReadFileOnce(saveFileName, buffers.raw, read, *buffers.watch);
    state = read;
    if (!whole) return Found::Changed;
    return AcceptText(saveFileName, buffers.raw, saveText, store) ? Found::Save : Found::NotASave;
}

// The rest of a load whose first read found `found` in a file of age `age`, in `state` when it
// was read. A file that changed while it was read, or had not been left alone long enough, is
// read again. So is one that is not a save: the game writes a save by emptying the file and then
// filling it, and a file being emptied can show no bytes before its times change. A file is only
// "not a save" when two reads in a row, a pause apart, found it so in the same state. When no
// other read can end by `giveUpAt` (kReadForAtMost after the load began), the file is still being
// written, and the load raises "Cannot open file %s": the next refresh reads it. True when the
// load found a save (its age and state then go to `ageAtLoad` and `stateAtLoad`), false when it
// did not.
bool ReadUntilOneVersion(const std::string& saveFileName,
                         std::chrono::system_clock::time_point giveUpAt, std::int32_t age,
                         Found found, std::optional<FileState> state, SaveText& saveText,
                         LoadBuffers& buffers, SettingsStore* store, std::int32_t* ageAtLoad,
                         FileState* stateAtLoad) {
    FileWatch& watch = *buffers.watch;
    std::optional<FileState> seen;
    bool seenKnown = false;
    for (;;) {
        if (found == Found::Save) {
            if (ageAtLoad) *ageAtLoad = age;
            if (stateAtLoad && state) *stateAtLoad = *state;
            return true;
        }
        if (found == Found::NotASave && seenKnown && state == seen) return false;
        // What this read found is what the next one is held to; after a change, nothing is.
        seenKnown = found == Found::NotASave;
        seen = state;
        if (!TimeForAnotherRead(watch, giveUpAt)) ThrowCannotOpen(saveFileName);
        watch.Sleep(kRetryPause);
        age = FileAge(saveFileName);
        if (age == -1) {
            // Gone, or a folder now: not a save, if it stays so.
            found = Found::NotASave;
            state.reset();
        } else {
            found = ReadPlainly(saveFileName, saveText, buffers, store, state);
        }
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

// A file at least this long is scanned while it is read (LoadAndScan); below it, a thread of its
// own costs about as much as it saves.
constexpr std::size_t kStreamFrom = std::size_t{1} << 20;

// The most of a text that CheckedArrival takes in at a time.
constexpr std::size_t kPiece = std::size_t{256} << 10;

// The text of a StreamedRead as it arrives: each piece is looked at for a NUL, which ends the
// text, and for line ends other than CR LF while it is still in the cache. The scan may go on only
// while every line end so far is CR LF: a text of other line ends is scanned again once it has
// been made CR LF.
class CheckedArrival final : public TextArrival {
public:
    CheckedArrival(StreamedRead& read, const char* data) : read_(read), data_(data) {}

    std::size_t Grow(std::size_t size, bool& complete) override {
        while (size == checked_ && !ended_ && lines_.StillPassing()) Advance();
        complete = ended_ || !lines_.StillPassing();
        return checked_;
    }

    // Takes in the rest of the text, also when the scan has stopped early.
    void Finish() {
        while (!ended_) Advance();
    }

    // The length of the text: up to its first NUL, or the bytes read.
    std::size_t Size() const { return checked_; }
    // Whether every line end of the text was CR LF (once Finish has returned).
    bool CrLf() const { return lines_.Passed(); }

private:
    void Advance() {
        bool readEnded = false;
        const std::size_t arrived = read_.WaitBeyond(checked_, readEnded);
        const char* const piece = data_ + checked_;
        // A piece at a time, so that the checks and the scan of it find it in the cache.
        std::size_t length = std::min(arrived - checked_, kPiece);
        if (const void* nul = std::memchr(piece, '\0', length)) {
            length = static_cast<std::size_t>(static_cast<const char*>(nul) - piece);
            read_.Stop();
            ended_ = true;
        }
        lines_.Feed(std::string_view(piece, length));
        checked_ += length;
        if (readEnded && checked_ == arrived) ended_ = true;
    }

    StreamedRead& read_;
    const char* const data_;
    std::size_t checked_ = 0;
    bool ended_ = false;
    CrLfCheck lines_;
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

bool LoadSaveBytes(std::string_view bytes, SaveText& saveText, LoadBuffers& buffers) {
    const std::size_t nul = bytes.find('\0');
    buffers.raw.Assign(bytes.substr(0, nul));
    return AcceptText({}, buffers.raw, saveText, nullptr);
}

bool LoadSaveFile(const std::string& saveFileName, SaveText& saveText, LoadBuffers& buffers,
                  SettingsStore* store, std::int32_t* ageAtLoad, FileState* stateAtLoad) {
    if (saveFileName.empty()) return false;
    // The age is read before the bytes: a save written while we read it then differs from the
    // recorded age, and the next refresh picks it up.
    const std::int32_t age = FileAge(saveFileName);
    if (age == -1) return false;
    const auto giveUpAt = buffers.watch->Now() + kReadForAtMost;
    std::optional<FileState> state;
    const Found found = ReadPlainly(saveFileName, saveText, buffers, store, state);
    return ReadUntilOneVersion(saveFileName, giveUpAt, age, found, state, saveText, buffers, store,
                               ageAtLoad, stateAtLoad);
}

std::optional<ScanResult> LoadAndScan(const std::string& saveFileName, SaveText& saveText,
                                      LoadBuffers& buffers, CountryList& countries,
                                      const ScanContext& ctx, SettingsStore* store,
                                      std::int32_t* ageAtLoad) {
    return PendingLoad(saveFileName, buffers).Scan(saveText, countries, ctx, store, ageAtLoad);
}

PendingLoad::PendingLoad(std::string saveFileName, LoadBuffers& buffers)
    : saveFileName_(std::move(saveFileName)), buffers_(buffers) {
    if (saveFileName_.empty()) return;
    try {
        age_ = FileAge(saveFileName_);
        if (age_ == -1) return;
        read_ = std::make_unique<StreamedRead>(saveFileName_, buffers_.raw, kStreamFrom,
                                               *buffers_.watch);
    } catch (...) {
        openError_ = std::current_exception();  // raised by Scan, as LoadAndScan raises it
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
    if (age_ == -1) return std::nullopt;  // no name, or no file there
    const auto giveUpAt = buffers_.watch->Now() + kReadForAtMost;

    Found found = Found::Changed;
    std::optional<FileState> state;
    if (!read_->Started()) {
        found = ReadPlainly(saveFileName_, saveText, buffers_, store, state);
    } else {
        ByteBuffer& bytes = buffers_.raw;
        CheckedArrival arrival(*read_, bytes.Data());
        streamed_.Follow(bytes, arrival, read_->Expected());
        std::optional<ScanResult> result;
        std::exception_ptr scanError;
        if (HasArrivedHeader(streamed_)) {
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

        if (whole && (result || scanError) && arrival.CrLf()) {
            // The text was in its normal form all along: the scan of it as it arrived stands.
            saveText.Swap(streamed_);
            streamed_.Replace(bytes);  // `bytes` receives the previous text's memory
            if (store) store->WriteString(kSettingsSection, kLoadPathName, saveFileName_);
            if (ageAtLoad) *ageAtLoad = age_;
            if (stateAtLoad) *stateAtLoad = read_->State();
            if (scanError) std::rethrow_exception(scanError);
            records.Keep();
            return result;
        }
        streamed_.Replace(bytes);  // the memory read into goes back to `bytes`
        bytes.Resize(arrival.Size());
        state = read_->State();
        if (whole) {
            // Not a save, or line ends to be made CR LF, after which the text is scanned again.
            found =
                AcceptText(saveFileName_, bytes, saveText, store) ? Found::Save : Found::NotASave;
        }
    }
    if (!ReadUntilOneVersion(saveFileName_, giveUpAt, age_, found, state, saveText, buffers_, store,
                             ageAtLoad, stateAtLoad)) {
        return std::nullopt;
    }
    const ScanResult result = ScanAllCountries(saveText, countries, ctx);
    records.Keep();
    return result;
}

}  // namespace tovix::save
