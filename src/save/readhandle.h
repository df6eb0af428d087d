// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

#include "filestate.h"

namespace tovix::save {

// An open file, read from the start in chunks, and whether it stayed one version meanwhile. It is
// opened for reading only, and never shuts other programs out: on Windows they may read, write,
// delete and rename it while it is open (as far as the system lets a file that is open be
// renamed over). Its state before and after the read tells whether it changed meanwhile.
class ReadHandle {
public:
    // Opens `path`; raises "Cannot open file %s" when it cannot be opened or is no regular file.
    explicit ReadHandle(const std::string& path);
    ~ReadHandle();
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    // The file's size when it was opened.
    std::size_t Size() const { return static_cast<std::size_t>(state_.size); }
    // The file's state when it was opened: that of the version read, if it stays one.
    const FileState& State() const { return state_; }
    // Reads the next bytes, up to `capacity`; 0 at the end of the file. Raises "Cannot read file
    // %s".
    std::size_t Read(char* into, std::size_t capacity);
    // Whether what was read is one version of the file, still the one the path names: its
    // identity, size and times are as they were when it was opened. Whether its writer is done
    // with it is LeftAlone's to say, once the file is closed again.
    bool Unchanged();

private:
    const std::string path_;
    FileState state_;
#ifdef _WIN32
    void* handle_;  // HANDLE
#else
    int fd_;
#endif
};

}  // namespace tovix::save
