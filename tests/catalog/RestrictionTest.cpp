// The listing restrictions reply and request.
#include "catalog/RestrictionAPI.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// Checks the pure functions behind a listing restrictions lookup: mapping a condition code,
// building the path and query, and reading a reply into a RestrictionResult. The functions are
// called statically on literal input, so no fixture or connection is needed. A read reply has
// three outcomes to keep apart: an empty list, a list with entries, and an error. isRestricted()
// is false for both the first and the last, so a caller has to look at the error as well.
TEST(Restrictions, ConditionCodesToConditionTypes) {
    // Matching ignores case but takes the whole code: "NewItem" begins with "new" and still comes
    // back unchanged, as does the empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"new", "new_new"},
        {"NEW", "new_new"},
        {"UsedLikeNew", "used_like_new"},
        {"usedverygood", "used_very_good"},
        {"UsedGood", "used_good"},
        {"UsedAcceptable", "used_acceptable"},
        {"Refurbished", "refurbished_refurbished"},
        {"CollectibleLikeNew", "collectible_like_new"},
        {"CollectibleVeryGood", "collectible_very_good"},
        {"CollectibleGood", "collectible_good"},
        {"CollectibleAcceptable", "collectible_acceptable"},
        {"NewItem", "NewItem"},
        {"", ""},
    };
    for (const auto& [code, type] : cases) EXPECT_EQ(RestrictionAPI::mapCondition(code), QString::fromLatin1(type)) << code;
}

TEST(Restrictions, TheRequest) {
    EXPECT_EQ(RestrictionAPI::restrictionsPath(), "listings/2021-08-01/restrictions");
    // The caller passes the condition code, and the query carries its mapped type: "UsedLikeNew"
    // goes out as used_like_new.
    EXPECT_EQ(RestrictionAPI::restrictionsQuery("B0000000X1", "UsedLikeNew", "A2SELLER", "ATVPDKIKX0DER"),
              "asin=B0000000X1&conditionType=used_like_new&sellerId=A2SELLER&marketplaceIds=ATVPDKIKX0DER");
    // An identifier never changes the shape of the query.
    EXPECT_EQ(RestrictionAPI::restrictionsQuery("B0&x=1", "new", "A2 S", "ATVPDKIKX0DER"),
              "asin=B0%26x%3D1&conditionType=new_new&sellerId=A2%20S&marketplaceIds=ATVPDKIKX0DER");
}

TEST(Restrictions, RepliesAndWhatCountsAsRestricted) {
    const RestrictionResult none = RestrictionAPI::readRestrictionsReply(R"({"restrictions": []})");
    EXPECT_TRUE(none.error.isEmpty());
    ASSERT_TRUE(none.restrictions);
    EXPECT_FALSE(none.isRestricted());

    // An entry restricts the item even when it gives no reasons, and the reasons then stay unset
    // instead of becoming an empty list.
    const RestrictionResult bare =
        RestrictionAPI::readRestrictionsReply(R"({"restrictions": [{"marketplaceId": "ATVPDKIKX0DER", "conditionType": "used_good"}]})");
    EXPECT_TRUE(bare.isRestricted());
    EXPECT_EQ(bare.restrictions->first().conditionType, "used_good");
    EXPECT_FALSE(bare.restrictions->first().reasons);

    // The second entry holds "reasons" and "links" as single objects where the first holds arrays.
    // Both forms must read as lists, so a lone object becomes a list of one.
    const RestrictionResult full = RestrictionAPI::readRestrictionsReply(R"({"restrictions": [
      {"marketplaceId": "ATVPDKIKX0DER", "conditionType": "used_good", "reasons": [
        {"message": "Approval required", "reasonCode": "APPROVAL_REQUIRED",
         "links": [{"resource": "https://sellercentral.amazon.com/approve", "verb": "GET", "title": "Request", "type": "text/html"}]},
        {"message": "Second", "reasonCode": "ASIN_NOT_FOUND"}]},
      {"marketplaceId": "ATVPDKIKX0DER", "reasons": {"message": "Single", "links": {"resource": "https://x", "title": "T"}}}]})");
    ASSERT_TRUE(full.isRestricted());
    ASSERT_EQ(full.restrictions->size(), 2);
    const Restriction& first = full.restrictions->first();
    ASSERT_TRUE(first.reasons);
    ASSERT_EQ(first.reasons->size(), 2);
    EXPECT_EQ(first.reasons->at(0).reasonCode, "APPROVAL_REQUIRED");
    ASSERT_TRUE(first.reasons->at(0).links);
    const RestrictionLink& link = first.reasons->at(0).links->first();
    EXPECT_EQ(link.resource, "https://sellercentral.amazon.com/approve");
    EXPECT_EQ(link.verb, "GET");
    EXPECT_EQ(link.title, "Request");
    EXPECT_TRUE(link.type.isEmpty());  // never read
    EXPECT_FALSE(first.reasons->at(1).links);
    const Restriction& second = full.restrictions->at(1);
    ASSERT_EQ(second.reasons->size(), 1);
    EXPECT_EQ(second.reasons->first().links->first().title, "T");
}

TEST(Restrictions, AReplyThatCannotBeReadIsAnErrorNotAFreeItem) {
    for (const char* body : {"", "<html>Service Unavailable</html>", "[]", R"({"other": 1})", R"({"restrictions": null})",
                             R"({"restrictions": "none"})"}) {
        SCOPED_TRACE(body);
        const RestrictionResult result = RestrictionAPI::readRestrictionsReply(body);
        EXPECT_EQ(result.error, "ERROR: The marketplace sent a reply that could not be read");
        EXPECT_FALSE(result.isRestricted());
    }
    // A missing key leaves the list unset, which differs from the empty list of an unrestricted
    // item.
    EXPECT_FALSE(RestrictionResult::initFromDictionary(QJsonObject{{"other", 1}}).restrictions);
}
