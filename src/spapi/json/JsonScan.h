#pragma once
// A reader of JSON text for the model mapper's direct path: the mapper reads
// a reply's text straight into its model, without building a QJsonDocument
// first (a large page reads several times faster). It accepts strict JSON
// only, and answers false at anything else: a syntax error, invalid UTF-8,
// a lone surrogate, a duplicate key, "-0", a number beyond double range,
// nesting deeper than kMaxDepth. The mapper then reads the same text through
// QJsonDocument, which gives the answer and the error text; so the direct
// path never changes a result, it only makes the common case fast.
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

#include <cstdint>

class JsonScanner {
public:
    enum class Kind { Object, Array, String, Number, True, False, Null, End, Invalid };
    struct Number {
        bool isInteger = false;  // an integer literal within the 64-bit range
        qint64 integer = 0;
        double real = 0;  // the value as a double (also for an integer)
    };
    static constexpr int kMaxDepth = 512;

    explicit JsonScanner(const QByteArray& text)
        : m_p(text.constData()), m_end(text.constData() + text.size()) {}

    // The kind of the next value (after white space); End at the end of the text.
    Kind peek();
    bool failed() const { return m_failed; }
    bool fail() {
        m_failed = true;
        return false;
    }

    // Objects: `first` starts true; each call consumes the separator, reads
    // the next key (decoded, UTF-8; valid until the next call) and its
    // colon. False at "}" (consumed) or on failure.
    bool beginObject();
    bool nextMember(bool& first, QByteArrayView& key);
    // Arrays: likewise, false at "]" (consumed) or on failure.
    bool beginArray();
    bool nextElement(bool& first);
    void leave() { --m_depth; }

    bool readString(QString& out);
    bool readNumber(Number& out);
    bool readBool(bool& out);
    bool readNull();
    // Skips one value, checking it as strictly as it would be read.
    bool skipValue();
    // One value as QJsonValue (free-form parts, codecs without a direct path).
    bool captureValue(QJsonValue& out);
    // Only white space is left.
    bool atEnd();

private:
    void skipSpace();
    // A string at the cursor: its content's bounds, checked (UTF-8, escapes).
    bool scanString(const char*& begin, const char*& end, bool& escaped);
    // The content with its escapes decoded, as UTF-8.
    static void decode(const char* begin, const char* end, QByteArray& out);
    bool expect(char c);

    QByteArray m_keyBuffer;

    const char* m_p;
    const char* m_end;
    int m_depth = 0;
    bool m_failed = false;
};
