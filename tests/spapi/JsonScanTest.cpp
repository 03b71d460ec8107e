// The mapper's direct reading of JSON text against its reading through a
// QJsonDocument: wherever the direct one answers, it answers the same model;
// where it gives way, the other answers (with its error text).
#include "spapi/Pagination.h"
#include "spapi/json/JsonModel.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A model for nesting, with one required and one optional member, so that cases can leave out
// either inside a list or an object.
struct ScanInner : JsonModel<ScanInner> {
    QString name;
    std::optional<qint32> n;
    static auto fields() { return std::tuple{req("name", &ScanInner::name), opt("n", &ScanInner::n)}; }
    bool operator==(const ScanInner&) const = default;
};

// Gathers the kinds of member that the cases exercise in one type. Only s and i32 are required,
// which keeps a case down to {"s":"","i32":1} plus the one key it is about.
struct ScanAll : JsonModel<ScanAll> {
    QString s;
    qint32 i32 = 0;
    std::optional<qint64> i64;
    std::optional<quint16> u16;
    std::optional<double> d;
    std::optional<float> f;
    // Accepts a number as well as a text: the cases give it "19.99" in quotes and a bare 12.5.
    std::optional<JsonDecimal> dec;
    std::optional<bool> b;
    std::optional<QJsonObject> free;
    std::optional<QJsonArray> arr;
    std::optional<ScanInner> inner;
    std::optional<QList<ScanInner>> list;
    std::optional<std::vector<QString>> names;
    std::optional<QMap<QString, qint32>> counts;
    std::optional<QStringList> tags;
    std::optional<Pagination> pagination;
    static auto fields() {
        return std::tuple{req("s", &ScanAll::s),          req("i32", &ScanAll::i32),
                          opt("i64", &ScanAll::i64),      opt("u16", &ScanAll::u16),
                          opt("d", &ScanAll::d),          opt("f", &ScanAll::f),
                          opt("dec", &ScanAll::dec),      opt("b", &ScanAll::b),
                          opt("free", &ScanAll::free),    opt("arr", &ScanAll::arr),
                          opt("inner", &ScanAll::inner),  opt("list", &ScanAll::list),
                          opt("names", &ScanAll::names),  opt("counts", &ScanAll::counts),
                          opt("tags", &ScanAll::tags),    opt("pagination", &ScanAll::pagination)};
    }
    // The defaulted comparison goes through all members and the base, so a new member's type needs
    // its own == before the two readings can be compared.
    bool operator==(const ScanAll&) const = default;
};

// The reading through a QJsonDocument alone.
std::optional<ScanAll> reference(const QByteArray& text, QString* error) {
    // On text that does not parse, or whose root is no object, this returns before error is
    // touched. The caller uses that: an empty error then means there is no model error to compare.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    // Passing a QJsonObject picks the overload that never sees the text. Passing the bytes would
    // bring in the direct reading, and the test would compare it with itself.
    return ScanAll::fromJson(document.object(), error);
}

struct Case {
    const char* what;
    QByteArray text;
    bool direct;  // the direct reading answers it (the common shapes)
};

