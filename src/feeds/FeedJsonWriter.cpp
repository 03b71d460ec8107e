/*
 * Turns UTF-16 text and C++ numbers into the leaf pieces of a JSON text. The string writer walks
 * the code units once: ASCII goes out as it is or escaped, and a surrogate pair is joined into one
 * code point before it is encoded as UTF-8. Each function appends at the end of the caller's
 * buffer and clears nothing, so calls must come in output order.
 */
#include "feeds/FeedJsonWriter.h"

namespace FeedJsonWriter {

namespace {

void appendEscaped(std::string& out, char16_t c) {
    static const char hex[] = "0123456789abcdef";
    switch (c) {
        case u'"':
            out += "\\\"";
            return;
        case u'\\':
            out += "\\\\";
            return;
        case u'\b':
            out += "\\b";
            return;
        case u'\f':
            out += "\\f";
            return;
        case u'\n':
            out += "\\n";
            return;
        case u'\r':
            out += "\\r";
            return;
        case u'\t':
            out += "\\t";
            return;
        default:
            out += "\\u00";
            out += hex[(c >> 4) & 0xf];
            out += hex[c & 0xf];
    }
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        // The lead byte takes the high bits and each following byte six more: U+00E9 gives 0xC3
        // 0xA9.
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

}  // namespace

void appendString(std::string& out, const QString& text) {
    out += '"';
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            if (c < 0x20 || c == u'"' || c == u'\\') {
                appendEscaped(out, c);
            } else {
                out += char(c);
            }
        } else if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p)) {
            // The low half is consumed here too, so the loop does not meet it again as a lone
            // surrogate.
            appendUtf8(out, QChar::surrogateToUcs4(c, *p++));
        } else if (QChar::isSurrogate(c)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    out += '"';
}

void appendString(QByteArray& out, const QString& text) {
    std::string buffer;
    appendString(buffer, text);
    out.append(buffer.data(), qsizetype(buffer.size()));
}

namespace detail {

void appendNumber(std::string& out, double value) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    out.append(text, written.ptr);
}

void appendNumber(std::string& out, qint64 value) {
    // The longest value, the lowest qint64, takes 20 characters with its sign, so the conversion
    // cannot run out of room.
    char text[24];
    const auto written = std::to_chars(text, text + sizeof text, value);
    out.append(text, written.ptr);
}

}  // namespace detail

}  // namespace FeedJsonWriter
