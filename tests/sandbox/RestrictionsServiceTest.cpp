// Listing restrictions from the fixture rules, and the approval page their links lead to.
#include "SandboxClient.h"

#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class RestrictionsService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sb.start());
        token = sb.issueAccessToken();
    }
    HttpReply restrictions(const std::string& query) {
        SandboxClient http(sb);
        return http.get("/listings/2021-08-01/restrictions?" + query, SandboxClient::marketplaceHeaders(token));
    }
    HttpReply ask(const std::string& asin, const std::string& conditionType) {
        std::string query = "asin=" + asin;
        if (!conditionType.empty()) query += "&conditionType=" + conditionType;
        return restrictions(query + "&sellerId=" + Sandbox::kDefaultSellerId + "&marketplaceIds=ATVPDKIKX0DER");
    }
    // Each restriction as "conditionType: reasonCode [link] ..." ("-" without conditionType, "(no reasons)").
    static QStringList outline(const HttpReply& r) {
        QStringList lines;
        for (const QJsonValue& value : r.json()["restrictions"].toArray()) {
            const QJsonObject restriction = value.toObject();
            QString line = restriction.value("conditionType").toString(QStringLiteral("-")) + ':';
            if (!restriction.contains("reasons")) line += QStringLiteral(" (no reasons)");
            for (const QJsonValue& reason : restriction["reasons"].toArray()) {
                line += ' ' + reason["reasonCode"].toString();
                if (reason.toObject().contains("links")) line += QStringLiteral(" [link]");
            }
            lines.append(line);
        }
        return lines;
    }
    Sandbox sb;
    QString token;
};

TEST_F(RestrictionsService, RulesGiveRestrictionsWithAndWithoutReasons) {
    struct Case {
        std::string asin;
        std::string conditionType;  // empty: not sent
        QStringList restrictions;
    };
    const Case cases[] = {
        {"0306406152", "new_new", {}},
        {"B0SBX00001", "used_good", {"used_good: APPROVAL_REQUIRED [link]"}},
        {"B0SBX00001", "new_new", {}},
        {"B0SBX00001",
         "",
         {"used_like_new: APPROVAL_REQUIRED [link]", "used_very_good: APPROVAL_REQUIRED [link]",
          "used_good: APPROVAL_REQUIRED [link]", "used_acceptable: APPROVAL_REQUIRED [link]"}},
        {"B0SBX00002", "new_new", {"new_new: APPROVAL_REQUIRED [link]"}},
        {"B0SBX00002", "used_like_new", {}},
        {"1861972717", "collectible_good", {"collectible_good: APPROVAL_REQUIRED [link]"}},
        {"1861972717", "new_new", {}},
        {"B0SBX00007", "used_acceptable", {"used_acceptable: NOT_ELIGIBLE"}},
        {"B0SBX00007", "new_new", {}},
        {"B0SBX00011", "new_new", {"new_new: (no reasons)"}},
        {"B0SBX00011", "", {"-: (no reasons)"}},
        {"B0SBX00018", "", {"-: NOT_ELIGIBLE"}},
        {"B0SBX00018", "refurbished_refurbished", {"refurbished_refurbished: NOT_ELIGIBLE"}},
        {"B0NOTHERE1", "new_new", {"new_new: ASIN_NOT_FOUND"}},
    };
    for (const Case& c : cases) {
        HttpReply r = ask(c.asin, c.conditionType);
        ASSERT_EQ(r.status, 200) << c.asin << r.body.toStdString();
        EXPECT_EQ(r.json().keys(), QStringList{"restrictions"});
        EXPECT_EQ(outline(r), c.restrictions) << c.asin << " " << c.conditionType;
        for (const QJsonValue& restriction : r.json()["restrictions"].toArray()) {
            EXPECT_EQ(restriction["marketplaceId"].toString(), "ATVPDKIKX0DER");
        }
    }
}

