/*
 * Reads and writes the program's settings through a single QSettings object that all threads share
 * under one mutex. A public call locks, lets store() open or switch the file, and translates the
 * key with storageKey(); the typed readers then interpret what value() returned after the lock is
 * released. Writers turn scalars into text, compare with the old value under the lock and emit
 * changed() only once it is free. The mutex is not recursive, so code that holds it must not call
 * another public method that locks. The QSettings objects are moved to the application's thread,
 * because their deferred writes need its event loop.
 */
#include "app/Settings.h"

#include "app/NSStringExtras.h"
#include "app/SettingsRegistry.h"
#include "platform/DurableSteps.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QThread>

namespace {

// QSettings writes its pending changes when its deferred update event comes
// round on the thread it lives in. That write must not overlap a read or
// write made under the Settings mutex on another thread, so the event takes
// the mutex too.
class LockedSettings : public QSettings {
public:
    // The mutex is borrowed and must outlive this object. Settings declares its mutex before the
    // objects that use it, so it is destroyed after them.
    LockedSettings(const QString& fileName, std::mutex* mutex)
        : QSettings(fileName, QSettings::IniFormat), m_mutex(mutex) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) {
            // The event is delivered from the event loop, when this thread does not already hold
            // the mutex. Handling it inside a locked call would block the thread on itself.
            std::lock_guard lock(*m_mutex);
            return QSettings::event(event);
        }
        return QSettings::event(event);
    }

private:
    std::mutex* m_mutex;
};

QThread* appThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app ? app->thread() : nullptr;
}

// Tells which type ids count as numbers. Bool is left out, so callers test for it separately.
bool isNumber(int typeId) {
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Gives the text form of a scalar. Lists, maps and data give a null string, just as an invalid
// value does, and stringValue() turns that into the empty text.
QString textOf(const QVariant& v) {
    if (!v.isValid()) return QString();
    const int type = v.typeId();
    if (type == QMetaType::QString) return v.toString();
    if (type == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (type == QMetaType::Double) return Numbers::plainDecimal(v.toDouble());
    if (type == QMetaType::Float) return Numbers::plainDecimal(v.toFloat());
    // Unsigned types go their own way because the signed conversion below would turn
    // 18446744073709551615 into -1.
    if (type == QMetaType::ULongLong || type == QMetaType::ULong || type == QMetaType::UInt) {
        return QString::number(v.toULongLong());
    }
    if (isNumber(type)) return QString::number(v.toLongLong());
    return QString();
}

}  // namespace

Settings& Settings::shared() {
    static Settings instance;
    return instance;
}

Settings::Settings() {
    if (QThread* main = appThread()) {
        // The first call to shared() may come from a worker thread. An object can only be pushed
        // away from the thread it lives in, which works here because this thread has just created
        // it.
        if (thread() != main) moveToThread(main);
        // A direct call writes the file while the signal is being emitted; a queued one would need
        // another turn of an event loop that is ending.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { sync(); },
                Qt::DirectConnection);
    }
}

Settings::~Settings() {
    // The lock keeps other threads out while the objects go. Destroying a QSettings writes its
    // pending changes directly and not through the event above, so the mutex is not taken twice.
    std::lock_guard lock(m_mutex);
    if (m_settings) m_settings->sync();
    m_settings.reset();
    m_retired.clear();
}

