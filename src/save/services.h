// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small interfaces through which the core reaches the platform: the status bar and event loop,
// the user's case folding, and the per-user settings store. The core works with the plain
// implementations below; the viewer supplies its own.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tovix::save {

// The scanner's two progress points.
class Progress {
public:
    virtual ~Progress() = default;
    // Sets the text of the status bar's first panel.
    virtual void SetStatus(std::string_view text) = 0;
    // Lets the event loop process all pending events, then returns.
    virtual void ProcessEvents() = 0;
};

class NullProgress final : public Progress {
public:
    void SetStatus(std::string_view) override {}
    void ProcessEvents() override {}
};

// A folding that maps every byte to one byte, indexed by the byte's value.
using ByteFolding = std::array<unsigned char, 256>;

// Case folding for the case-insensitive look-ups of tags. Two texts are equal without regard to
// case exactly when their folded forms are equal.
class CaseFold {
public:
    virtual ~CaseFold() = default;
    virtual std::string Fold(std::string_view text) const = 0;
    // The byte-to-byte map of a folding that works on single bytes, so that look-ups can fold as
    // they compare; null when a byte's folded form may be longer or depend on its neighbours.
    virtual const ByteFolding* SingleBytes() const { return nullptr; }
};

// A folding that maps every byte on its own, by a table.
class ByteCaseFold : public CaseFold {
public:
    std::string Fold(std::string_view text) const final;
    const ByteFolding* SingleBytes() const final { return &table_; }

protected:
    explicit ByteCaseFold(const ByteFolding& table) : table_(table) {}

private:
    const ByteFolding& table_;
};

// Folds the ASCII letters A-Z to a-z and leaves every other byte alone.
class AsciiCaseFold final : public ByteCaseFold {
public:
    AsciiCaseFold();
    static const AsciiCaseFold& Instance();
};

// A per-user store of string values in sections (the Windows registry under HKEY_CURRENT_USER,
// or a settings file elsewhere).
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::string ReadString(std::string_view section, std::string_view name,
                                   std::string_view defaultValue) = 0;
    virtual void WriteString(std::string_view section, std::string_view name,
                             std::string_view value) = 0;
};

// Where the path of the last save file that loaded is stored.
inline constexpr std::string_view kSettingsSection = "TOVIX";
inline constexpr std::string_view kLoadPathName = "LoadPath";
// The longest path a file system takes (Windows' long paths: 32,767 characters).
inline constexpr std::size_t kLongestPath = 32767;

}  // namespace tovix::save
