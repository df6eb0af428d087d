// SPDX-License-Identifier: GPL-3.0-or-later
#include "regini.h"

#include <QMetaType>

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

}  // namespace

RegIni::RegIni() = default;

RegIni::RegIni(QString iniFile) : iniFile_(std::move(iniFile)) {}

std::unique_ptr<QSettings> RegIni::Open() const {
    if (!iniFile_.isEmpty()) return std::make_unique<QSettings>(iniFile_, QSettings::IniFormat);
#ifdef _WIN32
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Tovix"), QStringLiteral("tovix"));
#endif
}

std::string RegIni::ReadString(std::string_view section, std::string_view name,
                               std::string_view defaultValue) {
    const auto settings = Open();
    // A store that cannot be read counts as one without the value.
    if (settings->status() != QSettings::NoError) return std::string(defaultValue);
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
        ThrowInvalidDataType(name);
    }
    QString text = value.toString();
    if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0) text.truncate(nul);
    return text.toStdString();
}

void RegIni::WriteString(std::string_view section, std::string_view name, std::string_view value) {
    const auto settings = Open();
    // A store that cannot be opened takes nothing, and that is no error. A corrupt settings file
    // is rewritten whole, which repairs it.
    if (settings->status() == QSettings::AccessError || !settings->isWritable()) return;
    settings->beginGroup(FromBytes(section));
    const QString key = FromBytes(name);
    const QVariant text = StoredForm(value);
    // A value stored already is left as it is: the refresh that stores the path on every load
    // would otherwise rewrite the file, and wait for the disk, each time the window is activated.
    const QVariant stored = settings->value(key);
    if (settings->status() == QSettings::NoError && stored == text) return;
    settings->setValue(key, text);
    settings->endGroup();
    settings->sync();
    if (settings->status() == QSettings::AccessError) {
        ThrowFailedToSetData(name);
    }
}

}  // namespace tovix::app
