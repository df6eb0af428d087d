#pragma once

#include <string>

namespace tovix::save {

// Reads the whole file at `path` into `out` (replacing its contents), opened for reading only and,
// where the platform allows it, with other writers shut out. A path that cannot be opened, or
// that is not a regular file, raises "Cannot open file %s"; `out` then holds unspecified bytes.
void ReadWholeFile(const std::string& path, std::string& out);

}  // namespace tovix::save