TEST_F(RestrictionsService, ReasonsCarryTheMessageAndTheApprovalLink) {
    const QJsonObject restriction = ask("B0SBX00002", "new_new").json()["restrictions"].toArray().first().toObject();
    const QJsonObject reason = restriction["reasons"].toArray().first().toObject();
    EXPECT_EQ(reason["message"].toString(),
              "You need approval from the brand owner to list Toyful products in new condition.");
    const QJsonObject link = reason["links"].toArray().first().toObject();
    EXPECT_EQ(link.keys(), (QStringList{"resource", "title", "type", "verb"}));
    EXPECT_EQ(link["verb"].toString(), "GET");
    EXPECT_EQ(link["title"].toString(), "Request Approval via Seller Central.");
    const QString resource = link["resource"].toString();
    EXPECT_EQ(resource, sb.sellerCentralUrl() + "hz/approvalrequest/restrictions/approve?asin=B0SBX00002");

    // The page behind the link needs no token.
    httplib::Client browser("127.0.0.1", sb.port());
    const auto page = browser.Get(QUrl(resource).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Toyful Wooden Stacking Blocks, 40 Pieces"), std::string::npos);

    // A reason without a path forward has no links; another marketplace links to its own seller site.
    const QJsonObject notEligible = ask("B0SBX00007", "used_good").json()["restrictions"][0]["reasons"][0].toObject();
    EXPECT_EQ(notEligible.keys(), (QStringList{"message", "reasonCode"}));
    HttpReply uk = restrictions(
        "asin=B0SBX00002&conditionType=new_new&sellerId=A1SBXSELLER001&marketplaceIds="
        "A1F83G8C2ARO7P,A1805IZSGTT6HS");
    const QJsonArray both = uk.json()["restrictions"].toArray();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0]["marketplaceId"].toString(), "A1F83G8C2ARO7P");
    EXPECT_EQ(both[0]["reasons"][0]["links"][0]["resource"].toString(),
              sb.sellerCentralUrl("A1F83G8C2ARO7P") + "hz/approvalrequest/restrictions/approve?asin=B0SBX00002");
    EXPECT_EQ(both[1]["marketplaceId"].toString(), "A1805IZSGTT6HS");
}

TEST_F(RestrictionsService, RefusedRequests) {
    struct Case {
        std::string query;
        int status;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"sellerId=A1SBXSELLER001&marketplaceIds=ATVPDKIKX0DER", 400, "InvalidInput",
         "Missing required parameter: asin"},
        {"asin=BAD_ASIN&sellerId=A1SBXSELLER001&marketplaceIds=ATVPDKIKX0DER", 400, "InvalidInput",
         "Invalid 'asin' provided."},
        {"asin=B0SBX00001&marketplaceIds=ATVPDKIKX0DER", 400, "InvalidInput", "Missing required parameter: sellerId"},
        {"asin=B0SBX00001&sellerId=A1SBXSELLER001", 400, "InvalidInput", "Missing required parameter: marketplaceIds"},
        {"asin=B0SBX00001&sellerId=A1SBXSELLER001&marketplaceIds=NOPE", 400, "InvalidInput",
         "Invalid marketplace identifier: NOPE"},
        {"asin=B0SBX00001&sellerId=A1SBXSELLER001&marketplaceIds=ATVPDKIKX0DER&conditionType=NewItem", 400,
         "InvalidInput", "Invalid conditionType: NewItem"},
        {"asin=B0SBX00001&sellerId=A2OTHERSELLER9&marketplaceIds=ATVPDKIKX0DER", 403, "Unauthorized",
         "Access to requested resource is denied."},
    };
    for (const Case& c : cases) {
        HttpReply r = restrictions(c.query);
        EXPECT_EQ(r.status, c.status) << c.query;
        EXPECT_EQ(r.firstError()["code"].toString(), c.code) << c.query;
        EXPECT_EQ(r.firstError()["message"].toString(), c.message) << c.query;
    }
}

}  // namespace
