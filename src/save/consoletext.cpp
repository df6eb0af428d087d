// SPDX-License-Identifier: GPL-3.0-or-later
#include "consoletext.h"

#include <algorithm>
#include <string>

#include "nativepath.h"
#include "winapi.h"

namespace tovix::save {

bool IsConsole(void* handle) {
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, so redirected output yields false.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool WriteConsoleUtf8(void* handle, std::string_view utf8) {
    const std::wstring text = WidePath(utf8);
    std::size_t done = 0;
    while (done < text.size()) {
        // Pieces every version of the console takes whole, never half a surrogate pair.
        std::size_t piece = std::min<std::size_t>(text.size() - done, 8192);
        // Shortening happens only when text remains after a full 8192 units, so a piece never
        // drops to 0; a pair straddling the limit starts the next piece.
        if (done + piece < text.size() && IS_HIGH_SURROGATE(text[done + piece - 1])) --piece;
        DWORD written = 0;
        if (!WriteConsoleW(handle, text.data() + done, static_cast<DWORD>(piece), &written,
                           nullptr) ||
            written == 0) {
            // Zero units written counts as failure, as the loop would otherwise never advance.
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace tovix::save
