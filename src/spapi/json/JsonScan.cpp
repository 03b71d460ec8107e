#include "spapi/json/JsonScan.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length of the valid UTF-8 sequence at `p` (its first byte not ASCII), or 0.
int utf8Length(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = p[0];
    int length = 0;
    char32_t min = 0;
    char32_t value = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        value = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        value = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        value = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length) return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

void appendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

}  // namespace

void JsonScanner::skipSpace() {
    while (m_p < m_end && isSpace(*m_p)) ++m_p;
}

bool JsonScanner::expect(char c) {
    skipSpace();
    if (m_p >= m_end || *m_p != c) return fail();
    ++m_p;
    return true;
}

JsonScanner::Kind JsonScanner::peek() {
    skipSpace();
    if (m_failed) return Kind::Invalid;
    if (m_p >= m_end) return Kind::End;
    switch (*m_p) {
        case '{':
            return Kind::Object;
        case '[':
            return Kind::Array;
        case '"':
            return Kind::String;
        case 't':
            return Kind::True;
        case 'f':
            return Kind::False;
        case 'n':
            return Kind::Null;
        default:
            return (*m_p == '-' || (*m_p >= '0' && *m_p <= '9')) ? Kind::Number : Kind::Invalid;
    }
}

bool JsonScanner::beginObject() {
    if (++m_depth > kMaxDepth) return fail();
    return expect('{');
}

bool JsonScanner::beginArray() {
    if (++m_depth > kMaxDepth) return fail();
    return expect('[');
}

bool JsonScanner::nextMember(bool& first, QByteArrayView& key) {
    skipSpace();
    if (m_p >= m_end) return fail();
    if (*m_p == '}') {
        ++m_p;
        leave();
        return false;
    }
    if (!first && !expect(',')) return false;
    first = false;
    skipSpace();
    const char* begin = nullptr;
    const char* end = nullptr;
    bool escaped = false;
    if (!scanString(begin, end, escaped)) return false;  // also a trailing comma
    if (escaped) {
        m_keyBuffer.resize(0);
        decode(begin, end, m_keyBuffer);
        key = QByteArrayView(m_keyBuffer);
    } else {
        key = QByteArrayView(begin, end - begin);
    }
    return expect(':');
}

bool JsonScanner::nextElement(bool& first) {
    skipSpace();
    if (m_p >= m_end) return fail();
    if (*m_p == ']') {
        ++m_p;
        leave();
        return false;
    }
    if (!first && !expect(',')) return false;
    if (!first) {
        skipSpace();
        if (m_p < m_end && *m_p == ']') return fail();  // a trailing comma
    }
    first = false;
    return true;
}

bool JsonScanner::scanString(const char*& begin, const char*& end, bool& escaped) {
    if (m_p >= m_end || *m_p != '"') return fail();
    ++m_p;
    begin = m_p;
    escaped = false;
    for (;;) {
        if (m_p >= m_end) return fail();
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '"') break;
        if (c < 0x20) return fail();
        if (c < 0x80 && c != '\\') {
            ++m_p;
            continue;
        }
        if (c >= 0x80) {
            const int length = utf8Length(reinterpret_cast<const unsigned char*>(m_p),
                                          reinterpret_cast<const unsigned char*>(m_end));
            if (length == 0) return fail();
            m_p += length;
            continue;
        }
        escaped = true;
        ++m_p;
        if (m_p >= m_end) return fail();
        const char e = *m_p++;
        switch (e) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u': {
                auto hex4 = [this](char32_t& value) {
                    if (m_end - m_p < 4) return false;
                    value = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int d = hexDigit(m_p[i]);
                        if (d < 0) return false;
                        value = value * 16 + char32_t(d);
                    }
                    m_p += 4;
                    return true;
                };
                char32_t unit = 0;
                if (!hex4(unit)) return fail();
                // A surrogate must come as a whole pair; a lone one is for the reference reader.
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    char32_t low = 0;
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') return fail();
                    m_p += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail();
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    return fail();
                }
                break;
            }
            default:
                return fail();
        }
    }
    end = m_p;
    ++m_p;  // the closing quote
    return true;
}

