// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"

#include <new>

namespace tovix::save {

// Words the program's errors and turns a caught exception back into text for the error box.
// Functions whose message names a file hand its path to Error as a separate piece, so that its
// place is recorded. On the way out ErrorMessage picks the text, ErrorBoxText ends it, and
// ErrorBoxParts cuts it at the recorded place.
void ThrowRangeCheck() {
    throw Error(std::string(kRangeCheckError));
}

void ThrowNotAnInteger(std::string_view token) {
    throw Error("'" + std::string(token) + "' is not a valid integer value");
}

// Start and size count bytes of the joined message: "Cannot open file " and "a.txt" give 17 and 5.
Error::Error(std::string_view before, std::string_view path, std::string_view after, ErrorKind kind)
    : std::runtime_error(std::string(before).append(path).append(after)),
      kind_(kind),
      pathStart_(before.size()),
      pathSize_(path.size()) {}

void ThrowCannotOpen(std::string_view path) {
    throw Error("Cannot open file ", path, "", ErrorKind::File);
}

void ThrowCannotRead(std::string_view path) {
    throw Error("Cannot read file ", path, "", ErrorKind::File);
}

void ThrowCannotCreate(std::string_view path, std::string_view cause) {
    throw Error("Cannot create file ", path, ": " + std::string(cause));
}

Error ExportOverSaveError(std::string_view path) {
    return Error("Cannot export the table over the save file ", path, "");
}

void ThrowExportOverSave(std::string_view path) {
    throw ExportOverSaveError(path);
}

std::string OwnerNotKeptMessage(std::string_view path) {
    return "The table was exported to " + std::string(path) +
           ", but the file's owner could not be kept: it now belongs to you.";
}

void ThrowListIndex(long long index) {
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
}

void ThrowInvalidDataType(std::string_view name) {
    throw Error("Invalid data type for '" + std::string(name) + "'");
}

void ThrowFailedToSetData(std::string_view name) {
    throw Error("Failed to set data for '" + std::string(name) + "'");
}

void ThrowSettingsLocked(std::string_view lockPath) {
    throw Error("The last folder could not be stored: another program holds the settings lock ",
                lockPath, "", ErrorKind::File);
}

std::string ErrorMessage(const std::exception& error) {
    // The library's own wording for bad_alloc varies, so a fixed text replaces it.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return std::string(kOutOfMemory);
    return error.what();
}

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // Where char is signed, bytes from 0x80 up would be negative and get no full stop without the
    // cast. A message ending in ")" (41) stays as it is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

std::string ErrorBoxText(const std::exception& error) {
    return ErrorBoxText(ErrorMessage(error));
}

MessageParts ErrorBoxParts(const std::exception& error) {
    std::string text = ErrorBoxText(error);
    const auto* named = dynamic_cast<const Error*>(&error);
    if (named == nullptr || named->PathSize() == 0) return {std::move(text), {}, {}};
    // The offsets still fit, since ErrorBoxText only appends. When the path ends the message, an
    // added full stop lands in the last part, not in the path.
    const std::size_t end = named->PathStart() + named->PathSize();
    return {text.substr(0, named->PathStart()), text.substr(named->PathStart(), named->PathSize()),
            text.substr(end)};
}

}  // namespace tovix::save