// Many values sit at an edge. 9007199254740993 is 2^53 + 1, which a double cannot hold, and 65535
// is the most a quint16 takes. 3000000000 is above the qint32 limit of 2147483647, 1e39 above
// float's range (about 3.4e38) and 1e400 above double's (about 1.8e308). A false flag does not
// mean bad JSON: -0 is valid, yet the direct reading leaves it to the other.
std::vector<Case> cases() {
    std::vector<Case> c = {
        {"the least", R"({"s":"x","i32":1})", true},
        {"every kind",
         R"({"s":"x","i32":-2147483648,"i64":9007199254740993,"u16":65535,"d":-1.5e-3,"f":12.34,"dec":"19.99",)"
         R"("b":false,"free":{"k":[1,2,{"x":"y"}]},"arr":[1,"two",null],"inner":{"name":"a","n":3},)"
         R"("list":[{"name":"b"},{"name":"c","n":null}],"names":["p","q"],"counts":{"a":1},"tags":[],)"
         R"("pagination":{"nextToken":"t +/="}})",
         true},
        {"escapes", R"({"s":"a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\ude00\u0000","i32":0})", true},
        {"UTF-8 as it stands", "{\"s\":\"caf\xc3\xa9 \xf0\x9f\x98\x80\",\"i32\":-5}", true},
        {"whole numbers as doubles", R"({"s":"","i32":7.0,"i64":1e2,"u16":1E+3})", true},
        {"decimals from numbers", R"({"s":"","i32":1,"dec":12.5})", true},
        {"decimal from a whole number", R"({"s":"","i32":1,"dec":1e3})", true},
        {"nulls", R"({"s":"","i32":1,"i64":null,"list":[null,{"name":"a"},null],"counts":{"a":1,"b":null}})", true},
        {"unknown keys skipped", R"({"zzz":{"a":[1,{"b":null}],"c":"\u0041"},"s":"","i32":1,"extra":[true,false,null,-1.5e-3]})", true},
        {"white space", " \n{ \"s\" : \"\" ,\t\"i32\"\r\n: 1 , \"tags\" : [ \"a\" , \"b\" ] }\n ", true},
        {"an escaped key", R"({"\u0073":"x","i\u0033\u0032":1})", true},
        {"unknown keys twice", R"({"s":"","i32":1,"q":1,"q":{"r":2,"r":3}})", true},
        // Given way to the reference reading.
        {"a known key twice", R"({"s":"a","s":"b","i32":1})", false},
        {"a map key twice", R"({"s":"","i32":1,"counts":{"a":1,"a":2}})", false},
        {"minus zero", R"({"s":"","i32":-0})", false},
        {"a fraction for an integer", R"({"s":"","i32":1.5})", false},
        {"beyond 32 bits", R"({"s":"","i32":3000000000})", false},
        {"negative unsigned", R"({"s":"","i32":1,"u16":-1})", false},
        {"beyond float", R"({"s":"","i32":1,"f":1e39})", false},
        {"beyond double", R"({"s":"","i32":1,"d":1e400})", false},
        {"a lone surrogate", R"({"s":"\ud800","i32":1})", false},
        {"a required key missing", R"({"s":"x"})", false},
        {"a required key null", R"({"s":null,"i32":1})", false},
        {"a required nested key missing", R"({"s":"","i32":1,"list":[{"n":1}]})", false},
        {"a trailing comma", R"({"s":"","i32":1,})", false},
        {"a trailing comma in a list", R"({"s":"","i32":1,"tags":["a",]})", false},
        {"text after the object", R"({"s":"","i32":1} x)", false},
        {"a byte-order mark", "\xef\xbb\xbf{\"s\":\"\",\"i32\":1}", false},
        {"an array", R"([{"s":"","i32":1}])", false},
        {"nothing", "", false},
        {"invalid UTF-8", "{\"s\":\"\xff\",\"i32\":1}", false},
        {"a raw control character", "{\"s\":\"a\tb\",\"i32\":1}", false},
        {"a number as text", R"({"s":"","i32":"1"})", false},
        {"a decimal that is no number", R"({"s":"","i32":1,"dec":"12,5"})", false},
        {"a list of the wrong kind", R"({"s":"","i32":1,"tags":[1]})", false},
        {"an unterminated text", R"({"s":"abc)", false},
        {"a bad escape", R"({"s":"\x","i32":1})", false},
        {"a leading zero", R"({"s":"","i32":01})", false},
        {"a bare word", R"({"s":"","i32":1,"b":tru})", false},
    };
    // 600 opening and 600 closing brackets make a balanced value, so its depth and not its syntax
    // is what makes the direct reading give way, even under a key the model does not know.
    QByteArray deep;
    for (int i = 0; i < 600; ++i) deep += '[';
    for (int i = 0; i < 600; ++i) deep += ']';
    c.push_back({"deep nesting under an unknown key", R"({"s":"","i32":1,"x":)" + deep + "}", false});
    return c;
}

