// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovix::save {

// What an error is about, for those that tell causes apart (tovix-table's exit status).
enum class ErrorKind {
    Content,  // what a file holds: a figure or a layout that its rules cannot read
    File,     // a file that is there but cannot be opened or read
};

// The one error type of the program. Its message is exactly the text the user sees in the
// error box (before ErrorBoxText adds its full stop).
//
// A message that names a file holds its path as the core keeps paths (UTF-8 on Windows, the file
// system's bytes elsewhere), while the rest is text of the game's code page (a token from the
// save) or of the system: the error knows where the path stands, so that each part is shown as
// what it is.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, ErrorKind kind = ErrorKind::Content)
        : std::runtime_error(message), kind_(kind) {}
    // The message `before`, the path `path`, then `after`.
    Error(std::string_view before, std::string_view path, std::string_view after,
          ErrorKind kind = ErrorKind::Content);

    ErrorKind Kind() const { return kind_; }
    // Where the path stands in the message; an empty stretch for a message without one.
    std::size_t PathStart() const { return pathStart_; }
    std::size_t PathSize() const { return pathSize_; }

private:
    ErrorKind kind_;
    std::size_t pathStart_ = 0;
    std::size_t pathSize_ = 0;
};

// An error box's text in three parts: what stands before the path of the file it names, the path,
// and the rest (with the full stop). A text that names no file is all `before`.
struct MessageParts {
    std::string before;
    std::string path;
    std::string after;
};

// Every message the program shows stands here.

// The plain message box's one text: a save file that is missing or not a save file.
inline constexpr std::string_view kInvalidFileMessage = "Invalid File Type or File do not Exist!";

// Fixed messages of the errors that ordinary use can reach.
inline constexpr std::string_view kRangeCheckError = "Range check error";
inline constexpr std::string_view kFloatingPointOverflow = "Floating point overflow";
inline constexpr std::string_view kOutOfMemory = "Out of memory";

[[noreturn]] void ThrowRangeCheck();
[[noreturn]] void ThrowNotAnInteger(std::string_view token);  // "'%s' is not a valid integer value"
[[noreturn]] void ThrowCannotOpen(std::string_view path);     // "Cannot open file %s"
// "Cannot read file %s": a read that failed once the file was open.
[[noreturn]] void ThrowCannotRead(std::string_view path);
// "Cannot create file %s: %s", the path and the system's cause.
[[noreturn]] void ThrowCannotCreate(std::string_view path, std::string_view cause);
// "Cannot export the table over the save file %s"
Error ExportOverSaveError(std::string_view path);
[[noreturn]] void ThrowExportOverSave(std::string_view path);
// The plain message after an export that replaced a file whose owner it could not keep:
// "The table was exported to %s, but the file's owner could not be kept: it now belongs to you."
std::string OwnerNotKeptMessage(std::string_view path);
[[noreturn]] void ThrowListIndex(long long index);              // "List index out of bounds (%d)"
[[noreturn]] void ThrowInvalidDataType(std::string_view name);  // "Invalid data type for '%s'"
[[noreturn]] void ThrowFailedToSetData(std::string_view name);  // "Failed to set data for '%s'"
// "The last folder could not be stored: another program holds the settings lock %s", the path of
// the lock file.
[[noreturn]] void ThrowSettingsLocked(std::string_view lockPath);

// The message of an error that ends an operation: the error's own text, and "Out of memory" when
// memory ran out, wherever that happened.
std::string ErrorMessage(const std::exception& error);

// The text the error box shows for a message: the message, with "." appended when it is not
// empty and its last byte's code is greater than that of "." (46).
std::string ErrorBoxText(std::string_view message);

// The error box's text for an error that ended a piece of work: ErrorBoxText of ErrorMessage.
std::string ErrorBoxText(const std::exception& error);
// The same in its parts.
MessageParts ErrorBoxParts(const std::exception& error);

}  // namespace tovix::save
