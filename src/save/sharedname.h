// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace tovix::save {

// A country's name as the records hold it: a text that never changes, shared by every copy. A
// copy takes a reference to the text, never the text itself, so a name that runs on for a
// megabyte costs that megabyte once however many countries carry it. The text lives as long as
// any name refers to it: a name looked up in a name table stays whole when the table is cleared
// or read anew (the viewer keeps its records while it reads a table).
class SharedName {
public:
    SharedName() = default;
    // A name of its own: a copy of `text`.
    SharedName(std::string text);  // NOLINT(google-explicit-constructor): a name is its text
    SharedName(const char* text) : SharedName(std::string(text)) {}  // NOLINT
    // The part `view` of the text that `owner` holds; `view` must lie inside it.
    SharedName(std::shared_ptr<const std::string> owner, std::string_view view);

    std::string_view View() const { return view_; }
    operator std::string_view() const { return view_; }  // NOLINT: read as a text
    bool Empty() const { return view_.empty(); }
    std::size_t Size() const { return view_.size(); }

    // Whether two names are the very same piece of text: equal without a look at their bytes.
    bool SameText(const SharedName& other) const {
        return view_.data() == other.view_.data() && view_.size() == other.view_.size();
    }

    friend bool operator==(const SharedName& a, const SharedName& b) {
        return a.SameText(b) || a.view_ == b.view_;
    }
    // Any other text: a string, a view, a literal.
    template <typename Text>
    requires(!std::same_as<Text, SharedName> &&
             std::convertible_to<const Text&, std::string_view>) friend bool
    operator==(const SharedName& a, const Text& b) {
        return a.view_ == std::string_view(b);
    }

private:
    std::shared_ptr<const std::string> owner_;
    std::string_view view_;
};

// For test failure messages: the bytes of the name.
std::ostream& operator<<(std::ostream& out, const SharedName& name);

}  // namespace tovix::save
