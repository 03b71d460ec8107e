/*
 * Pins the mapping between JSON and C++ structs. A model lists its members once in fields(), with
 * req or opt, and that list drives reading, writing and the error texts. The models here nest,
 * Order holding Line and Line holding Money, so that errors can be checked at several depths;
 * others cover the number types and members from a base struct. Reading gives an optional that is
 * empty on failure, with a message naming the key, the model and the place. JsonMapper applies the
 * same rules to lists and single values without a model around them.
 */
#include "spapi/Pagination.h"
#include "spapi/json/JsonModel.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Text that is not a JSON object turns into an empty object here, so a mistyped case shows up as a
// missing key, not as a parse error. Tests about the parsing itself pass a QByteArray to fromJson
// instead.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

struct Money : JsonModel<Money> {
    // Held as text, so an amount such as 19.99 is not rounded through a double. It is written as a
    // JSON string.
    JsonDecimal amount;
    QString currencyCode;
    static auto fields() {
        return std::tuple{req("amount", &Money::amount), req("currencyCode", &Money::currencyCode)};
    }
    // A defaulted comparison also compares the base class, so JsonModel itself has to stay
    // comparable for the round trip test to compile.
    bool operator==(const Money&) const = default;
};

struct Line : JsonModel<Line> {
    QString sku;
    // The initial value matters: a Line that was never read is written out below, and a plain
    // integer would otherwise be indeterminate.
    qint32 quantity = 0;
    std::optional<Money> price;
    std::optional<QStringList> tags;
    static auto fields() {
        return std::tuple{req("sku", &Line::sku), req("quantity", &Line::quantity), opt("price", &Line::price),
                          opt("tags", &Line::tags)};
    }
    bool operator==(const Line&) const = default;
};

struct Order : JsonModel<Order> {
    QString orderId;
    QList<Line> lines;
    // Unset and empty are different states: an unset map is left out of the text, an empty one is
    // written as {}. This one is a std::map and counts is a QMap, so both kinds pass through the
    // mapping.
    std::optional<std::map<QString, Line>> bySku;
    std::optional<QMap<QString, qint64>> counts;
    std::optional<Pagination> pagination;
    std::optional<bool> gift;
    static auto fields() {
        return std::tuple{req("orderId", &Order::orderId),       req("lines", &Order::lines),
                          opt("bySku", &Order::bySku),           opt("counts", &Order::counts),
                          opt("pagination", &Order::pagination), opt("gift", &Order::gift)};
    }
    bool operator==(const Order&) const = default;
};

struct Numbers : JsonModel<Numbers> {
    // Replaces the struct's name in error texts, which therefore say "in NumberKinds" and not "in
    // Numbers".
    static constexpr const char* jsonName = "NumberKinds";
    std::optional<qint32> i32;
    std::optional<qint64> i64;
    std::optional<double> d;
    std::optional<float> f;
    std::optional<JsonDecimal> dec;
    std::optional<quint16> u16;
    static auto fields() {
        return std::tuple{opt("i32", &Numbers::i32), opt("i64", &Numbers::i64), opt("d", &Numbers::d),
                          opt("f", &Numbers::f),     opt("dec", &Numbers::dec), opt("u16", &Numbers::u16)};
    }
};

// Reply models share members through a plain base struct.
struct ReplyBase {
    std::optional<QString> error;  // also set locally when a request fails
};
struct TokenReply : ReplyBase, JsonModel<TokenReply> {
    QString access_token;
    QString token_type;
    // &TokenReply::error is really a pointer to a member of ReplyBase, so opt has to accept a
    // member whose class is a base of the model.
    static auto fields() {
        return std::tuple{req("access_token", &TokenReply::access_token), req("token_type", &TokenReply::token_type),
                          opt("error", &TokenReply::error)};
    }
};

TEST(JsonModel, RequiredAndOptionalFields) {
    QString error;
    auto line = Line::fromJson(parse(R"({"sku":"A-1","quantity":3})"), &error);
    ASSERT_TRUE(line) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(line->sku, "A-1");
    EXPECT_EQ(line->quantity, 3);
    EXPECT_FALSE(line->price);
    EXPECT_FALSE(line->tags);

    // Unset optional fields are left out; required ones are always written.
    EXPECT_EQ(line->toJsonText(), R"({"quantity":3,"sku":"A-1"})");
    Line empty;
    EXPECT_EQ(empty.toJsonText(), R"({"quantity":0,"sku":""})");
}

