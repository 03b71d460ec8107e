/*
 * Builds a GoogleTest fixture on which ticket tests run against a real store context and an
 * in-process server. The add helpers only insert objects into the main context, so a test changes
 * what it needs on the returned pointer and then calls save(). After the code under test has run,
 * outbox() and serverNumbers() read the two ends of an upload: the records still stored here and
 * the tickets the server holds. AppState, the settings, the log capture and the held ticket
 * numbers are process-wide, so a derived fixture must call this SetUp and TearDown from its own.
 */
#pragma once
// What the ticket tests share: the in-process sandbox with the program
// pointed at it, the US marketplace selected for the sandbox's seller (the
// ticket client's credential comes from there), scripted alerts, and stored
// shelves, rows and outbox records made by hand in the real store.
#include "app/AppState.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/TicketNumbersHeld.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace tickettest {

inline const QString kUS = QStringLiteral("ATVPDKIKX0DER");
// Ends in a slash because tests append the operation name directly, as in kTicketPath +
// "SaveTickets".
inline const QString kTicketPath = QStringLiteral("/OrvantaClientAPI/MFTicket/");

class TicketTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppState::shared().resetForTests();
        TicketNumbersHeld::forgetServerNumbers();
        Log::clearCapture();
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), fx.sandbox.sellerId());
    }
    // Background work gets up to 5 s to finish before the shared state is reset under it. A
    // derived fixture stops its own loops before calling this.
    void TearDown() override {
        Dispatch::waitForBackground(5000);
        AppState::shared().resetForTests();
    }

    static Settings& settings() { return Settings::shared(); }
    static void store(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [key, value] : values) settings().setValue(QString::fromLatin1(key), QString::fromUtf8(value));
    }
    static QString setting(const char* key) { return settings().stringValue(QString::fromLatin1(key)); }

    StoreContext* context() { return fx.mainContext(); }
    // A failed assertion leaves only this helper: the test is marked failed, but its body runs on.
    void save() {
        StoreError error;
        ASSERT_TRUE(context()->save(&error)) << error.description.toStdString();
    }

    // The id is derived from the code, so "A1" gives "SHELF-A1", the id tests also give the
    // server's shelf. The shelf starts unmarked for counter upload; a test that wants it sent sets
    // countingchanged itself.
    ShelfLocation* addShelf(const QString& code, qint64 startat, qint64 current = 0, qint64 balance = 0,
                            qint64 maxcounter = 1000) {
        auto* shelf = context()->insertNewObject<ShelfLocation>();
        shelf->setId(QStringLiteral("SHELF-") + code);
        shelf->setCode(code);
        shelf->setName(QStringLiteral("SHELF ") + code);
        shelf->setStartat(startat);
        shelf->setCurrentcounter(current);
        shelf->setBalance(balance);
        shelf->setMaxcounter(maxcounter);
        shelf->setIsactive(true);
        shelf->setCountingchanged(false);
        shelf->setOrd(1);
        return shelf;
    }
    ScanListObject* addRow(const QString& sku, const QString& tickets = {}, const QString& quantity = QStringLiteral("1")) {
        auto* row = context()->insertNewObject<ScanListObject>();
        row->setMSKU(sku);
        row->setProductID(QStringLiteral("B0SBX00001"));
        row->setTitle(QStringLiteral("Title of ") + sku);
        row->setConditionMessage(QStringLiteral("UsedGood"));
        row->setQuantity(quantity);
        // A null string, the default, leaves the field untouched, while an empty but non-null one
        // is stored.
        if (!tickets.isNull()) row->setTicket_number(tickets);
        return row;
    }
    // An outbox record made `secondsAgo` before the clock's now.
    Tickets* addOutbox(const QString& number, const QString& sku, const QString& location, qint64 secondsAgo = 0) {
        auto* ticket = context()->insertNewObject<Tickets>();
        ticket->setId(QStringLiteral("ID-") + number);
        ticket->setTicket_number(number);
        ticket->setSku(sku);
        ticket->setLocationid(location);
        ticket->setAsin(QStringLiteral("B0SBX00001"));
        ticket->setProductname(QStringLiteral("Title of ") + sku);
        ticket->setCondition(QStringLiteral("UsedGood"));
        ticket->setIssynced(false);
        // The age sets the upload order, as the oldest goes first: 30 is sent before 20. Equal
        // ages can tie on a test clock that stands still.
        ticket->setGenerated_date(Clock::instance().now().addSecs(-secondsAgo));
        return ticket;
    }
    // Oldest first, by generated_date.
    QStringList outbox() {
        QStringList numbers;
        for (Tickets* t : context()->fetchObjects<Tickets>(Tickets::fetchRequest().sortedBy(QStringLiteral("generated_date"))))
            numbers << t->ticket_number();
        return numbers;
    }
    QStringList serverNumbers() const {
        QStringList numbers;
        for (const QJsonObject& t : fx.sandbox.serverTickets()) numbers << t.value("ticket_number").toString();
        return numbers;
    }

    SandboxFixture fx;
    ScriptedAlerts alerts;
};

}  // namespace tickettest
