#pragma once
// The one mapper between wire models and JSON.
//
// A wire model declares its fields once, each with its JSON key exactly as the
// API spells it; required fields hold their value, optional ones a
// std::optional, or their plain value when an absent key is to read as that
// value's empty form (a list without entries, 0):
//
//   struct Pagination : JsonModel<Pagination> {
//       std::optional<QString> nextToken, previousToken;
//       static auto fields() {
//           return std::tuple{opt("nextToken", &Pagination::nextToken),
//                             opt("previousToken", &Pagination::previousToken)};
//       }
//   };
//
//   std::optional<Pagination> p = Pagination::fromJson(body, &error);
//   QByteArray text = p->toJsonText();
//
// Reading: unknown keys are ignored; a key holding null counts as absent; a
// required key that is absent, or any present value of the wrong shape, fails
// the whole model with an error text that names the key and the model, e.g.
//   Required key "asin" is missing in Item (at items[1])
//   Key "rank" in ItemDisplayGroupSalesRank is not a whole number (at salesRanks[0].displayGroupRanks[0])
// Writing: an unset optional field is left out; nothing is written as null.
//
// Field types: QString, bool, every integer type, double, float, JsonDecimal,
// QJsonObject and QJsonArray (free-form parts), other wire models, and
// QList / std::vector / QMap<QString,_> / std::map<QString,_> of any of these.
// Members inherited from a plain base struct map like the model's own
// (req("error", &Model::error)). Self-nesting parts stay QJsonObject.
// Its name in error texts is its C++ name, or `static constexpr const char* jsonName`.
#include "spapi/json/JsonCodec.h"

#include <QByteArray>
#include <QJsonDocument>

#include <array>
#include <cstring>
#include <optional>
#include <tuple>
#include <typeinfo>
#include <utility>

namespace JsonDetail {
QString demangledName(const char* mangled);

template <class M>
const QString& modelName() {
    static const QString name = [] {
        if constexpr (requires { M::jsonName; }) {
            return QString::fromUtf8(M::jsonName);
        } else {
            return demangledName(typeid(M).name());
        }
    }();
    return name;
}

// Names the failing key in the model's error (see JsonReadError).
void nameFailure(JsonReadError& e, const char* key, const QString& model);
void missingKey(JsonReadError& e, const char* key, const QString& model);
// Parses `text` into a JSON document; on failure fills `error` and answers false.
bool parseText(const QByteArray& text, QJsonDocument& document, QString* error, const QString& what);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace JsonDetail

// One declared field: the JSON key and the member it maps to.
template <class C, class T, bool Required>
struct JsonField {
    const char* key;
    T C::*member;
};

// Reads and writes any mapped type (models, lists of models, scalars) as a
// whole; a top-level array reply reads as JsonMapper::read<QList<Item>>(doc.array()).
class JsonMapper {
public:
    template <class T>
    static std::optional<T> read(const QJsonValue& value, QString* error = nullptr) {
        JsonReadError e;
        T result{};
        if (value.isUndefined() || value.isNull()) {
            e.fail("is missing");
        } else if (JsonCodec<T>::read(value, result, e)) {
            if (error) error->clear();
            return result;
        }
        if (error) *error = e.text();
        return std::nullopt;
    }

    template <class T>
    static std::optional<T> readText(const QByteArray& text, QString* error = nullptr) {
        QJsonDocument document;
        if (!JsonDetail::parseText(text, document, error, QStringLiteral("value"))) return std::nullopt;
        return read<T>(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), error);
    }

    template <class T>
    static QJsonValue write(const T& value) {
        return JsonCodec<T>::write(value);
    }
};

template <class M>
class JsonModel {
public:
    // The model read from a JSON object; nothing (and `*error` set) when a
    // required key is missing or a value has the wrong shape.
    static std::optional<M> fromJson(const QJsonObject& object, QString* error = nullptr) {
        M model{};
        JsonReadError e;
        if (!readInto(object, model, e)) {
            if (error) *error = e.text();
            return std::nullopt;
        }
        if (error) error->clear();
        return model;
    }

