// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharedname.h"

#include <functional>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace tovix::save {

SharedName::SharedName(std::string text) {
    if (text.empty()) return;  // the empty name needs no text
    owner_ = std::make_shared<const std::string>(std::move(text));
    // Taken only after the move, since a short string's bytes change address when moved.
    view_ = *owner_;
}

SharedName::SharedName(std::shared_ptr<const std::string> owner, std::string_view view)
    : owner_(std::move(owner)), view_(view) {
    // An empty view passes even with a null owner, and keeps no text alive.
    if (view_.empty()) {
        owner_.reset();
        view_ = {};
        return;
    }
    const std::string* text = owner_.get();
    // std::less orders even pointers into unrelated arrays; plain < does not guarantee that.
    const std::less<const char*> before;
    // In a 5-byte text, offset 2 with length 3 passes; length 4 throws.
    if (text == nullptr || before(view_.data(), text->data()) ||
        before(text->data() + text->size(), view_.data() + view_.size())) {
        throw std::invalid_argument("SharedName: the view lies outside its text");
    }
}

std::ostream& operator<<(std::ostream& out, const SharedName& name) {
    return out << name.View();
}

}  // namespace tovix::save
