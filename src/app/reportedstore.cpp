// SPDX-License-Identifier: GPL-3.0-or-later
#include "reportedstore.h"

#include <utility>

#include "save/error.h"

namespace tovix::app {

ReportedStore::ReportedStore(std::unique_ptr<save::SettingsStore> store)
    : store_(std::move(store)) {}

// Only save::Error is turned into the default; an exception of another type still reaches the
// caller.
std::string ReportedStore::ReadString(std::string_view section, std::string_view name,
                                      std::string_view defaultValue) {
    try {
        return store_->ReadString(section, name, defaultValue);
    } catch (const save::Error& error) {
        Keep(error);
        return std::string(defaultValue);
    }
}

// A failed write is dropped, not tried again: the caller learns of it only through TakeNewErrors.
void ReportedStore::WriteString(std::string_view section, std::string_view name,
                                std::string_view value) {
    try {
        store_->WriteString(section, name, value);
    } catch (const save::Error& error) {
        Keep(error);
    }
}

void ReportedStore::Keep(const std::exception& error) {
    std::string message = error.what();
    // The set takes its own copy first, so the message can then be moved. A text already in the
    // set is not queued again.
    if (reported_.insert(message).second) pending_.push_back(std::move(message));
}

std::vector<std::string> ReportedStore::TakeNewErrors() {
    // Empties the queue but leaves reported_ as it is, so a message once taken does not come back.
    return std::exchange(pending_, {});
}

}  // namespace tovix::app
