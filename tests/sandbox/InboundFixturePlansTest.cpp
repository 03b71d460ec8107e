// The seller's shipped plans of sandbox/data/inboundPlans.json: written as
// the published inbound model defines a plan summary and its items, answered
// to their seller only, and never added twice.
#include "SandboxClient.h"

#include "sandbox/ModelSchema.h"
#include "support/QtPrinters.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const std::string kInboundPlans = "/inbound/fba/2024-03-20/inboundPlans";

QJsonArray fixturePlans() {
    QFile file(Sandbox::dataFolder() + QStringLiteral("inboundPlans.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("plans").toArray();
}

}  // namespace

TEST(InboundFixturePlans, FollowThePublishedModel) {
    const QJsonArray plans = fixturePlans();
    ASSERT_GE(plans.size(), 2);
    for (const QJsonValue& v : plans) {
        QJsonObject summary = v.toObject();
        SCOPED_TRACE(summary.value("inboundPlanId").toString().toStdString());
        const QJsonArray items = summary.take("items").toArray();
        summary.remove("about");
        EXPECT_EQ(ModelSchema::shared().checkDefinition(QStringLiteral("InboundPlanSummary"), summary), QStringList());
        EXPECT_EQ(summary.value("status").toString(), QStringLiteral("SHIPPED"));
        EXPECT_FALSE(items.isEmpty());
        for (const QJsonValue& item : items) {
            EXPECT_EQ(ModelSchema::shared().checkDefinition(QStringLiteral("Item"), item), QStringList());
        }
    }
}

TEST(InboundFixturePlans, AreAnsweredToTheirSellerAsShippedPlansWithTheirItems) {
    Sandbox sb;
    ASSERT_TRUE(sb.start());
    sb.addFixtureInboundPlans();
    sb.addFixtureInboundPlans();  // a second time adds nothing
    const QJsonArray fixture = fixturePlans();
    SandboxClient client(sb);

    const HttpReply shipped = client.get(kInboundPlans + "?status=SHIPPED&sortBy=LAST_UPDATED_TIME&sortOrder=DESC",
                                         SandboxClient::marketplaceHeaders(sb.issueAccessToken()));
    ASSERT_EQ(shipped.status, 200) << shipped.body.toStdString();
    const QJsonArray plans = shipped.json()["inboundPlans"].toArray();
    ASSERT_EQ(plans.size(), fixture.size());
    for (int i = 0; i < plans.size(); ++i) {
        QJsonObject expected = fixture.at(i).toObject();  // written latest first
        expected.remove("about");
        expected.remove("items");
        EXPECT_EQ(plans.at(i).toObject(), expected);
    }
    const QString firstId = plans.at(0).toObject().value("inboundPlanId").toString();
    const HttpReply items = client.get(kInboundPlans + "/" + firstId.toStdString() + "/items",
                                       SandboxClient::marketplaceHeaders(sb.issueAccessToken()));
    ASSERT_EQ(items.status, 200);
    EXPECT_EQ(items.json()["items"].toArray(), fixture.at(0).toObject().value("items").toArray());

    const HttpReply active = client.get(kInboundPlans + "?status=ACTIVE",
                                        SandboxClient::marketplaceHeaders(sb.issueAccessToken()));
    EXPECT_TRUE(active.json()["inboundPlans"].toArray().isEmpty());

    // Another seller has none.
    sb.setSellerId(QStringLiteral("A2OTHERSELLER"));
    const HttpReply other = client.get(kInboundPlans + "?status=SHIPPED",
                                       SandboxClient::marketplaceHeaders(sb.issueAccessToken()));
    ASSERT_EQ(other.status, 200);
    EXPECT_TRUE(other.json()["inboundPlans"].toArray().isEmpty());
}
