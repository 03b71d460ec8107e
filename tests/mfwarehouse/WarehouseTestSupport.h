#pragma once
// What the warehouse-window tests share: the in-process sandbox with the
// program pointed at it, the US marketplace with a connected account of the
// sandbox's seller (orders and tickets both come from there), a test clock,
// scripted alerts, modals and file dialogs, and shelves stored by hand in
// the real store.
#include "mftickets/TicketNumbersHeld.h"
#include "app/AppState.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "spapi/CredentialData.h"
#include "spapi/SPAPIUpgrade.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"
#include "support/TestMarketplace.h"

#include <QJsonObject>
#include <QStringList>

#include <utility>

#include <gtest/gtest.h>

namespace warehousetest {


// The date column of the ticket tables (warehouseTicketColumns).
constexpr int kDateColumn = 5;
// Ticket times whose month-first display texts sort otherwise than the
// times: two years, and one written in another zone (the ticket server
// answers each in UTC with milliseconds).
inline const std::pair<QString, QString> kTimesAcrossAYear[] = {
    {QStringLiteral("C3001"), QStringLiteral("2026-01-02T10:00:00Z")},
    {QStringLiteral("C3002"), QStringLiteral("2025-02-01T10:00:00Z")},
    {QStringLiteral("C3003"), QStringLiteral("2025-12-30T10:00:00+02:00")},
    {QStringLiteral("C3004"), QStringLiteral("2025-12-30T09:30:00Z")},
};
// The same, earliest first.
inline const QStringList kTimesInOrder{"C3002", "C3003", "C3004", "C3001"};

inline const QString kTicketPath = QStringLiteral("/OrvantaClientAPI/MFTicket/");
inline const QString kOrdersPath = QStringLiteral("/orders/2026-01-01/orders");

class WarehouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppState::shared().resetForTests();
        TicketNumbersHeld::forgetServerNumbers();
        Log::clearCapture();
        clock = &fx.useTestClock();
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), fx.sandbox.sellerId());
        auto account = std::make_shared<CredentialData>();
        account->sellerid = fx.sandbox.sellerId();
        account->marketplaceid = kUS;
        account->refresh_token = fx.sandbox.issueRefreshToken();
        account->access_token = fx.sandbox.issueAccessToken(3600);
        account->totenExpireDateUTC = clock->now().addSecs(3600);
        ASSERT_TRUE(SPAPIUpgrade::Save(account));
        // US marketplace: dates month first.
    }
    void TearDown() override {
        Dispatch::waitForBackground(5000);
        AppState::shared().resetForTests();
    }

    StoreContext* context() { return fx.mainContext(); }
    void save() {
        StoreError error;
        ASSERT_TRUE(context()->save(&error)) << error.description.toStdString();
    }
    ShelfLocation* addShelf(const QString& code, qint64 balance, qint64 current = 0) {
        auto* shelf = context()->insertNewObject<ShelfLocation>();
        shelf->setId(QStringLiteral("SHELF-") + code);
        shelf->setCode(code);
        shelf->setName(QStringLiteral("SHELF ") + code);
        shelf->setStartat(1);
        shelf->setCurrentcounter(current);
        shelf->setBalance(balance);
        shelf->setMaxcounter(1000);
        shelf->setIsactive(true);
        shelf->setCountingchanged(false);
        shelf->setOrd(1);
        return shelf;
    }
    ShelfLocation* storedShelf(const QString& code) {
        for (ShelfLocation* s : context()->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest())) {
            if (s->code() == code) return s;
        }
        return nullptr;
    }
    // A ticket on the sandbox's ticket server, made `hoursAgo` before now.
    // The tickets of kTimesAcrossAYear on the ticket server (SKU "SKU-T", shelf C3).
    void timedServerTickets() {
        for (const auto& [number, time] : kTimesAcrossAYear) {
            fx.sandbox.addServerTicket({{"id", QStringLiteral("TID-") + number},
                                        {"ticket_number", number},
                                        {"sku", QStringLiteral("SKU-T")},
                                        {"locationid", "C3"},
                                        {"generated_date", time}});
        }
    }
    void serverTicket(const QString& number, const QString& sku, const QString& location, int hoursAgo,
                      const QString& orderItem = {}) {
        QJsonObject t{{"id", QStringLiteral("TID-") + number},
                      {"ticket_number", number},
                      {"sku", sku},
                      {"locationid", location},
                      {"asin", "B0SBX00002"},
                      {"productname", QStringLiteral("Title of ") + sku},
                      {"condition", "UsedGood"},
                      {"generated_date", clock->now().addSecs(-3600LL * hoursAgo).toString(Qt::ISODate)}};
        if (!orderItem.isEmpty()) t["orderitemid"] = orderItem;
        fx.sandbox.addServerTicket(t);
    }
    QStringList serverNumbers() const {
        QStringList numbers;
        for (const QJsonObject& t : fx.sandbox.serverTickets()) numbers << t.value("ticket_number").toString();
        return numbers;
    }

    SandboxFixture fx;
    TestClock* clock = nullptr;
    ScriptedAlerts alerts;
    ScriptedModal modals;
    ScriptedFileDialogs files;
};

}  // namespace warehousetest
