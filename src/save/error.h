// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovix {

// The one error type of the program. Its message is exactly the text the user sees in the
// error box (before ErrorBoxText adds its full stop).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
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
// "Cannot create file %s: %s", the path and the system's cause.
[[noreturn]] void ThrowCannotCreate(std::string_view path, std::string_view cause);
// "Cannot export the table over the save file %s"
std::string ExportOverSaveMessage(std::string_view path);
[[noreturn]] void ThrowExportOverSave(std::string_view path);
// The plain message after an export that replaced a file whose owner it could not keep:
// "The table was exported to %s, but the file's owner could not be kept: it now belongs to you."
std::string OwnerNotKeptMessage(std::string_view path);
[[noreturn]] void ThrowListIndex(long long index);              // "List index out of bounds (%d)"
[[noreturn]] void ThrowInvalidDataType(std::string_view name);  // "Invalid data type for '%s'"
[[noreturn]] void ThrowFailedToSetData(std::string_view name);  // "Failed to set data for '%s'"

// The message of an error that ends an operation: the error's own text, and "Out of memory" when
// memory ran out, wherever that happened.
std::string ErrorMessage(const std::exception& error);

// The text the error box shows for a message: the message, with "." appended when it is not
// empty and its last byte's code is greater than that of "." (46).
std::string ErrorBoxText(std::string_view message);

// The error box's text for an error that ended a piece of work: ErrorBoxText of ErrorMessage.
std::string ErrorBoxText(const std::exception& error);

}  // namespace tovix
