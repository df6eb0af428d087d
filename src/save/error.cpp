// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"

#include <new>

namespace tovix {

void ThrowRangeCheck() {
    throw Error(std::string(kRangeCheckError));
}

void ThrowNotAnInteger(std::string_view token) {
    throw Error("'" + std::string(token) + "' is not a valid integer value");
}

void ThrowCannotOpen(std::string_view path) {
    throw Error("Cannot open file " + std::string(path));
}

void ThrowCannotCreate(std::string_view path, std::string_view cause) {
    throw Error("Cannot create file " + std::string(path) + ": " + std::string(cause));
}

std::string ExportOverSaveMessage(std::string_view path) {
    return "Cannot export the table over the save file " + std::string(path);
}

void ThrowExportOverSave(std::string_view path) {
    throw Error(ExportOverSaveMessage(path));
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

std::string ErrorMessage(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return std::string(kOutOfMemory);
    return error.what();
}

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

std::string ErrorBoxText(const std::exception& error) {
    return ErrorBoxText(ErrorMessage(error));
}

}  // namespace tovix