    // The model read from JSON text (UTF-8), which must hold an object.
    // Read straight from the text; whatever that reading does not accept
    // (see JsonScan.h) is read through a QJsonDocument, which also gives the
    // error text, so both ways always give the same answer.
    static std::optional<M> fromJson(const QByteArray& text, QString* error = nullptr) {
        if (std::optional<M> direct = scanText(text)) {
            if (error) error->clear();
            return direct;
        }
        QJsonDocument document;
        if (!JsonDetail::parseText(text, document, error, JsonDetail::modelName<M>())) return std::nullopt;
        if (!document.isObject()) {
            if (error) *error = JsonDetail::modelName<M>() + QStringLiteral(": the JSON text is not an object");
            return std::nullopt;
        }
        return fromJson(document.object(), error);
    }

    QJsonObject toJson() const {
        QJsonObject object;
        const M& self = static_cast<const M&>(*this);
        std::apply([&](const auto&... field) { (writeField(field, self, object), ...); }, M::fields());
        return object;
    }

    // Compact UTF-8 JSON text.
    QByteArray toJsonText() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

    // Field declarations for fields().
    template <class C, class T>
    static constexpr JsonField<C, T, true> req(const char* key, T C::*member) {
        static_assert(std::is_base_of_v<C, M>, "the member must belong to the model");
        static_assert(!JsonDetail::IsOptional<T>::value, "a required field holds its value, not a std::optional");
        return {key, member};
    }
    template <class C, class T>
    static constexpr JsonField<C, std::optional<T>, false> opt(const char* key, std::optional<T> C::*member) {
        static_assert(std::is_base_of_v<C, M>, "the member must belong to the model");
        return {key, member};
    }
    // An optional key held as a plain value: absent or null reads as T{}; always written.
    template <class C, class T>
        requires(!JsonDetail::IsOptional<T>::value)
    static constexpr JsonField<C, T, false> opt(const char* key, T C::*member) {
        static_assert(std::is_base_of_v<C, M>, "the member must belong to the model");
        return {key, member};
    }

    // The model read straight from the text alone; nothing where that
    // reading gives way to the QJsonDocument one (fromJson does both).
    static std::optional<M> scanText(const QByteArray& text) {
        JsonScanner scanner(text);
        M model{};
        if (!scanInto(scanner, model) || !scanner.atEnd()) return std::nullopt;
        return model;
    }

    // Used by the codec of nested models.
    static bool scanInto(JsonScanner& s, M& model) {
        if (s.peek() != JsonScanner::Kind::Object || !s.beginObject()) return false;
        const auto fields = M::fields();
        constexpr std::size_t count = std::tuple_size_v<std::decay_t<decltype(fields)>>;
        // The keys' lengths, measured once per model.
        static const std::array<qsizetype, count> lengths = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<qsizetype, count>{qsizetype(qstrlen(std::get<I>(fields).key))...};
        }(std::make_index_sequence<count>{});
        std::array<bool, count> seen{};
        bool first = true;
        QByteArrayView key;
        while (s.nextMember(first, key)) {
            bool matched = false;
            bool ok = true;
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                ((matched || key.size() != lengths[I] ||
                          std::memcmp(key.data(), std::get<I>(fields).key, size_t(lengths[I])) != 0
                      ? void()
                      : void((matched = true, ok = scanField(s, std::get<I>(fields), model, seen[I])))),
                 ...);
            }(std::make_index_sequence<count>{});
            if (!matched) ok = s.skipValue();
            if (!ok) return false;
        }
        if (s.failed()) return false;
        bool complete = true;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((complete = complete && (!isRequired(std::get<I>(fields)) || seen[I])), ...);
        }(std::make_index_sequence<count>{});
        return complete;
    }

    static bool readInto(const QJsonObject& object, M& model, JsonReadError& e) {
        return std::apply([&](const auto&... field) { return (readField(field, object, model, e) && ...); },
                          M::fields());
    }

    bool operator==(const JsonModel&) const = default;