TEST(JsonModel, MissingOrNullRequiredKeyFailsNamingKeyAndModel) {
    struct Case {
        const char* json;
        const char* error;
    };
    // The place in brackets leads from the outermost model to the one that lacks the key, and is
    // left out when that is the outermost itself. A Money without currencyCode inside the "x"
    // entry of bySku gives bySku["x"].price.
    const Case cases[] = {
        {R"({"quantity":3})", R"(Required key "sku" is missing in Line)"},
        {R"({"sku":null,"quantity":3})", R"(Required key "sku" is missing in Line)"},
        {R"({"sku":"A","quantity":3,"price":{"currencyCode":"USD"}})",
         R"(Required key "amount" is missing in Money (at price))"},
        {R"({"orderId":"1","lines":[{"sku":"a","quantity":1},{"sku":"b"}]})",
         R"(Required key "quantity" is missing in Line (at lines[1]))"},
        {R"({"orderId":"1","lines":[],"bySku":{"x":{"sku":"x","quantity":1,"price":{"amount":"1"}}}})",
         R"(Required key "currencyCode" is missing in Money (at bySku["x"].price))"},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that a failure replaces old text and does not add to it.
        QString error = "stale";
        // The case has no column for its model, so the text decides: one containing "orderId" is
        // read as an Order, anything else as a Line.
        const bool isOrder = QByteArray(c.json).contains("orderId");
        const bool parsed = isOrder ? Order::fromJson(parse(c.json), &error).has_value()
                                    : Line::fromJson(parse(c.json), &error).has_value();
        EXPECT_FALSE(parsed) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
}

TEST(JsonModel, WrongShapesFailWithTheKeyAndWhere) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Nothing is converted between kinds: "3" is not a number, and a single text is not a list of
    // one. An index into a model's own list belongs to the key, as in tags[1].
    const Case cases[] = {
        {R"({"sku":5,"quantity":3})", R"(Key "sku" in Line is not a text)"},
        {R"({"sku":"a","quantity":"3"})", R"(Key "quantity" in Line is not a whole number)"},
        {R"({"sku":"a","quantity":2.5})", R"(Key "quantity" in Line is not a whole number)"},
        {R"({"sku":"a","quantity":1,"tags":["x",7]})", R"(Key "tags[1]" in Line is not a text)"},
        {R"({"sku":"a","quantity":1,"tags":"x"})", R"(Key "tags" in Line is not an array)"},
        {R"({"sku":"a","quantity":1,"price":[]})", R"(Key "price" in Line is not an object)"},
        {R"({"sku":"a","quantity":1,"price":{"amount":"12,50","currencyCode":"EUR"}})",
         R"(Key "amount" in Money is not a decimal number (at price))"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(Line::fromJson(parse(c.json), &error)) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
    QString error;
    EXPECT_FALSE(Order::fromJson(parse(R"({"orderId":"1","lines":[],"counts":{"a":1,"b":true}})"), &error));
    // Map keys are quoted inside the brackets, which sets them apart from list positions.
    EXPECT_EQ(error, R"(Key "counts["b"]" in Order is not a whole number)");
    EXPECT_FALSE(Order::fromJson(parse(R"({"orderId":"1","lines":[{"sku":"a","quantity":1,"tags":[1]}]})"), &error));
    // The location is split at the model boundary: tags[0] is counted within the Line, lines[0]
    // says where that Line sits in the Order.
    EXPECT_EQ(error, R"(Key "tags[0]" in Line is not a text (at lines[0]))");
}

TEST(JsonModel, NullOptionalValuesAndUnknownKeysReadAsAbsent) {
    QString error;
    auto order =
        Order::fromJson(parse(R"({"orderId":"9","lines":[null,{"sku":"a","quantity":1,"price":null,"tags":null}],)"
                              R"("bySku":{"gone":null},"pagination":null,"gift":null,"somethingNew":{"deep":[1,2]}})"),
                        &error);
    ASSERT_TRUE(order) << error.toStdString();
    // A null element is dropped from the list, so the line that was second in the text is now at
    // index 0.
    ASSERT_EQ(order->lines.size(), 1);
    EXPECT_FALSE(order->lines[0].price);
    EXPECT_FALSE(order->lines[0].tags);
    // bySku was given, only its single entry was null, so the map is set but empty. A null in
    // place of the whole value, as for pagination, leaves the member unset.
    ASSERT_TRUE(order->bySku);
    EXPECT_TRUE(order->bySku->empty());
    EXPECT_FALSE(order->pagination);
    EXPECT_FALSE(order->gift);
    // Nothing comes back as null, and unknown keys are not carried along.
    EXPECT_EQ(order->toJsonText(), R"({"bySku":{},"lines":[{"quantity":1,"sku":"a"}],"orderId":"9"})");
}

TEST(JsonModel, NestedArraysAndMapsRoundTrip) {
    Order order;
    order.orderId = "112-0000000-0000001";
    Line a;
    a.sku = "SKU-A";
    a.quantity = 2;
    a.price = Money{};
    a.price->amount = JsonDecimal("19.99");
    a.price->currencyCode = "USD";
    a.tags = QStringList{"new", "fragile"};
    Line b;
    b.sku = "SKU-B";
    b.quantity = -1;
    order.lines = {a, b};
    order.bySku = std::map<QString, Line>{{"SKU-A", a}, {"SKU-B", b}};
    // 5000000000 does not fit in 32 bits, so a value narrowed on the way would be noticed.
    order.counts = QMap<QString, qint64>{{"x", 1}, {"y", 5000000000LL}};
    order.pagination = Pagination{};
    order.pagination->nextToken = "t/1=";
    // Being set is what counts for writing, not the value: false has to appear in the text.
    order.gift = false;

    const QByteArray text = order.toJsonText();
    QString error;
    auto back = Order::fromJson(text, &error);
    ASSERT_TRUE(back) << error.toStdString();
    // Equality shows that no member was lost in reading; the text comparison after it shows that
    // writing the result again changes nothing.
    EXPECT_EQ(*back, order);
    EXPECT_EQ(back->toJsonText(), text);

    const QJsonObject json = order.toJson();
    EXPECT_EQ(json["lines"].toArray()[0].toObject()["price"].toObject()["amount"], QJsonValue("19.99"));
    EXPECT_EQ(json["bySku"].toObject()["SKU-B"].toObject()["quantity"].toInt(), -1);
    EXPECT_EQ(json["counts"].toObject()["y"].toInteger(), 5000000000LL);
    EXPECT_EQ(json["gift"], QJsonValue(false));
    EXPECT_EQ(json["pagination"].toObject(), parse(R"({"nextToken":"t/1="})"));
}

TEST(JsonModel, NumberKinds) {
    QString error;
    auto n = Numbers::fromJson(
        QByteArray(
            R"({"i32":-2147483648,"i64":9007199254740993,"d":0.1,"f":0.1,"dec":"12345678901234567890.123456789",)"
            R"("u16":65535})"),
        &error);
    ASSERT_TRUE(n) << error.toStdString();
    EXPECT_EQ(*n->i32, std::numeric_limits<qint32>::min());
    EXPECT_EQ(*n->i64, 9007199254740993LL);  // beyond a double's 53 bits, still exact
    EXPECT_DOUBLE_EQ(*n->d, 0.1);
    EXPECT_FLOAT_EQ(*n->f, 0.1f);
    EXPECT_EQ(n->dec->text, "12345678901234567890.123456789");
    EXPECT_EQ(*n->u16, 65535);
    // The float 0.1f widened to a double is about 0.100000001490116, yet the text has to say 0.1,
    // so a float is written by its own shortest form.
    EXPECT_EQ(n->toJsonText(),
              R"({"d":0.1,"dec":"12345678901234567890.123456789","f":0.1,"i32":-2147483648,"i64":9007199254740993,)"
              R"("u16":65535})");

    // A whole number written with a fraction part still reads as a whole number;
    // a decimal read from a JSON number keeps the shortest text of that number.
    n = Numbers::fromJson(QByteArray(R"({"i32":7.0,"dec":19.99,"i64":-12})"), &error);
    ASSERT_TRUE(n) << error.toStdString();
    EXPECT_EQ(*n->i32, 7);
    EXPECT_EQ(n->dec->text, "19.99");
    EXPECT_EQ(*n->i64, -12);
    n = Numbers::fromJson(QByteArray(R"({"dec":120})"), &error);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->dec->text, "120");
    bool ok = false;
    EXPECT_DOUBLE_EQ(n->dec->toDouble(&ok), 120.0);
    EXPECT_TRUE(ok);

    struct Case {
        const char* json;
        const char* error;
    };
    // The limits are tested one step outside: 2147483648 is the largest qint32 plus one, 65536 the
    // largest quint16 plus one. 1e39 is above the largest float, about 3.4e38. A value far too
    // large for qint64 is reported as not being a whole number.
    const Case failures[] = {
        {R"({"i32":2147483648})", R"(Key "i32" in NumberKinds is out of the 32-bit range)"},
        {R"({"i64":1e30})", R"(Key "i64" in NumberKinds is not a whole number)"},
        {R"({"u16":-1})", R"(Key "u16" in NumberKinds is out of range)"},
        {R"({"u16":65536})", R"(Key "u16" in NumberKinds is out of range)"},
        {R"({"d":"0.1"})", R"(Key "d" in NumberKinds is not a number)"},
        {R"({"f":1e39})", R"(Key "f" in NumberKinds is out of the 32-bit range)"},
        {R"({"dec":"1.2.3"})", R"(Key "dec" in NumberKinds is not a decimal number)"},
        {R"({"dec":true})", R"(Key "dec" in NumberKinds is not a decimal number)"},
    };
    for (const Case& c : failures) {
        EXPECT_FALSE(Numbers::fromJson(QByteArray(c.json), &error)) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }

    // A number with no JSON form is left out rather than written as null.
    Numbers odd;
    // JSON has no notation for NaN or infinity, and QJsonValue would turn them into null.
    odd.d = std::nan("");
    odd.f = std::numeric_limits<float>::infinity();
    odd.i32 = 1;
    EXPECT_EQ(odd.toJsonText(), R"({"i32":1})");
}

TEST(JsonModel, TextThatIsNotAnObjectFails) {
    QString error;
    EXPECT_FALSE(Pagination::fromJson(QByteArray("<html>busy</html>"), &error));
    // Only the start is compared, so the wording that follows it is left open.
    EXPECT_TRUE(error.startsWith("Pagination: the text is not JSON")) << error.toStdString();
    EXPECT_FALSE(Pagination::fromJson(QByteArray(""), &error));
    EXPECT_TRUE(error.startsWith("Pagination: the text is not JSON")) << error.toStdString();
    // This is valid JSON but not an object, so it gets a message of its own.
    EXPECT_FALSE(Pagination::fromJson(QByteArray("[1,2]"), &error));
    EXPECT_EQ(error, "Pagination: the JSON text is not an object");
    // An empty object is enough because both Pagination keys are optional. Success also clears the
    // message left by the call before.
    EXPECT_TRUE(Pagination::fromJson(QByteArray("{}"), &error));
    EXPECT_TRUE(error.isEmpty());
}

TEST(JsonModel, MembersOfAPlainBaseAreFieldsToo) {
    QString error;
    auto reply =
        TokenReply::fromJson(QByteArray(R"({"access_token":"Atza|1","token_type":"bearer","error":"x"})"), &error);
    ASSERT_TRUE(reply) << error.toStdString();
    EXPECT_EQ(reply->access_token, "Atza|1");
    EXPECT_EQ(reply->error, "x");
    EXPECT_FALSE(TokenReply::fromJson(QByteArray(R"({"access_token":"Atza|1"})"), &error));
    EXPECT_EQ(error, R"(Required key "token_type" is missing in TokenReply)");
    // Clearing the inherited member removes its key from the text, as for an optional declared in
    // the model itself.
    reply->error.reset();
    EXPECT_EQ(reply->toJsonText(), R"({"access_token":"Atza|1","token_type":"bearer"})");
}

TEST(JsonMapper, ReadsTopLevelListsAndScalars) {
    QString error;
    auto lines = JsonMapper::readText<QList<Line>>(R"([{"sku":"a","quantity":1},{"sku":"b","quantity":2}])", &error);
    ASSERT_TRUE(lines) << error.toStdString();
    ASSERT_EQ(lines->size(), 2);
    EXPECT_EQ((*lines)[1].sku, "b");

    EXPECT_FALSE(JsonMapper::readText<QList<Line>>(R"([{"sku":"a","quantity":1},{"sku":"b"}])", &error));
    // With no model around the list, the place is the bare index.
    EXPECT_EQ(error, R"(Required key "quantity" is missing in Line (at [1]))");
    EXPECT_FALSE(JsonMapper::read<QList<qint32>>(QJsonArray{1, "2"}, &error));
    // Neither a key nor a model name exists here, so the message speaks of a value and its
    // position.
    EXPECT_EQ(error, "Value [1] is not a whole number");
    // A default QJsonValue is null. At the top level that is a failure, whereas a null inside a
    // list is skipped.
    EXPECT_FALSE(JsonMapper::read<Line>(QJsonValue(), &error));
    EXPECT_EQ(error, "Value is missing");

    // The float 0.1f has to come out as the double 0.1, not as its widened value, or the arrays
    // would differ.
    EXPECT_EQ(JsonMapper::write(std::vector<float>{0.1f, 2.5f}), (QJsonArray{0.1, 2.5}));
}

TEST(Pagination, ReadsBothTokensAndWritesOnlyThoseSet) {
    auto page = Pagination::fromJson(parse(R"({"nextToken":"n1","previousToken":"p0","other":1})"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->nextToken, "n1");
    EXPECT_EQ(page->previousToken, "p0");
    page->previousToken.reset();
    EXPECT_EQ(page->toJsonText(), R"({"nextToken":"n1"})");
    // A reply without tokens is still a valid page; the unset nextToken is what tells it apart
    // from one with a successor. The error argument may be omitted, as here.
    auto last = Pagination::fromJson(parse("{}"));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->nextToken);
    EXPECT_EQ(last->toJsonText(), "{}");
}

}  // namespace
