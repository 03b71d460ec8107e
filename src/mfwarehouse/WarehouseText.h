#pragma once
// Text and time helpers the warehouse windows share: the times of orders
// and tickets as the marketplace and the ticket server write them, their
// display form, and the search rule of the windows' filter fields.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class WarehouseText {
public:
    WarehouseText() = delete;

    // An ISO 8601 time "yyyy-MM-ddTHH:mm:ss", with or without a fraction of
    // a second, followed by "Z", an offset ("+02:00", "-0500") or nothing
    // (UTC). Nothing for any other text.
    static std::optional<QDateTime> parseTime(const QString& text);

    // What a column of times sorts by: the instant of `text` (parseTime) in
    // milliseconds since 1970; a text that does not read sorts before every time.
    static qint64 sortKey(const QString& text);
    static qint64 sortKey(const std::optional<QDateTime>& time);

    // "dd/MM/yyyy" (day first, metric marketplaces) or "MM/dd/yyyy", with
    // " HH:mm" after it when `withTime`: a pattern for QDateTime::toString.
    static QString displayPattern(bool dayFirst, bool withTime);
    // The time of `text` (parseTime) in the computer's time zone, written
    // with `pattern`; "" for an empty text or one that does not read.
    static QString displayTime(const QString& text, const QString& pattern);

    // The form a filter compares: letter case folded, accents and other
    // combining marks removed ("Épée" and "epee" read the same).
    static QString folded(const QString& text);
    // True when `needle` (already folded) is in one of `haystack`'s texts
    // (already folded).
    static bool anyContains(const QStringList& haystack, const QString& needle);
};
