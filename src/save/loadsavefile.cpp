// SPDX-License-Identifier: GPL-3.0-or-later
#include "loadsavefile.h"

#include "fileage.h"
#include "readfile.h"

namespace tovix::save {

bool LoadSaveFile(const std::string& saveFileName, SaveText& saveText, LoadBuffers& buffers,
                  SettingsStore* store, std::int32_t* ageAtLoad) {
    if (saveFileName.empty()) return false;
    // The age is read before the bytes: a save written while we read it then differs from the
    // recorded age, and the next refresh picks it up.
    const std::int32_t age = FileAge(saveFileName);
    if (age == -1) return false;

    ByteBuffer& bytes = buffers.raw;
    ReadWholeFile(saveFileName, bytes);  // the text up to the first NUL
    if (bytes.Empty() || !HasSaveHeader(bytes.View())) return false;

    // The load succeeds from here on. When line ends must change, the previous text goes first,
    // so that the room they need does not come on top of two whole texts; the new text grows in
    // place (see NormaliseLines).
    if (!HasCrLfLineEnds(bytes.View())) {
        saveText.Release();
        NormaliseLines(bytes);
    }
    saveText.Replace(bytes);
    if (ageAtLoad) *ageAtLoad = age;
    if (store) store->WriteString(kSettingsSection, kLoadPathName, saveFileName);
    return true;
}

}  // namespace tovix::save