// Turns a program key into one QSettings can hold as a single flat name: a slash would otherwise
// open a group. For example "a/b%" becomes "a%2Fb%25". Escaping "%" itself keeps a key that
// already reads "%2F" apart from an escaped slash, since it becomes "%252F".
QString Settings::storageKey(const QString& key) {
    // '%' never starts a key written by the escaping below, so these two
    // names cannot collide with a real key.
    if (key.isEmpty()) return QStringLiteral("%empty");
    if (key == QLatin1String("$")) return QStringLiteral("%dollar");
    if (!key.contains(QLatin1Char('/')) && !key.contains(QLatin1Char('\\')) && !key.contains(QLatin1Char('%'))) {
        return key;
    }
    QString out;
    out.reserve(key.size() + 8);
    for (QChar c : key) {
        if (c == QLatin1Char('%')) {
            out += QLatin1String("%25");
        } else if (c == QLatin1Char('/')) {
            out += QLatin1String("%2F");
        } else if (c == QLatin1Char('\\')) {
            out += QLatin1String("%5C");
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes storageKey() in one pass from left to right, so decoded text is not decoded again:
// "%252F" gives "%", then "2F", which is the key "%2F". A "%" that starts none of the three known
// sequences is kept as it is.
QString Settings::keyFromStorage(const QString& storedKey) {
    if (storedKey == QLatin1String("%empty")) return QString();
    if (storedKey == QLatin1String("%dollar")) return QStringLiteral("$");
    if (!storedKey.contains(QLatin1Char('%'))) return storedKey;
    QString out;
    out.reserve(storedKey.size());
    for (qsizetype i = 0; i < storedKey.size(); ++i) {
        const QStringView rest = QStringView(storedKey).mid(i, 3);
        if (rest == QLatin1String("%25")) {
            out += QLatin1Char('%');
            i += 2;
        } else if (rest == QLatin1String("%2F")) {
            out += QLatin1Char('/');
            i += 2;
        } else if (rest == QLatin1String("%5C")) {
            out += QLatin1Char('\\');
            i += 2;
        } else {
            out += storedKey.at(i);
        }
    }
    return out;
}

// Returns the object for the current settings path, asking Paths on every call so that a changed
// root takes effect at once. The pointer is valid only while the caller holds the mutex, because a
// later call may replace the object.
QSettings* Settings::store() const {
    const QString path = Paths::settingsFile();
    if (!m_settings || m_path != path) {
        if (m_settings) {
            // Pending values are written to the old file before the switch, so they are not
            // carried over into the new one.
            m_settings->sync();
            m_retired.push_back(std::move(m_settings));
        }
        auto settings = std::make_unique<LockedSettings>(path, &m_mutex);
        // A worker thread may have no event loop, and the deferred write would then never run.
        if (QThread* main = appThread(); main && settings->thread() != main) settings->moveToThread(main);
        m_settings = std::move(settings);
        m_path = path;
    }
    return m_settings.get();
}

// Brings scalars to the text they have when read back from the file. Without this, writing true
// over a stored "1" would look like a change and emit changed() for nothing.
QVariant Settings::normalised(const QVariant& value) {
    if (!value.isValid()) return value;
    const int type = value.typeId();
    if (type == QMetaType::Bool || isNumber(type)) return textOf(value);
    return value;
}

QVariant Settings::value(const QString& key) const {
    std::lock_guard lock(m_mutex);
    QSettings* s = store();
    const QString k = storageKey(key);
    // The test and the read share one lock, so no other thread can remove the key between them.
    if (!s->contains(k)) return QVariant();
    return s->value(k);
}

bool Settings::contains(const QString& key) const {
    std::lock_guard lock(m_mutex);
    return store()->contains(storageKey(key));
}

QStringList Settings::allKeys() const {
    std::lock_guard lock(m_mutex);
    QStringList keys;
    for (const QString& stored : store()->allKeys()) keys.append(keyFromStorage(stored));
    return keys;
}

QString Settings::stringValue(const QString& key) const {
    const QString text = textOf(value(key));
    return text.isNull() ? QStringLiteral("") : text;
}

// After trimming, "YES" and "true" are on, and other text is judged by its leading whole number:
// "2" is on, "Y" and "0.5" are off. The Bool and number branches serve values that do not come
// back as text.
bool Settings::boolValue(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isNumber(v.typeId())) return v.toDouble() != 0.0;
    if (v.typeId() != QMetaType::QString) return false;
    const QString text = v.toString().trimmed();
    if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
        text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    return NSString::integerValue(text) != 0;
}

// A missing key gives an invalid value, which matches no branch and ends as 0. The registry
// default is not consulted here.
qint64 Settings::integerValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString) return NSString::integerValue(v.toString());
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (isNumber(v.typeId())) return v.toLongLong();
    return 0;
}