private:
    template <class C, class T>
    static bool readField(const JsonField<C, T, true>& field, const QJsonObject& object, M& model, JsonReadError& e) {
        const QJsonValue value = object.value(QLatin1StringView(field.key));
        if (value.isUndefined() || value.isNull()) {
            JsonDetail::missingKey(e, field.key, JsonDetail::modelName<M>());
            return false;
        }
        if (JsonCodec<T>::read(value, model.*(field.member), e)) return true;
        JsonDetail::nameFailure(e, field.key, JsonDetail::modelName<M>());
        return false;
    }

    template <class C, class T>
    static bool readField(const JsonField<C, std::optional<T>, false>& field, const QJsonObject& object, M& model,
                          JsonReadError& e) {
        std::optional<T>& target = model.*(field.member);
        const QJsonValue value = object.value(QLatin1StringView(field.key));
        if (value.isUndefined() || value.isNull()) {
            target.reset();
            return true;
        }
        T item{};
        if (!JsonCodec<T>::read(value, item, e)) {
            JsonDetail::nameFailure(e, field.key, JsonDetail::modelName<M>());
            return false;
        }
        target = std::move(item);
        return true;
    }

    template <class C, class T>
        requires(!JsonDetail::IsOptional<T>::value)
    static bool readField(const JsonField<C, T, false>& field, const QJsonObject& object, M& model, JsonReadError& e) {
        const QJsonValue value = object.value(QLatin1StringView(field.key));
        if (value.isUndefined() || value.isNull()) {
            model.*(field.member) = T{};
            return true;
        }
        if (JsonCodec<T>::read(value, model.*(field.member), e)) return true;
        JsonDetail::nameFailure(e, field.key, JsonDetail::modelName<M>());
        return false;
    }

    template <class C, class T, bool Required>
    static constexpr bool isRequired(const JsonField<C, T, Required>&) {
        return Required;
    }

    // A field read from text; a key given twice, or a required one holding
    // null, is left to the QJsonDocument reading.
    template <class C, class T>
    static bool scanField(JsonScanner& s, const JsonField<C, T, true>& field, M& model, bool& seen) {
        if (seen || s.peek() == JsonScanner::Kind::Null) return false;
        seen = true;
        return JsonDetail::scanValue(s, model.*(field.member));
    }

    template <class C, class T>
    static bool scanField(JsonScanner& s, const JsonField<C, std::optional<T>, false>& field, M& model, bool& seen) {
        if (seen) return false;
        seen = true;
        std::optional<T>& target = model.*(field.member);
        if (s.peek() == JsonScanner::Kind::Null) {
            target.reset();
            return s.readNull();
        }
        T item{};
        if (!JsonDetail::scanValue(s, item)) return false;
        target = std::move(item);
        return true;
    }

    template <class C, class T>
        requires(!JsonDetail::IsOptional<T>::value)
    static bool scanField(JsonScanner& s, const JsonField<C, T, false>& field, M& model, bool& seen) {
        if (seen) return false;
        seen = true;
        if (s.peek() == JsonScanner::Kind::Null) {
            model.*(field.member) = T{};
            return s.readNull();
        }
        return JsonDetail::scanValue(s, model.*(field.member));
    }

    template <class C, class T, bool Required>
        requires(Required || !JsonDetail::IsOptional<T>::value)
    static void writeField(const JsonField<C, T, Required>& field, const M& model, QJsonObject& object) {
        QJsonValue value = JsonCodec<T>::write(model.*(field.member));
        if (!value.isUndefined() && !value.isNull()) object.insert(QLatin1StringView(field.key), value);
    }

    template <class C, class T>
    static void writeField(const JsonField<C, std::optional<T>, false>& field, const M& model, QJsonObject& object) {
        const std::optional<T>& source = model.*(field.member);
        if (!source) return;
        QJsonValue value = JsonCodec<T>::write(*source);
        if (!value.isUndefined() && !value.isNull()) object.insert(QLatin1StringView(field.key), value);
    }
};

// Nested models.
template <class M>
struct JsonCodec<M, std::enable_if_t<std::is_base_of_v<JsonModel<M>, M>>> {
    static bool read(const QJsonValue& v, M& out, JsonReadError& e) {
        if (!v.isObject()) return e.fail("is not an object");
        return JsonModel<M>::readInto(v.toObject(), out, e);
    }
    static QJsonValue write(const M& value) { return value.toJson(); }
    static bool scan(JsonScanner& s, M& out) { return JsonModel<M>::scanInto(s, out); }
};
