#include "regini.h"

#include <QMetaType>

#include "save/error.h"

namespace tovix::app {

namespace {

QString FromBytes(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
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
    if (value.typeId() != QMetaType::QString) {
        ThrowInvalidDataType(name);
    }
    QString text = value.toString();
    if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0) text.truncate(nul);
    return text.toLocal8Bit().toStdString();
}

void RegIni::WriteString(std::string_view section, std::string_view name, std::string_view value) {
    const auto settings = Open();
    // A store that cannot be opened takes nothing, and that is no error. A corrupt settings file
    // is rewritten whole, which repairs it.
    if (settings->status() == QSettings::AccessError || !settings->isWritable()) return;
    settings->beginGroup(FromBytes(section));
    const QString key = FromBytes(name);
    const QString text = FromBytes(value);
    // A value stored already is left as it is: the refresh that stores the path on every load
    // would otherwise rewrite the file, and wait for the disk, each time the window is activated.
    const QVariant stored = settings->value(key);
    if (settings->status() == QSettings::NoError && stored.typeId() == QMetaType::QString &&
        stored.toString() == text) {
        return;
    }
    settings->setValue(key, text);
    settings->endGroup();
    settings->sync();
    if (settings->status() == QSettings::AccessError) {
        ThrowFailedToSetData(name);
    }
}

}  // namespace tovix::app
