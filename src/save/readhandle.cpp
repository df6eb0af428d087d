// SPDX-License-Identifier: GPL-3.0-or-later
#include "readhandle.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "error.h"
#include "nativepath.h"
#include "winapi.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tovix::save {

#ifdef _WIN32

ReadHandle::ReadHandle(const std::string& path) : path_(path) {
    // Others may read, write, delete and rename the file while we read it: the game must never
    // fail to save because Tovix reads its save. A write meanwhile shows in the file's state.
    const std::wstring wide = WidePath(path);
    handle_ = CreateFileW(
        wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) ThrowCannotOpen(path);
    if (GetFileType(static_cast<HANDLE>(handle_)) != FILE_TYPE_DISK) {
        CloseHandle(static_cast<HANDLE>(handle_));
        ThrowCannotOpen(path);
    }
    const std::optional<FileState> state = LookAtOpenFile(handle_);
    if (!state) {
        CloseHandle(static_cast<HANDLE>(handle_));
        ThrowCannotOpen(path);
    }
    state_ = *state;
}

ReadHandle::~ReadHandle() {
    CloseHandle(static_cast<HANDLE>(handle_));
}

std::size_t ReadHandle::Read(char* into, std::size_t capacity) {
    DWORD got = 0;
    const auto most = static_cast<DWORD>(std::min<std::size_t>(capacity, DWORD{1} << 30));
    if (!ReadFile(static_cast<HANDLE>(handle_), into, most, &got, nullptr)) ThrowCannotRead(path_);
    return static_cast<std::size_t>(got);
}

#else

ReadHandle::ReadHandle(const std::string& path) : path_(path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) ThrowCannotOpen(path);
    const std::optional<FileState> state = LookAtOpenFile(fd_);  // only regular files are read
    if (!state) {
        ::close(fd_);
        ThrowCannotOpen(path);
    }
    state_ = *state;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

ReadHandle::~ReadHandle() {
    ::close(fd_);
}

std::size_t ReadHandle::Read(char* into, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::read(fd_, into, capacity);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) ThrowCannotRead(path_);
    }
}

#endif

// Nothing shuts other writers out, so a save that the game writes while it is read could give a
// text made of both versions. The file's identity, size and times are compared before and after
// the read instead, and the path must still name the file read.
bool ReadHandle::Unchanged() {
#ifdef _WIN32
    const std::optional<FileState> after = LookAtOpenFile(handle_);
#else
    const std::optional<FileState> after = LookAtOpenFile(fd_);
#endif
    if (!after) ThrowCannotOpen(path_);
    return *after == state_ && LookAtFile(path_) == after;
}

}  // namespace tovix::save
