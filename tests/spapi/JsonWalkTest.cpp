#include "spapi/json/JsonWalk.h"

#include <QJsonDocument>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QJsonObject parseObject(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

TEST(JsonWalk, TypedGettersAnswerAbsentInsteadOfADefault) {
    const QJsonObject o = parseObject(R"({"s":"text","empty":"","n":0,"i":7,"whole":7.0,"frac":7.5,"big":5000000000,)"
                                R"("t":true,"f":false,"nul":null,"obj":{"a":1},"arr":[1]})");
    EXPECT_EQ(JsonWalk::string(o, "s"), "text");
    EXPECT_EQ(JsonWalk::string(o, "empty"), "");  // present and empty is not absent
    EXPECT_EQ(JsonWalk::string(o, "n"), std::nullopt);
    EXPECT_EQ(JsonWalk::string(o, "missing"), std::nullopt);
    EXPECT_EQ(JsonWalk::string(o, "nul"), std::nullopt);

    EXPECT_EQ(JsonWalk::integer(o, "n"), 0);
    EXPECT_EQ(JsonWalk::integer(o, "whole"), 7);
    EXPECT_EQ(JsonWalk::integer(o, "frac"), std::nullopt);
    EXPECT_EQ(JsonWalk::integer(o, "big"), 5000000000LL);
    EXPECT_EQ(JsonWalk::integer(o, "s"), std::nullopt);
    EXPECT_EQ(JsonWalk::int32(o, "i"), 7);
    EXPECT_EQ(JsonWalk::int32(o, "big"), std::nullopt);

    EXPECT_EQ(JsonWalk::number(o, "frac"), 7.5);
    EXPECT_EQ(JsonWalk::number(o, "t"), std::nullopt);
    EXPECT_EQ(JsonWalk::boolean(o, "t"), true);
    EXPECT_EQ(JsonWalk::boolean(o, "f"), false);
    EXPECT_EQ(JsonWalk::boolean(o, "n"), std::nullopt);

    EXPECT_EQ(JsonWalk::object(o, "obj"), parseObject(R"({"a":1})"));
    EXPECT_EQ(JsonWalk::object(o, "arr"), std::nullopt);
    EXPECT_EQ(JsonWalk::array(o, "arr"), QJsonArray{1});
    EXPECT_EQ(JsonWalk::array(o, "obj"), std::nullopt);

    EXPECT_EQ(JsonWalk::value(o, "nul"), std::nullopt);
    EXPECT_EQ(JsonWalk::value(o, "f"), QJsonValue(false));
    EXPECT_EQ(JsonWalk::value(o, QStringLiteral("s")), QJsonValue("text"));
}

TEST(JsonWalk, FirstEntryAndListOrSingle) {
    const QJsonObject o = parseObject(R"({"list":[{"a":1},{"a":2}],"one":{"a":3},"empty":[],"nul":null,"text":"x",)"
                                R"("leadingNull":[null,{"a":4}]})");

    EXPECT_EQ(JsonWalk::firstEntry(o, "list"), QJsonValue(parseObject(R"({"a":1})")));
    EXPECT_EQ(JsonWalk::firstEntry(o, "one"), std::nullopt);  // not an array
    EXPECT_EQ(JsonWalk::firstEntry(o, "empty"), std::nullopt);
    EXPECT_EQ(JsonWalk::firstEntry(o, "missing"), std::nullopt);
    EXPECT_EQ(JsonWalk::firstEntry(o, "leadingNull"), std::nullopt);

    EXPECT_EQ(JsonWalk::listOrSingle(o, "list").size(), 2);
    EXPECT_EQ(JsonWalk::listOrSingle(o, "one"), QJsonArray{parseObject(R"({"a":3})")});
    EXPECT_EQ(JsonWalk::listOrSingle(o, "text"), QJsonArray{"x"});
    EXPECT_TRUE(JsonWalk::listOrSingle(o, "empty").isEmpty());
    EXPECT_TRUE(JsonWalk::listOrSingle(o, "nul").isEmpty());
    EXPECT_TRUE(JsonWalk::listOrSingle(o, "missing").isEmpty());

    EXPECT_EQ(JsonWalk::firstOfListOrSingle(o, "list"), QJsonValue(parseObject(R"({"a":1})")));
    EXPECT_EQ(JsonWalk::firstOfListOrSingle(o, "one"), QJsonValue(parseObject(R"({"a":3})")));
    EXPECT_EQ(JsonWalk::firstOfListOrSingle(o, "empty"), std::nullopt);
    EXPECT_EQ(JsonWalk::firstOfListOrSingle(o, "missing"), std::nullopt);
}

TEST(JsonWalk, WalksAFirstPerMarketplaceEntry) {
    // The shape of a catalog item: each part is a list with one entry per marketplace.
    const QJsonObject item = parseObject(R"({"asin":"B000000001",
        "summaries":[{"marketplaceId":"A1F83G8C2ARO7P","itemName":"First"},{"marketplaceId":"ATVPDKIKX0DER","itemName":"Second"}],
        "salesRanks":[{"displayGroupRanks":[{"title":"Books","rank":1200},{"title":"Other","rank":5}]}],
        "dimensions":{"package":{"weight":{"unit":"pounds","value":1.2}}}})");

    const auto summary = JsonWalk::firstOfListOrSingle(item, "summaries");
    ASSERT_TRUE(summary);
    EXPECT_EQ(JsonWalk::string(summary->toObject(), "itemName"), "First");

    const auto ranks = JsonWalk::firstOfListOrSingle(item, "salesRanks");
    ASSERT_TRUE(ranks);
    const auto rank = JsonWalk::firstEntry(ranks->toObject(), "displayGroupRanks");
    ASSERT_TRUE(rank);
    EXPECT_EQ(JsonWalk::int32(rank->toObject(), "rank"), 1200);

    // A part given as a single object is taken as the entry itself.
    const auto dims = JsonWalk::firstOfListOrSingle(item, "dimensions");
    ASSERT_TRUE(dims);
    const auto weight =
        JsonWalk::object(JsonWalk::object(dims->toObject(), "package").value_or(QJsonObject()), "weight");
    ASSERT_TRUE(weight);
    EXPECT_EQ(JsonWalk::number(*weight, "value"), 1.2);
    EXPECT_EQ(JsonWalk::object(dims->toObject(), "item"), std::nullopt);
}

}  // namespace
