#pragma once
// What the inbound-plan tests share: the in-process sandbox with a connected
// account for the selected marketplace (the poller makes its own clients),
// the test clock, and ready-made requests and plans.
#include "inbound/FulfillmentInbound2024.h"
#include "inbound/OperationStatus.h"
#include "platform/Log.h"
#include "spapi/SPAPITestSupport.h"
#include "support/QtPrinters.h"
#include "support/ScriptedModal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace inboundtest {

using spapitest::usageCodes;
using spapitest::usageRows;

inline const QString kApi = QStringLiteral("/inbound/fba/2024-03-20");

// The seller's FBA listings of the fixture whose prep details are set.
inline const QString kBook = QStringLiteral("SBX-BIRDS-01");     // NONE, ITEM_NO_PREP
inline const QString kTv = QStringLiteral("SBX-TV-32-FBA");      // FRAGILE, owners SELLER_ONLY
inline const QString kSpeaker = QStringLiteral("SBX-SPEAKER-BLK");  // FC_PROVIDED

inline AddressInput shipFrom() {
    AddressInput a;
    a.name = QStringLiteral("Pat Seller");
    a.addressLine1 = QStringLiteral("1 Main St");
    a.city = QStringLiteral("Springfield");
    a.stateOrProvinceCode = QStringLiteral("IL");
    a.postalCode = QStringLiteral("62701");
    a.countryCode = QStringLiteral("US");
    a.phoneNumber = QStringLiteral("5550100");
    return a;
}

inline ItemInput itemInput(const QString& sku, int quantity, const QString& labelOwner = QStringLiteral("SELLER"),
                           const QString& prepOwner = QStringLiteral("SELLER")) {
    ItemInput i;
    i.msku = sku;
    i.quantity = quantity;
    i.labelOwner = labelOwner;
    i.prepOwner = prepOwner;
    return i;
}

inline CreateInboundPlanRequest planRequest(const QList<ItemInput>& items, const QString& name = QStringLiteral("Spring restock")) {
    CreateInboundPlanRequest r;
    r.destinationMarketplaces = QStringList{kUS};
    r.name = name;
    r.items = items;
    r.sourceAddress = shipFrom();
    return r;
}

class InboundTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &fx.useTestClock();
        // Noon: the days of the test never change under it.
        clock->setNow(QDateTime(QDate(2026, 3, 5), QTime(12, 0), QTimeZone::utc()));
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
        ASSERT_TRUE(SPAPIUpgrade::Save(spapitest::connectedCredential(sb)));
        Log::startCapture();
    }

    static FulfillmentInbound2024 client() { return FulfillmentInbound2024::InitUsingDefaultAccount(); }

    // Polls an operation until it leaves IN_PROGRESS (at most 20 polls); its last status.
    QString settle(const QString& operationId) {
        FulfillmentInbound2024 api = client();
        for (int i = 0; i < 20; ++i) {
            const InboundOperationStatus status = api.getInboundOperationStatus(operationId);
            if (status.hasError()) return status.errorText();
            if (status.operationStatus != QStringLiteral("IN_PROGRESS")) return status.operationStatus.value_or(QString());
        }
        return QStringLiteral("still IN_PROGRESS");
    }
    // A plan whose creation has been reported a success.
    QString activePlan(const QList<ItemInput>& items = {itemInput(kBook, 4), itemInput(kTv, 2)}) {
        const CreateInboundPlanResponse created = client().createInboundPlan(planRequest(items));
        EXPECT_EQ(created.errorText(), "");
        EXPECT_EQ(settle(created.operationId.value_or(QString())), "SUCCESS");
        return created.inboundPlanId.value_or(QString());
    }
    // The plan with its packing options generated.
    QString planWithPackingOptions(const QList<ItemInput>& items = {itemInput(kBook, 4), itemInput(kTv, 2)}) {
        const QString plan = activePlan(items);
        const GeneralResponse generated = client().generatePackingOptions(plan);
        EXPECT_EQ(generated.errorText(), "");
        EXPECT_EQ(settle(generated.operationId.value_or(QString())), "SUCCESS");
        return plan;
    }
    std::vector<qint64> sleepsMs() const {
        std::vector<qint64> out;
        for (auto d : clock->sleeps()) out.push_back(d.count());
        return out;
    }

    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
    ScriptedModal modal;
};

}  // namespace inboundtest
