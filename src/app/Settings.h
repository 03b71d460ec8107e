#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QSettings;

// The user defaults: one INI file (Paths::settingsFile(),
// ~/.config/Nimbrel/Orvanta.conf) behind one QSettings object and one mutex,
// so every thread reads what any thread last wrote. Backup and restore copy
// the file whole.
//
// Keys are used exactly as the program spells them (letter case counts).
// The empty key and "$" are kept under named keys inside the file, and "/",
// "\" and "%" are escaped, so every key round-trips unchanged.
//
// Stored forms: booleans are written as "1"/"0" and numbers as plain decimal
// text (the INI file keeps no types), so a value reads the same before and
// after the program restarts. Texts, lists, maps and data are kept as given.
//
// Writes reach the file at the next turn of the GUI thread's event loop, at
// sync(), and when the program quits. When the roots of Paths change (tests),
// the next call opens the new file.
class Settings : public QObject {
    Q_OBJECT
public:
    static Settings& shared();

    // The stored value, or an invalid QVariant when the key is missing.
    // Scalars come back as text.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    // Every stored key, spelt as the program uses it, in the file's order.
    QStringList allKeys() const;

    // The text read of a setting: a boolean reads "1" or "0", a number its
    // plain decimal text; a missing key, a list, a map or data reads "".
    QString stringValue(const QString& key) const;
    // Yes for "YES" and "true" (any letter case) and for a text whose leading
    // whole number is not 0 ("1"); no for everything else, a missing key included.
    bool boolValue(const QString& key) const;
    // The leading number of the text ("12abc" is 12), else 0.
    qint64 integerValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    float floatValue(const QString& key) const;

    // The stored text when the key is present (even when empty), else the
    // registry's default.
    QString valueOrDefault(const QString& key) const;
    // A remote base address: the stored text when it is not empty, else the
    // registry's default.
    QString endpoint(const QString& key) const;

    // An invalid value removes the key.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Writes pending changes through at once and takes in changes that others
    // made to the file. False when the file cannot be written or read.
    bool sync();

    QString fileName() const;

    // Runs `handler` in `context`'s thread each time `key` changes; the
    // connection ends with `context`.
    QMetaObject::Connection onChange(const QString& key, QObject* context, std::function<void()> handler);

    // The key as it is written in the file, and back.
    static QString storageKey(const QString& key);
    static QString keyFromStorage(const QString& storedKey);

signals:
    // Emitted after a write or removal that changed the stored value, on the
    // writing thread (receivers elsewhere get it queued).
    void changed(const QString& key);

private:
    Settings();
    ~Settings() override;
    QSettings* store() const;  // with m_mutex held
    static QVariant normalised(const QVariant& value);

    mutable std::mutex m_mutex;
    mutable QString m_path;
    mutable std::unique_ptr<QSettings> m_settings;
    // Objects of files left behind when the roots changed; kept until exit
    // because their deferred writes may still be queued on the GUI thread.
    mutable std::vector<std::unique_ptr<QSettings>> m_retired;
};
