// SPDX-License-Identifier: GPL-3.0-or-later
#include "regini.h"

#include <QLockFile>
#include <QMetaType>
#include <QStandardPaths>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/qtservices.h"

#include "save/error.h"

namespace tovix::app {

namespace {

// Paths are UTF-8 on Windows; elsewhere Qt takes the system's 8-bit text as UTF-8 as well.
QString FromBytes(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The form a value is stored in: text, as the registry's REG_SZ and every settings file hold
// it. Elsewhere than on Windows, paths are bytes that need not be UTF-8; those that are not
// are stored as bytes, which the settings file keeps exactly ("@ByteArray(...)"), instead of
// a text that would lose them.
QVariant StoredForm(std::string_view value) {
#ifndef _WIN32
    const QByteArray bytes(value.data(), static_cast<qsizetype>(value.size()));
    if (!bytes.isValidUtf8()) return bytes;
#endif
    return FromBytes(value);
}

// Whether the settings library may open `file`: it is missing, or a regular file (after links),
// and so is the lock file the library takes beside it. Anything else (a FIFO, a folder, a device)
// is never opened, since opening it could block the window or read without end.
bool MayOpen(const QString& file) {
    for (const QString& name : {file, file + QStringLiteral(".lock")}) {
        std::error_code error;
        const std::filesystem::file_status status =
            std::filesystem::status(FileSystemPath(name), error);
        if (status.type() != std::filesystem::file_type::not_found &&
            status.type() != std::filesystem::file_type::regular) {
            return false;
        }
    }
    return true;
}

// Whether the lock that the settings library takes beside `file` while it writes it can be had
// within `wait`: taken, and let go again at once, so that the library's own write (which waits
// for the lock without a limit) finds it free. A lock that a program still running holds is
// waited for and never taken away, however old (no lock is stale by its age here); one left by a
// program that has ended, or by a boot before this one, is cleared, as the library clears it.
bool LockFreeWithin(const QString& file, std::chrono::milliseconds wait) {
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (lock.tryLock(wait)) return true;  // let go when `lock` ends
    // Only a lock held by another program is worth telling apart: a lock that cannot be made at
    // all (a folder that cannot be written) fails as the write itself would.
    if (lock.error() == QLockFile::LockFailedError) return false;
    return true;
}

}  // namespace

RegIni::RegIni() {
#ifndef _WIN32
    // The settings library's own place for the user's store, named here so that its type can be
    // checked first; the library's fallbacks (a file for all of the organisation's programs,
    // system-wide files) are never read.
    iniFile_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Tovix/tovix.ini");
#endif
}

RegIni::RegIni(QString iniFile) : iniFile_(std::move(iniFile)) {}

std::unique_ptr<QSettings> RegIni::Open() const {
    if (iniFile_.isEmpty()) {
        return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER"),
                                           QSettings::NativeFormat);
    }
    if (!MayOpen(iniFile_)) return nullptr;
    return std::make_unique<QSettings>(iniFile_, QSettings::IniFormat);
}

std::string RegIni::ReadString(std::string_view section, std::string_view name,
                               std::string_view defaultValue) {
    const auto settings = Open();
    // A store that cannot be read counts as one without the value.
    if (!settings || settings->status() != QSettings::NoError) return std::string(defaultValue);
    settings->beginGroup(FromBytes(section));
    const QString key = FromBytes(name);
    if (!settings->contains(key)) return std::string(defaultValue);
    const QVariant value = settings->value(key);
#ifndef _WIN32
    // A path whose bytes are not UTF-8 is stored as bytes (see WriteString).
    if (value.typeId() == QMetaType::QByteArray) {
        QByteArray bytes = value.toByteArray();
        if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) bytes.truncate(nul);
        return bytes.toStdString();
    }
#endif
    if (value.typeId() != QMetaType::QString) {
        save::ThrowInvalidDataType(name);
    }
    QString text = value.toString();
    if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0) text.truncate(nul);
    return text.toStdString();
}

void RegIni::WriteString(std::string_view section, std::string_view name, std::string_view value) {
    const auto settings = Open();
    // A store that cannot be opened or written takes nothing: an error. A corrupt settings file
    // is rewritten whole, which repairs it.
    if (!settings || settings->status() == QSettings::AccessError || !settings->isWritable()) {
        save::ThrowFailedToSetData(name);
    }
    settings->beginGroup(FromBytes(section));
    const QString key = FromBytes(name);
    const QVariant text = StoredForm(value);
    // A value stored already is left as it is: the refresh that stores the path on every load
    // would otherwise rewrite the file, and wait for the disk, each time the window is activated.
    const QVariant stored = settings->value(key);
    if (settings->status() == QSettings::NoError && stored == text) return;
    // A settings file's lock held by another program would keep the write waiting as long as the
    // program holds it: the store gives up after kLockWait instead, and, until a store succeeds
    // again, after one look.
    if (!iniFile_.isEmpty()) {
        if (!LockFreeWithin(iniFile_, lockHeld_ ? std::chrono::milliseconds(0) : kLockWait)) {
            lockHeld_ = true;
            save::ThrowSettingsLocked(CorePath(iniFile_ + QStringLiteral(".lock")));
        }
        lockHeld_ = false;
    }
    settings->setValue(key, text);
    settings->endGroup();
    settings->sync();
    if (settings->status() == QSettings::AccessError) {
        save::ThrowFailedToSetData(name);
    }
}

}  // namespace tovix::app
