#pragma once
// Sets the process's local time zone (a POSIX TZ text or a zone name) for the
// object's lifetime, and puts the previous one back, also when a test fails.
#include <QByteArray>

#include <cstdlib>
#include <ctime>

class LocalZone {
public:
    explicit LocalZone(const char* tz) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~LocalZone() {
        if (m_had) {
            setenv("TZ", m_old.constData(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool m_had = false;
    QByteArray m_old;
};