TEST(JsonScan, TheDirectReadingAnswersAsTheReferenceReadingDoes) {
    for (const Case& c : cases()) {
        // Adds the case's name to any failure reported inside this round of the loop.
        SCOPED_TRACE(c.what);
        QString referenceError;
        const std::optional<ScanAll> expected = reference(c.text, &referenceError);
        const std::optional<ScanAll> direct = ScanAll::scanText(c.text);
        // Checked both ways: a common shape that falls back fails the test, and so does an answer
        // to a text that should be given up.
        EXPECT_EQ(direct.has_value(), c.direct);
        if (direct) {
            // ASSERT guards the dereference below; when it fails, it leaves the whole test, so
            // later cases are not run.
            ASSERT_TRUE(expected);
            EXPECT_TRUE(*direct == *expected) << direct->toJsonText().toStdString() << "\n"
                                              << expected->toJsonText().toStdString();
        }
        // The mapper's answer is the reference's, whichever way it read.
        QString error;
        // The entry that takes text, which may answer by either route; its result must match the
        // reference for all cases, whatever their direct flag says.
        const std::optional<ScanAll> answered = ScanAll::fromJson(c.text, &error);
        EXPECT_EQ(answered.has_value(), expected.has_value());
        if (answered && expected) {
            EXPECT_TRUE(*answered == *expected);
            // An attempt that was given up must leave no trace: a successful answer comes with an
            // empty error.
            EXPECT_TRUE(error.isEmpty());
        }
        // Adds no new condition, since the has_value check above has already failed by then; it
        // only shows why the mapper refused.
        if (expected && !answered) ADD_FAILURE() << error.toStdString();
        // Error texts are compared only when the reference got as far as the model. A missing
        // required key is compared; a trailing comma stops at the parser, so the mapper's wording
        // is left open there.
        if (!expected && !referenceError.isEmpty()) {
            EXPECT_EQ(error, referenceError);
        }
    }
}

// Compares with literals instead of the reference, so a mistake common to both readings would show
// here.
TEST(JsonScan, DecodedTextsAndNumbers) {
    const auto read = ScanAll::scanText(
        R"({"s":"a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\ude00","i32":7.0,"i64":-9223372036854775808,"d":0.1,"f":0.1,"dec":2.50})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->s, QStringLiteral("a\"b\\c/d\b\f\n\r\t\u00e9") + QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(read->i32, 7);
    // The lowest qint64 has no positive counterpart in the type, so reading the digits first and
    // negating afterwards would overflow.
    EXPECT_EQ(read->i64, std::numeric_limits<qint64>::min());
    EXPECT_EQ(read->d, 0.1);
    // The f suffix is needed: 0.1 as a float, widened to double, is not equal to the double 0.1.
    EXPECT_EQ(read->f, 0.1f);
    // A bare 2.50 loses its trailing zero on the way to the decimal's text.
    EXPECT_EQ(read->dec->text, "2.5");
}

// An object of many keys is read whole, each key once; a key given twice
// among them is still caught (the mapper then reads as the reference does).
// How its time grows is measured in bench/bench_json.cpp.
TEST(JsonScan, AnObjectOfFiftyThousandKeysIsReadWholeAndADuplicateCaught) {
    constexpr int kKeys = 50000;
    QByteArray counts;
    // The longest entry, ,"k49999":49999 with its comma, takes 15 bytes, so 16 for each key is
    // enough to build the text without growing the buffer.
    counts.reserve(kKeys * 16);
    for (int i = 0; i < kKeys; ++i) {
        if (i) counts.append(',');
        counts.append("\"k").append(QByteArray::number(i)).append("\":").append(QByteArray::number(i));
    }
    const QByteArray text = R"({"s":"","i32":1,"counts":{)" + counts + "}}";
    const std::optional<ScanAll> read = ScanAll::scanText(text);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->counts);
    // The exact count shows that no key was dropped or merged with another; the two lookups below
    // then check the first and the last.
    ASSERT_EQ(read->counts->size(), kKeys);
    EXPECT_EQ(read->counts->value(QStringLiteral("k0")), 0);
    EXPECT_EQ(read->counts->value(QStringLiteral("k49999")), 49999);

    // k17 already stands far ahead with the value 17, so the repeat at the very end can be caught
    // only by checking against all earlier keys.
    const QByteArray twice = R"({"s":"","i32":1,"counts":{)" + counts + R"(,"k17":5}})";
    EXPECT_FALSE(ScanAll::scanText(twice));
    const std::optional<ScanAll> answered = ScanAll::fromJson(twice);
    QString referenceError;
    const std::optional<ScanAll> expected = reference(twice, &referenceError);
    // The test does not fix whether a repeated key is accepted, only that both readings agree;
    // hence the condition before the models are compared.
    ASSERT_EQ(answered.has_value(), expected.has_value());
    if (answered) {
        EXPECT_TRUE(*answered == *expected);
    }
}

}  // namespace
