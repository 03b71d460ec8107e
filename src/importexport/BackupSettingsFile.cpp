#include "importexport/BackupSettingsFile.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStringDecoder>

bool BackupSettingsFile::write(const QString& path, bool withoutSecrets, QString* why) {
    Settings& settings = Settings::shared();
    settings.sync();
    QFile::remove(path);
    {
        QSettings copy(path, QSettings::IniFormat);
        for (const QString& key : settings.allKeys()) {
            if (withoutSecrets && SettingsRegistry::isSecret(key)) continue;
            const QVariant value = settings.value(key);
            if (value.isValid()) copy.setValue(Settings::storageKey(key), value);
        }
        copy.sync();
        if (copy.status() != QSettings::NoError) {
            if (why) *why = QStringLiteral("%1 could not be written").arg(path);
            return false;
        }
    }
    // A file with no setting at all is written too, so the member is there.
    if (!QFileInfo::exists(path)) {
        QFile empty(path);
        if (!empty.open(QIODevice::WriteOnly)) {
            if (why) *why = QStringLiteral("%1: %2").arg(path, empty.errorString());
            return false;
        }
    }
    return true;
}

bool BackupSettingsFile::isReadable(const QString& path, QString* why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why) *why = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // A settings file is UTF-8 text.
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError() || text.contains(QChar(0))) {
        if (why) *why = QStringLiteral("the settings member is not a text file");
        return false;
    }
    QSettings read(path, QSettings::IniFormat);
    read.allKeys();
    if (read.status() != QSettings::NoError) {
        if (why) *why = QStringLiteral("the settings member is not a settings file");
        return false;
    }
    return true;
}

bool BackupSettingsFile::replaceSettings(const QString& path, Mode mode) {
    const bool restoring = mode == Mode::Restore;
    if (!isReadable(path, nullptr)) return false;
    QSettings source(path, QSettings::IniFormat);
    const QStringList storedKeys = source.allKeys();
    QSet<QString> incoming;
    for (const QString& stored : storedKeys) incoming.insert(Settings::keyFromStorage(stored));

    // A restore brings back the seller's settings, never the program's own
    // wiring: every endpoint and maker key keeps the running program's value
    // (or stays missing), whatever the file holds.
    auto kept = [restoring](const QString& key) { return restoring && SettingsRegistry::isProgramWiring(key); };
    Settings& settings = Settings::shared();
    for (const QString& key : settings.allKeys()) {
        if (kept(key) || (restoring && SettingsRegistry::isSecret(key) && !incoming.contains(key))) continue;
        settings.remove(key);
    }
    for (const QString& stored : storedKeys) {
        const QString key = Settings::keyFromStorage(stored);
        if ((restoring && key.isEmpty()) || kept(key)) continue;
        settings.setValue(key, source.value(stored));
    }
    return settings.sync();
}