void JsonScanner::decode(const char* p, const char* end, QByteArray& out) {
    out.reserve(out.size() + (end - p));
    const char* run = p;
    while (p < end) {
        if (*p != '\\') {
            ++p;
            continue;
        }
        out.append(run, p - run);
        const char e = p[1];
        p += 2;
        switch (e) {
            case 'b':
                out.append('\b');
                break;
            case 'f':
                out.append('\f');
                break;
            case 'n':
                out.append('\n');
                break;
            case 'r':
                out.append('\r');
                break;
            case 't':
                out.append('\t');
                break;
            case 'u': {
                auto hex4 = [](const char* h) {
                    char32_t value = 0;
                    for (int i = 0; i < 4; ++i) value = value * 16 + char32_t(hexDigit(h[i]));
                    return value;
                };
                char32_t unit = hex4(p);
                p += 4;
                if (unit >= 0xD800 && unit <= 0xDBFF) {  // checked a whole pair by scanString
                    const char32_t low = hex4(p + 2);
                    p += 6;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, unit);
                break;
            }
            default:  // '"', '\\', '/'
                out.append(e);
                break;
        }
        run = p;
    }
    out.append(run, end - run);
}

bool JsonScanner::readString(QString& out) {
    skipSpace();
    const char* begin = nullptr;
    const char* end = nullptr;
    bool escaped = false;
    if (!scanString(begin, end, escaped)) return false;
    if (!escaped) {
        out = QString::fromUtf8(begin, end - begin);
        return true;
    }
    QByteArray decoded;
    decode(begin, end, decoded);
    out = QString::fromUtf8(decoded);
    return true;
}

bool JsonScanner::readNumber(Number& out) {
    skipSpace();
    const char* start = m_p;
    const char* p = m_p;
    if (p < m_end && *p == '-') ++p;
    if (p >= m_end) return fail();
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (p < m_end && *p >= '0' && *p <= '9') ++p;
    } else {
        return fail();
    }
    bool integer = true;
    if (p < m_end && *p == '.') {
        integer = false;
        ++p;
        if (p >= m_end || *p < '0' || *p > '9') return fail();
        while (p < m_end && *p >= '0' && *p <= '9') ++p;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        integer = false;
        ++p;
        if (p < m_end && (*p == '+' || *p == '-')) ++p;
        if (p >= m_end || *p < '0' || *p > '9') return fail();
        while (p < m_end && *p >= '0' && *p <= '9') ++p;
    }
    // "-0" keeps its sign in some readers and not in others: left to the reference path.
    if (integer && p - start == 2 && start[0] == '-' && start[1] == '0') return fail();
    out = Number{};
    if (integer) {
        const auto [end, ec] = std::from_chars(start, p, out.integer);
        if (ec == std::errc() && end == p) {
            out.isInteger = true;
            out.real = double(out.integer);
            m_p = p;
            return true;
        }
    }
    const auto [end, ec] = std::from_chars(start, p, out.real);
    if (ec != std::errc() || end != p || !std::isfinite(out.real)) return fail();
    m_p = p;
    return true;
}

bool JsonScanner::readBool(bool& out) {
    skipSpace();
    if (m_end - m_p >= 4 && std::equal(m_p, m_p + 4, "true")) {
        m_p += 4;
        out = true;
        return true;
    }
    if (m_end - m_p >= 5 && std::equal(m_p, m_p + 5, "false")) {
        m_p += 5;
        out = false;
        return true;
    }
    return fail();
}

bool JsonScanner::readNull() {
    skipSpace();
    if (m_end - m_p >= 4 && std::equal(m_p, m_p + 4, "null")) {
        m_p += 4;
        return true;
    }
    return fail();
}

bool JsonScanner::skipValue() {
    switch (peek()) {
        case Kind::Object: {
            if (!beginObject()) return false;
            // Keys given twice are taken as the reference reader takes them: a skipped value changes nothing.
            bool first = true;
            QByteArrayView key;
            while (nextMember(first, key)) {
                if (!skipValue()) return false;
            }
            return !m_failed;
        }
        case Kind::Array: {
            if (!beginArray()) return false;
            bool first = true;
            while (nextElement(first)) {
                if (!skipValue()) return false;
            }
            return !m_failed;
        }
        case Kind::String: {
            const char* begin = nullptr;
            const char* end = nullptr;
            bool escaped = false;
            return scanString(begin, end, escaped);
        }
        case Kind::Number: {
            Number ignored;
            return readNumber(ignored);
        }
        case Kind::True:
        case Kind::False: {
            bool ignored = false;
            return readBool(ignored);
        }
        case Kind::Null:
            return readNull();
        default:
            return fail();
    }
}

bool JsonScanner::captureValue(QJsonValue& out) {
    skipSpace();
    const char* start = m_p;
    if (!skipValue()) return false;
    QByteArray wrapped;
    wrapped.reserve(m_p - start + 2);
    wrapped.append('[').append(start, m_p - start).append(']');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return fail();
    out = document.array().at(0);
    return true;
}

bool JsonScanner::atEnd() {
    skipSpace();
    return !m_failed && m_p == m_end;
}
