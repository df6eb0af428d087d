#include "loadsavefile.h"

#include "fileage.h"

namespace tovix::save {

bool LoadSaveFile(const std::string& saveFileName, SaveText& saveText, LoadBuffers& buffers,
                  SettingsStore* store, std::int32_t* ageAtLoad) {
    if (saveFileName.empty()) return false;
    // The age is read before the bytes: a save written while we read it then differs from the
    // recorded age, and the next refresh picks it up.
    const std::int32_t age = FileAge(saveFileName);
    if (age == -1) return false;

    ReadWholeFile(saveFileName, buffers.raw);
    if (!NormaliseLines(buffers.raw)) return false;
    if (!HasSaveHeader(buffers.raw)) return false;

    saveText.Replace(buffers.raw);
    if (ageAtLoad) *ageAtLoad = age;
    if (store) store->WriteString(kSettingsSection, kLoadPathName, saveFileName);
    return true;
}

}  // namespace tovix::save