double Settings::doubleValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString) return NSString::doubleValue(v.toString());
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1.0 : 0.0;
    if (isNumber(v.typeId())) return v.toDouble();
    return 0.0;
}

float Settings::floatValue(const QString& key) const { return float(doubleValue(key)); }

// Presence decides, not content: a key stored as empty text stays empty and does not fall back to
// the default.
QString Settings::valueOrDefault(const QString& key) const {
    if (contains(key)) return stringValue(key);
    return SettingsRegistry::defaultValue(key);
}

// Unlike valueOrDefault(), a blank entry falls back to the default, so clearing an address in the
// file restores the registered one.
QString Settings::endpoint(const QString& key) const {
    const QString stored = stringValue(key).trimmed();
    return stored.isEmpty() ? SettingsRegistry::defaultValue(key) : stored;
}

void Settings::setValue(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        // This runs before the lock is taken, as remove() locks for itself.
        remove(key);
        return;
    }
    const QVariant stored = normalised(value);
    bool differs = false;
    {
        std::lock_guard lock(m_mutex);
        QSettings* s = store();
        const QString k = storageKey(key);
        // Compared before the write, since afterwards the old value is gone.
        differs = !s->contains(k) || s->value(k) != stored;
        s->setValue(k, stored);
    }
    // Emitted outside the lock because a directly connected receiver may read a setting at once,
    // which would block for ever on the held mutex.
    if (differs) emit changed(key);
}

void Settings::remove(const QString& key) {
    bool existed = false;
    {
        std::lock_guard lock(m_mutex);
        QSettings* s = store();
        const QString k = storageKey(key);
        existed = s->contains(k);
        s->remove(k);
    }
    // As in setValue(), the signal waits until the lock is free. Removing a missing key is silent.
    if (existed) emit changed(key);
}

bool Settings::sync() {
    std::lock_guard lock(m_mutex);
    QSettings* s = store();
    s->sync();
    if (s->status() == QSettings::NoError) {
        DurableSteps::reached(DurableSteps::Kind::SettingsWrite, QByteArrayLiteral("sync"));
        return true;
    }
    // QSettings keeps the first error it met for good, so after one failed
    // write every later sync would read as failed. A fresh object over the
    // same file, given the values this one holds, tells whether this write
    // went through, and takes the old one's place.
    auto fresh = std::make_unique<LockedSettings>(m_path, &m_mutex);
    // These are names as stored in the file, already escaped, so they are passed on without
    // storageKey().
    const QStringList keys = s->allKeys();
    // Keys that only the file has are dropped first, so the fresh object ends up with exactly the
    // values of the old one.
    for (const QString& key : fresh->allKeys()) {
        if (!keys.contains(key)) fresh->remove(key);
    }
    for (const QString& key : keys) fresh->setValue(key, s->value(key));
    fresh->sync();
    const bool written = fresh->status() == QSettings::NoError;
    if (written) DurableSteps::reached(DurableSteps::Kind::SettingsWrite, QByteArrayLiteral("sync"));
    if (QThread* main = appThread(); main && fresh->thread() != main) fresh->moveToThread(main);
    // The old object may belong to the GUI thread while sync() runs on another, so it is set aside
    // instead of being destroyed here.
    m_retired.push_back(std::move(m_settings));
    m_settings = std::move(fresh);
    return written;
}

QMetaObject::Connection Settings::onChange(const QString& key, QObject* context, std::function<void()> handler) {
    // The lambda is called for each changed key and filters by exact name. Having `context` as the
    // receiver makes Qt queue the call when the change came from another thread.
    return connect(this, &Settings::changed, context, [key, handler = std::move(handler)](const QString& changedKey) {
        if (changedKey == key) handler();
    });
}

QString Settings::fileName() const {
    std::lock_guard lock(m_mutex);
    return store()->fileName();
}
