#pragma once
// Compact JSON text of a wire model, written straight into a buffer from the
// model's own field declarations (JsonModel::fields()), without building a
// QJsonObject tree first. A listings feed of thousands of messages is several
// megabytes: the tree and QJsonDocument::toJson take most of a second for
// it, this writer a few milliseconds. The text reads back as the same object
// JsonModel::toJson() gives: an unset optional field is left out, nothing is
// written as null, a number that is not finite is left out (and so is its
// key), numbers are written in their shortest form that reads back as the
// same double, text is UTF-8 with JSON's escapes.
#include "spapi/json/JsonModel.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>

namespace FeedJsonWriter {

// `text` as a JSON string: UTF-8, quotes, backslashes and control characters
// escaped (a lone surrogate becomes U+FFFD).
void appendString(std::string& out, const QString& text);
void appendString(QByteArray& out, const QString& text);

namespace detail {

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<QList<T>> : std::true_type {};

template <class T>
bool hasText(const T& value) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::isfinite(value);
    } else {
        return true;
    }
}

// The keys are the declared C identifiers: nothing to escape.
inline void appendKey(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

void appendNumber(std::string& out, double value);
void appendNumber(std::string& out, qint64 value);

template <class T>
void appendValue(std::string& out, const T& value);

template <class M, class F>
void appendField(std::string& out, bool& first, const M& model, const F& field) {
    const auto& member = model.*(field.member);
    if constexpr (JsonDetail::IsOptional<std::remove_cvref_t<decltype(member)>>::value) {
        if (!member || !hasText(*member)) return;
        if (!first) out += ',';
        first = false;
        appendKey(out, field.key);
        appendValue(out, *member);
    } else {
        if (!hasText(member)) return;
        if (!first) out += ',';
        first = false;
        appendKey(out, field.key);
        appendValue(out, member);
    }
}

template <class T>
void appendValue(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, QString>) {
        appendString(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        appendNumber(out, qint64(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        appendNumber(out, double(value));
    } else if constexpr (IsList<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!hasText(element)) continue;
            if (!first) out += ',';
            first = false;
            appendValue(out, element);
        }
        out += ']';
    } else {
        static_assert(std::is_base_of_v<JsonModel<T>, T>, "a wire model, a list, text, a number or a boolean");
        out += '{';
        bool first = true;
        std::apply([&](const auto&... field) { (appendField(out, first, value, field), ...); }, T::fields());
        out += '}';
    }
}

}  // namespace detail

// The compact JSON text of `model`, appended to `out`.
template <class M>
void append(std::string& out, const M& model) {
    detail::appendValue(out, model);
}

// The compact JSON text of `model`; `sizeHint` bytes are reserved first.
template <class M>
QByteArray toJsonText(const M& model, qsizetype sizeHint = 0) {
    std::string out;
    if (sizeHint > 0) out.reserve(size_t(sizeHint));
    append(out, model);
    return QByteArray(out.data(), qsizetype(out.size()));
}

}  // namespace FeedJsonWriter
