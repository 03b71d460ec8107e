#pragma once
#include <QObject>
#include <QString>

#include <memory>

// One row of the SKU pattern: a token name without brackets ("TEXT",
// "SEQUENCE", "PREFIX", ...) and, for TEXT, its literal text, for SEQUENCE
// its number of digits (other tokens ignore the value, which may still hold
// an earlier one). A row is shared between the pattern list and its cell.
struct SKuPatternData {
    QString pattern;
    QString patternValue;
};

using SKuPatternRef = std::shared_ptr<SKuPatternData>;

// The in-process notification "PatternChanged": a pattern row was edited in
// its cell. Delivered on the posting (GUI) thread.
class PatternChangedNotification : public QObject {
    Q_OBJECT
public:
    static PatternChangedNotification& instance();
    static void post() { emit instance().patternChanged(); }

signals:
    void patternChanged();
};
