// SPDX-License-Identifier: GPL-3.0-or-later
#include "writefile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#include "error.h"
#include "winapi.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovix::save {

namespace {

std::string PathText(const std::filesystem::path& path) {
    try {
        return path.string();
    } catch (const std::exception&) {
        const std::u8string utf8 = path.u8string();
        return std::string(utf8.begin(), utf8.end());
    }
}

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& cause) {
    ThrowCannotCreate(PathText(path), cause);
}

// A name for the temporary file beside `path` that no other writer picks: the process and a
// counter, and a clock reading for processes that reuse an id.
std::filesystem::path TemporaryBeside(const std::filesystem::path& path, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    // Appended piece by piece: GCC 12 warns (-Wrestrict) on "." + std::to_string(...) at -O3.
    std::string suffix(1, '.');
    for (const auto part :
         {static_cast<unsigned long long>(process), static_cast<unsigned long long>(counter++),
          static_cast<unsigned long long>(tick % 100000),
          static_cast<unsigned long long>(attempt)}) {
        suffix += std::to_string(part);
        suffix += '-';
    }
    suffix.back() = '.';
    suffix += "tmp";
    std::filesystem::path temp = path;
    temp += suffix;
    return temp;
}

#ifdef _WIN32

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD size = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message =
        size > 0 && text ? std::string(text, size) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

// What the file being replaced had that its replacement takes over. On Windows, ReplaceFileW
// carries its attributes and access rights over at the rename.
struct Kept {};

Kept LookAtReplaced(const std::filesystem::path&) {
    return {};
}

// The temporary file: created new (never an existing file or link), written and flushed.
DWORD WriteTemporary(const std::filesystem::path& temp, std::string_view bytes, const Kept&,
                     bool&) {
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD error = 0;
    while (!bytes.empty() && error == 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) error = GetLastError();
        bytes.remove_prefix(written);
    }
    if (error == 0 && !FlushFileBuffers(h)) error = GetLastError();
    if (!CloseHandle(h) && error == 0) error = GetLastError();
    return error;
}

bool Exists(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

void Remove(const std::filesystem::path& temp) {
    DeleteFileW(temp.c_str());
}

DWORD Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    // A file that stands there is replaced keeping its attributes, access rights and creation
    // time; a new one is moved into place. A folder there is never handed to ReplaceFileW (Wine's
    // moves it aside): the move refuses it.
    if (const DWORD attributes = GetFileAttributesW(to.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        if (ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                         nullptr, nullptr)) {
            return 0;
        }
        // Gone meanwhile: moved into place as a new file.
        if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) return error;
    }
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : GetLastError();
}

// On Windows every user may follow every link.
DWORD MayFollow(const std::filesystem::path&) {
    return 0;
}

#else

using DWORD = int;  // errno values

std::string SystemMessage(int code) {
    return std::strerror(code);
}

// What the file being replaced had that its replacement takes over: its permission bits, owner
// and group.
struct Kept {
    bool exists = false;
    struct stat status {};
};

Kept LookAtReplaced(const std::filesystem::path& path) {
    Kept kept;
    kept.exists = ::stat(path.c_str(), &kept.status) == 0 && S_ISREG(kept.status.st_mode);
    return kept;
}

// Gives the temporary file the owner, group and permission bits of the file it replaces, as far as
// this user may; `ownerChanged` tells when owner or group could not be kept. A file system
// without owners or modes (FAT) keeps its own, which is no error.
void TakeOver(int fd, const Kept& kept, bool& ownerChanged) {
    const struct stat& old = kept.status;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int group = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    struct stat now {};
    ownerChanged = ::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid);
    // The set-user and set-group bits only stay with their owner.
    const mode_t bits = old.st_mode & (ownerChanged ? 0777 : 07777);
    [[maybe_unused]] const int mode = ::fchmod(fd, bits);
}

DWORD WriteTemporary(const std::filesystem::path& temp, std::string_view bytes, const Kept& kept,
                     bool& ownerChanged) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    if (kept.exists) TakeOver(fd, kept, ownerChanged);
    int error = 0;
    while (!bytes.empty() && error == 0) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

bool Exists(int error) {
    return error == EEXIST;
}

void Remove(const std::filesystem::path& temp) {
    ::unlink(temp.c_str());
}

int Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Whether the link `link` may be followed: not one in a folder that others may write to and that
// only lets owners remove their files (/tmp), placed there by another user than the folder's
// owner and this one. The system follows no such link either (protected_symlinks), so that
// nobody can plant one to make another user write where it points.
int MayFollow(const std::filesystem::path& link) {
    struct stat linkStatus {};
    struct stat folder {};
    const std::filesystem::path parent = link.parent_path().empty() ? "." : link.parent_path();
    if (::lstat(link.c_str(), &linkStatus) != 0) return errno;
    if (::stat(parent.c_str(), &folder) != 0) return errno;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (shared && linkStatus.st_uid != folder.st_uid && linkStatus.st_uid != ::geteuid()) {
        return EACCES;
    }
    return 0;
}

#endif

// The file that writing to `path` writes: `path` itself, or the name at the end of its chain of
// links, which need not exist yet (a dangling link: the file it names is created).
std::filesystem::path WrittenFile(const std::filesystem::path& path) {
    constexpr int kMostLinks = 40;  // as the system follows at most
    std::filesystem::path file = path;
    for (int link = 0; link < kMostLinks; ++link) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
            return file;
        }
        if (const DWORD refused = MayFollow(file); refused != 0) {
            Fail(path, SystemMessage(refused));
        }
        const std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error) Fail(path, error.message());
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    Fail(path, std::make_error_code(std::errc::too_many_symbolic_link_levels).message());
}

}  // namespace

Replaced WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path file = WrittenFile(path);
    const Kept kept = LookAtReplaced(file);
    constexpr unsigned kAttempts = 100;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        const std::filesystem::path temp = TemporaryBeside(file, attempt);
        Replaced replaced;
        const DWORD written = WriteTemporary(temp, bytes, kept, replaced.ownerChanged);
        if (Exists(written)) continue;  // another file took the name: try the next
        if (written != 0) {
            Remove(temp);
            Fail(path, SystemMessage(written));
        }
        if (const DWORD renamed = Rename(temp, file); renamed != 0) {
            Remove(temp);
            Fail(path, SystemMessage(renamed));
        }
        return replaced;
    }
    Fail(path, "no free name for a temporary file");
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    const bool same = std::filesystem::equivalent(a, b, error);
    if (!error) return same;
    const auto normal = [](const std::filesystem::path& p) {
        std::error_code ignored;
        const std::filesystem::path absolute = std::filesystem::absolute(p, ignored);
        return (absolute.empty() ? p : absolute).lexically_normal();
    };
    return normal(a) == normal(b);
}

}  // namespace tovix::save
