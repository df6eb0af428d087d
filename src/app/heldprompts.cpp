// SPDX-License-Identifier: GPL-3.0-or-later
#include "heldprompts.h"

#include <utility>

namespace tovix::app {

// Queues each box as a member pointer with its text while Holds() is true, and otherwise shows it
// at once.
void HeldPrompts::Show(Box box, const QString& text) {
    if (Holds()) {
        held_.emplace_back(box, text);
        return;
    }
    (prompts_.*box)(text);
}

void HeldPrompts::ShowHeld() {
    // The queue is emptied first, so a box held during the loop waits for the next call.
    std::vector<std::pair<Box, QString>> held = std::exchange(held_, {});
    for (const auto& [box, text] : held) (prompts_.*box)(text);
}

}  // namespace tovix::app
