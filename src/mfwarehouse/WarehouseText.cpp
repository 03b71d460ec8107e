/*
 * Reads ISO times into UTC instants, from which the sort keys and the local display texts are
 * derived, and folds text for searching. Unreadable times are not reported as errors: they become
 * the lowest sort key or an empty display text. A search works only when both sides went through
 * the same folding.
 */
#include "mfwarehouse/WarehouseText.h"

#include <limits>

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

std::optional<QDateTime> WarehouseText::parseTime(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:[.,](\\d{1,9}))?(Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = 0;
    // The fraction is cut or padded to three digits: "5" becomes 500 ms, "123456" becomes 123 ms.
    // Without the padding, ".5" would read as 5 ms.
    if (m.hasCaptured(7) && !m.captured(7).isEmpty()) ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    // The pattern checks only digit counts, so month 13 or 30 February gets this far and is
    // refused here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    QDateTime utc(date, time, Qt::UTC);
    const QString zone = m.captured(8);
    if (!zone.isEmpty() && zone != QLatin1String("Z")) {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59) return std::nullopt;
        // The offset is subtracted to reach UTC: 12:00 with "+02:00" gives 10:00, and 12:00 with
        // "-0500" gives 17:00.
        utc = utc.addSecs(-qint64(sign) * (hours * 3600 + minutes * 60));
    }
    return utc;
}

QString WarehouseText::displayPattern(bool dayFirst, bool withTime) {
    QString pattern = dayFirst ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("MM/dd/yyyy");
    if (withTime) pattern += QStringLiteral(" HH:mm");
    return pattern;
}

qint64 WarehouseText::sortKey(const QString& text) { return sortKey(parseTime(text)); }

qint64 WarehouseText::sortKey(const std::optional<QDateTime>& time) {
    return time && time->isValid() ? time->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

QString WarehouseText::displayTime(const QString& text, const QString& pattern) {
    if (text.isEmpty()) return QString();
    const std::optional<QDateTime> time = parseTime(text);
    if (!time) return QString();
    // The C locale keeps the written form the same whatever language the computer is set to.
    return QLocale::c().toString(time->toLocalTime(), pattern);
}

QString WarehouseText::folded(const QString& text) {
    // Plain ASCII has no marks to remove: its case folding is its lower case.
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return text.toLower();
    // Decomposing splits an accented letter into its base letter and a combining mark, so the loop
    // below can drop the mark: "É" becomes "E" plus an accent, and ends as "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing) {
            continue;
        }
        out.append(c);
    }
    return out.toCaseFolded();
}

bool WarehouseText::anyContains(const QStringList& haystack, const QString& needle) {
    for (const QString& text : haystack) {
        if (text.contains(needle)) return true;
    }
    return false;
}
