#include "preferences/NoteLines.h"

QStringList NoteLines::split(const QString& text) {
    QStringList lines;
    QString current;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029) {
            lines << current;
            current.clear();
        } else {
            current += c;
        }
    }
    lines << current;
    return lines;
}

QString NoteLines::join(const QStringList& names) {
    QString text;
    for (const QString& name : names) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += name;
    }
    return text;
}
