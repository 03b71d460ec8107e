#pragma once
#include <QString>
#include <QStringList>

// The text form of a column of note snippets: one snippet per line.
class NoteLines {
public:
    NoteLines() = delete;

    // Splits at every line-break character (U+000A to U+000D, U+0085,
    // U+2028, U+2029), each one on its own, keeping empty pieces: "\r\n"
    // gives an empty line between the two, and a final line feed a last,
    // empty line. The empty text is one empty line.
    static QStringList split(const QString& text);

    // The snippets one per line, a line feed before each one once the text
    // is not empty: empty snippets before the first non-empty one leave no
    // line, later ones a blank line.
    static QString join(const QStringList& names);
};
