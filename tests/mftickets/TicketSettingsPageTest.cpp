// The ticket settings page and the shelf editor, offscreen over the
// sandbox's ticket service and the real store: the settings table, the
// shelf-list loads and what they keep, adding, editing and deleting shelves.
#include "TicketTestSupport.h"

#include "mftickets/AddEditShelf.h"
#include "mftickets/MFTicketAPI.h"
#include "mftickets/MFSettingScreen.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfCounterUploader.h"
#include "mftickets/ShelfLocationUtils.h"
#include "support/InsideWaits.h"
#include "support/ScriptedModal.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <iterator>
#include <vector>

using namespace tickettest;

namespace {

constexpr long long kPageYes = 1000;
constexpr long long kPageNo = 1001;

QJsonObject serverShelf(const char* code, qint64 current = 0, qint64 balance = 0, bool active = true) {
    return {{"id", QStringLiteral("SRV-") + QLatin1String(code)},
            {"code", QLatin1String(code)},
            {"name", QStringLiteral("NAME ") + QLatin1String(code)},
            {"maxcounter", 500},
            {"currentcounter", current},
            {"startat", 1},
            {"balance", balance},
            {"ord", 1},
            {"active", active ? 1 : 0}};
}

class TicketSettingsPage : public TicketTest {
protected:
    void SetUp() override {
        TicketTest::SetUp();
        clock = &fx.useTestClock();
        // A1 and B2, as the seller's shelves start.
        fx.sandbox.seedTicketShelves();
        page = std::make_unique<MFSettingScreen>();
    }
    void TearDown() override {
        page.reset();
        TicketTest::TearDown();
    }

    template <class T>
    T* find(const char* name) const {
        return page->findChild<T*>(QLatin1String(name));
    }
    QCheckBox* advanced() const { return find<QCheckBox>("chkUseMFTicket"); }
    QLineEdit* width() const { return find<QLineEdit>("txtSequence"); }
    QCheckBox* autoPrint() const { return find<QCheckBox>("chkAutoPrint"); }
    QCheckBox* preview() const { return find<QCheckBox>("chkShowPrintPreview"); }
    QTableWidget* table() const { return find<QTableWidget>("tbShelfLocation"); }

    int locationCalls() const { return fx.sandbox.requestCount(kTicketPath + QLatin1String("Locations/")); }
    QStringList listedCodes() const {
        QStringList codes;
        for (const auto& shelf : page->shelves()) codes << shelf->code();
        return codes;
    }
    QStringList storedCodes() {
        QStringList codes;
        for (ShelfLocation* shelf : ShelfLocationUtils::getShelfLocations()) codes << shelf->code();
        return codes;
    }
    // The test's own waiting (not a wait of the page): the main queue runs.
    static void waitUntil(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    }
    // loadSetting with the advanced mode on, and its load 2 s later.
    void loadAndWait() {
        const int before = locationCalls();
        page->loadSetting(settings());
        clock->advance(std::chrono::milliseconds(1999));
        QCoreApplication::processEvents();
        EXPECT_EQ(locationCalls(), before);
        clock->advance(std::chrono::milliseconds(1));
        waitUntil([&] { return locationCalls() > before && !page->loading(); });
        waitUntil([&] { return page->hasLoadedShelfList() || !alerts.shown().empty(); });
    }
    // The editor run by `step`, for the row selected (edit) or a new shelf (add).
    void withEditor(const std::function<void(QDialog&)>& step) { modal.then(step); }
    static void fill(QDialog& dialog, const char* field, const QString& text) {
        dialog.findChild<QLineEdit*>(QLatin1String(field))->setText(text);
    }
    static void pressSave(QDialog& dialog) { dialog.findChild<QPushButton*>(QStringLiteral("cmdSave"))->click(); }
    // Q7 on the server at 12 (balance 3), numbered here to 15 (balance 6)
    // and not sent yet.
    void addUnsentQ7() {
        fx.sandbox.addServerShelf(serverShelf("Q7", 12, 3));
        ShelfLocation* local = addShelf(QStringLiteral("Q7"), 1, 15, 6);
        local->setId(QStringLiteral("SRV-Q7"));
        local->setCountingchanged(true);
    }
    // Q7 kept the counter it reached, its balance and its mark, in the store
    // and in the page's list.
    ShelfLocation* expectQ7Kept() {
        ShelfLocation* q7 = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("Q7"));
        EXPECT_NE(q7, nullptr);
        if (!q7) return nullptr;
        EXPECT_EQ(q7->currentcounter(), 15);
        EXPECT_EQ(q7->balance(), 6);
        EXPECT_TRUE(q7->countingchanged());
        EXPECT_EQ(page->shelves().back()->currentcounter(), 15);
        return q7;
    }
    QList<QJsonObject> updateLocationBodies() const {
        QList<QJsonObject> bodies;
        for (const SandboxRequest& r : fx.sandbox.requests(kTicketPath + QLatin1String("UpdateLocations/"))) {
            bodies << QJsonDocument::fromJson(r.body).object().value("locations").toArray().at(0).toObject();
        }
        return bodies;
    }

    TestClock* clock = nullptr;
    ScriptedModal modal;
    std::unique_ptr<MFSettingScreen> page;
};

TEST_F(TicketSettingsPage, TheSettingsAreShownAndWrittenAsTheirTableSays) {
    struct Case {
        const char* use;
        const char* width;  // nullptr: missing
        const char* autoPrint;
        const char* preview;
        bool advancedTicked;
        const char* shown;
        bool autoTicked, previewTicked;
    } cases[] = {
        {"1", "5", "1", "1", true, "5", true, true},
        {"1", "0", "YES", "true", true, "3", false, false},
        {"1", "-2", "1", "0", true, "3", true, false},
        {"1", "abc", "0", "1", true, "3", false, true},
        {"1", "3abc", "1", "1", true, "3", true, true},
        {"1", nullptr, "1", "1", true, "3", true, true},
        {"true", "4", "1", "1", false, "4", false, false},  // only "1" is on
        {"0", "6", "1", "1", false, "6", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.use) + "/" + (c.width ? c.width : "(none)"));
        store({{"MF_UseMFTicket", c.use}, {"MF_AutoPrint", c.autoPrint}, {"MF_PrintPreview", c.preview}});
        if (c.width) {
            store({{"MF_SequenceLenght", c.width}});
        } else {
            settings().remove(QStringLiteral("MF_SequenceLenght"));
        }
        page->loadSetting(settings());
        EXPECT_EQ(advanced()->isChecked(), c.advancedTicked);
        EXPECT_EQ(width()->text(), c.shown);
        EXPECT_EQ(autoPrint()->isChecked(), c.autoTicked);
        EXPECT_EQ(preview()->isChecked(), c.previewTicked);
        EXPECT_EQ(width()->isEnabled(), c.advancedTicked);
        EXPECT_EQ(find<QPushButton>("cmAdd")->isEnabled(), c.advancedTicked);
    }

    // Writing: " 4 " is 4, an empty width 3, and with the mode off both print flags 0.
    store({{"MF_UseMFTicket", "1"}, {"MF_AutoPrint", "1"}, {"MF_PrintPreview", "1"}});
    page->loadSetting(settings());
    width()->setText(QStringLiteral(" 4 "));
    EXPECT_TRUE(page->saveSetting(settings()));
    EXPECT_EQ(setting("MF_UseMFTicket"), "1");
    EXPECT_EQ(setting("MF_SequenceLenght"), "4");
    EXPECT_EQ(setting("MF_AutoPrint"), "1");
    EXPECT_EQ(setting("MF_PrintPreview"), "1");
    width()->setText(QString());
    advanced()->setChecked(false);
    EXPECT_TRUE(page->isValid());  // the mode off: whatever the width
    page->saveSetting(settings());
    EXPECT_EQ(setting("MF_UseMFTicket"), "0");
    EXPECT_EQ(setting("MF_SequenceLenght"), "3");
    EXPECT_EQ(setting("MF_AutoPrint"), "0");
    EXPECT_EQ(setting("MF_PrintPreview"), "0");
    EXPECT_TRUE(alerts.shown().empty());

    // With the mode on an empty or zero width is refused, and a width is
    // read whole and within its bound ("3abc" is not 3).
    advanced()->setChecked(true);
    const std::pair<const char*, const char*> refused[] = {
        {"", "Please enter MF Ticket Sequence Lenght"},
        {"  ", "Please enter MF Ticket Sequence Lenght"},
        {"0", "Please enter MF Ticket Sequence Lenght"},
        {"-1", "The quantity cannot be below 0"},
        {"x", "The quantity must be a whole number"},
        {"3abc", "The quantity must be a whole number"},
        {"65", "The quantity cannot be more than 64"},
        {"99999999999999999999", "The quantity cannot be more than 64"},
    };
    for (const auto& [text, message] : refused) {
        width()->setText(QLatin1String(text));
        EXPECT_FALSE(page->isValid()) << text;
        EXPECT_EQ(alerts.last().message, QLatin1String(message)) << text;
        EXPECT_EQ(alerts.last().windowTitle, "MF Ticket");
    }
    width()->setText(QStringLiteral(" 2 "));
    EXPECT_TRUE(page->isValid());
    width()->setText(QStringLiteral("3abc"));
    page->saveSetting(settings());
    EXPECT_EQ(setting("MF_SequenceLenght"), "3");  // never 3 read out of "3abc"
}

TEST_F(TicketSettingsPage, TheDelayedLoadReplacesTheLocalShelvesWithTheServersEvenWithNone) {
    fx.sandbox.addServerShelf(serverShelf("B7", 3, 2));
    fx.sandbox.addServerShelf(serverShelf("C1", 0, 0, false));
    addShelf(QStringLiteral("OLD"), 1, 40, 5);
    save();
    store({{"MF_UseMFTicket", "1"}});
    loadAndWait();
    // The sandbox seeds A1 and B2; the reply's order is kept.
    EXPECT_EQ(listedCodes(), (QStringList{"A1", "B2", "B7", "C1"}));
    EXPECT_EQ(storedCodes(), (QStringList{"A1", "B2", "B7", "C1"}));
    EXPECT_TRUE(page->hasLoadedShelfList());
    ASSERT_EQ(table()->rowCount(), 4);
    EXPECT_EQ(table()->item(2, 1)->text(), "B7");
    EXPECT_EQ(table()->item(2, 5)->text(), "3");
    EXPECT_EQ(table()->item(2, 6)->text(), "2");
    // An inactive shelf is red in every column but the active box.
    EXPECT_EQ(table()->item(3, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(table()->item(3, 1)->foreground().color(), QColor(Qt::red));
    EXPECT_NE(table()->item(2, 1)->foreground().color(), QColor(Qt::red));
    EXPECT_FALSE(find<QLabel>("txtLoadingStatus")->isVisibleTo(page.get()));
    EXPECT_TRUE(table()->isEnabled());

    // The server's list emptied: no shelf remains locally.
    for (const QJsonObject& shelf : fx.sandbox.serverShelves()) {
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        ShelfLocation gone;
        gone.setId(shelf.value("id").toString());
        ASSERT_TRUE(api.DeleteLocation(gone).status.isEmpty());
    }
    loadAndWait();
    EXPECT_TRUE(listedCodes().isEmpty());
    EXPECT_TRUE(storedCodes().isEmpty());
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(TicketSettingsPage, AnUnsentCounterSurvivesAReloadAndAFailedLoadChangesNothing) {
    // Numbering moved Q7 to 15 here; the counter loop has not sent it yet.
    addUnsentQ7();
    // A shelf whose counters were sent takes the server's balance; its
    // counter never moves back, and goes to the server again.
    ShelfLocation* sent = addShelf(QStringLiteral("B2"), 1, 30, 9);
    sent->setId(fx.sandbox.serverShelves().value(1).value("id").toString());
    save();
    store({{"MF_UseMFTicket", "1"}});
    loadAndWait();
    ASSERT_NE(expectQ7Kept(), nullptr);
    ShelfLocation* b2 = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("B2"));
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->currentcounter(), 30);
    EXPECT_TRUE(b2->countingchanged());

    // A failed load: its text in the information style, nothing changes.
    fx.sandbox.failNext(1, 503, kTicketPath + QLatin1String("Locations/"));
    loadAndWait();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_FALSE(alerts.last().message.isEmpty());
    EXPECT_EQ(alerts.last().windowTitle, "Shelf Location");
    EXPECT_FALSE(alerts.last().warning);
    EXPECT_FALSE(page->hasLoadedShelfList());
    EXPECT_EQ(listedCodes(), (QStringList{"A1", "B2", "Q7"}));
    EXPECT_EQ(storedCodes(), (QStringList{"A1", "B2", "Q7"}));
}

// A shelf list answered 200 but not in the list's shape (no list, null, an
// object, a text) is a failed load: shown once, and the stored shelves with
// their unsent counters stay as they were.
TEST_F(TicketSettingsPage, AShelfListNotInItsShapeIsAFailedLoadThatKeepsTheStoredShelves) {
    addUnsentQ7();
    save();
    store({{"MF_UseMFTicket", "1"}});
    const QStringList stored = storedCodes();
    ASSERT_TRUE(stored.contains("Q7"));
    for (const QByteArray body : {QByteArray("{}"), QByteArray(R"({"locations":null})"),
                                  QByteArray(R"({"locations":{"id":"S1"}})"), QByteArray(R"({"locations":"A1"})")}) {
        SCOPED_TRACE(body.toStdString());
        const size_t before = alerts.count();
        fx.sandbox.answerNext(1, 200, body, kTicketPath + QLatin1String("Locations/"));
        loadAndWait();
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, MFTicketAPI::unreadableReplyText());
        EXPECT_EQ(alerts.last().windowTitle, "Shelf Location");
        EXPECT_FALSE(page->hasLoadedShelfList());
        EXPECT_EQ(storedCodes(), stored);
        // Q7's unsent counter, balance and mark stay in the store.
        ShelfLocation* q7 = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("Q7"));
        ASSERT_NE(q7, nullptr);
        EXPECT_EQ(q7->currentcounter(), 15);
        EXPECT_EQ(q7->balance(), 6);
        EXPECT_TRUE(q7->countingchanged());
    }
}

TEST_F(TicketSettingsPage, CountersSentWhileTheListLoadsAreNotRolledBack) {
    store({{"MF_UseMFTicket", "1"}, {"MF_SequenceLenght", "3"}});
    // Numbering moved Q7 to 15 here; the counter loop has not sent it yet.
    addUnsentQ7();
    save();
    // The list is on its way while the counter loop sends Q7's counters and
    // clears its mark; the server's list was made before they came in (the
    // counters are taken without reaching the sandbox's shelves).
    fx.sandbox.delayNext(1, 3000, kTicketPath + QLatin1String("Locations/"));
    fx.sandbox.answerNext(1, 200, R"({"status":""})", kTicketPath + QLatin1String("UpdateCounting/"));
    std::atomic<bool> exiting{false};
    ShelfCounterUploader counters(context(), [&exiting] { return exiting.load(); });
    counters.scheduleNextSendingCounting();
    // Its cycle comes due on the clock once the page waits for the list.
    QTimer::singleShot(0, page.get(), [this] { clock->advance(ShelfCounterUploader::kInterval); });
    page->loadShelfList();
    ASSERT_EQ(counters.completedCycles(), 1);
    ASSERT_EQ(fx.sandbox.requestCount(kTicketPath + QLatin1String("UpdateCounting/")), 1);
    ASSERT_TRUE(page->hasLoadedShelfList());
    // Q7 keeps the counter it reached, its balance and its mark (sent again
    // next cycle): its next number is not one issued before.
    ShelfLocation* q7 = expectQ7Kept();
    ASSERT_NE(q7, nullptr);
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(q7, QStringLiteral("Q7")).value_or(QString()),
              "Q7016");
    exiting = true;
}

TEST_F(TicketSettingsPage, TickingTheModeLoadsAtOnceAndOnlyOnceUntilTheNextLoadSetting) {
    store({{"MF_UseMFTicket", "0"}, {"MF_SequenceLenght", "0"}});
    page->loadSetting(settings());
    clock->advance(std::chrono::seconds(5));
    QCoreApplication::processEvents();
    EXPECT_EQ(locationCalls(), 0);
    advanced()->click();
    EXPECT_EQ(locationCalls(), 1);
    EXPECT_EQ(width()->text(), "3");
    EXPECT_EQ(listedCodes(), (QStringList{"A1", "B2"}));
    advanced()->click();
    advanced()->click();
    EXPECT_EQ(locationCalls(), 1);
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(TicketSettingsPage, DeletingAsksWithTheCodeAndKeepsTheShelfWhenAnsweredNoOrRefused) {
    store({{"MF_UseMFTicket", "1"}});
    loadAndWait();
    ASSERT_EQ(listedCodes(), (QStringList{"A1", "B2"}));
    table()->selectRow(1);

    alerts.answer(kPageNo);
    find<QPushButton>("cmdDelete")->click();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Are you sure want to delete the shelf location 'B2'?");
    EXPECT_TRUE(alerts.last().warning);
    EXPECT_EQ(fx.sandbox.requestCount(kTicketPath + QLatin1String("DeleteRows/")), 0);

    alerts.answer(kPageYes);
    fx.sandbox.injectFault({SandboxFault::Kind::ScriptedReply, 1, kTicketPath + QLatin1String("DeleteRows/"), 200, 0,
                            QByteArray(R"({"status":"The shelf still holds tickets"})")});
    find<QPushButton>("cmdDelete")->click();
    EXPECT_EQ(alerts.last().message, "The shelf still holds tickets");
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_EQ(listedCodes(), (QStringList{"A1", "B2"}));
    EXPECT_EQ(storedCodes(), (QStringList{"A1", "B2"}));

    alerts.answer(kPageYes);
    find<QPushButton>("cmdDelete")->click();
    EXPECT_EQ(listedCodes(), QStringList{"A1"});
    EXPECT_EQ(storedCodes(), QStringList{"A1"});
    EXPECT_EQ(fx.sandbox.serverShelves().size(), 1);
}

// A shelf that still holds tickets, on the server or on their way there
// in the outbox, is not deleted: the seller is told how many it holds, and
// once they are moved the deletion goes through.
TEST_F(TicketSettingsPage, DeletingAShelfThatHoldsTicketsSaysHowManyAndIsRefusedUntilTheyAreMoved) {
    store({{"MF_UseMFTicket", "1"}});
    for (const char* number : {"B2001", "B2002"}) {
        fx.sandbox.addServerTicket({{"id", QStringLiteral("TID-") + QLatin1String(number)},
                                    {"ticket_number", QLatin1String(number)},
                                    {"sku", "SKU-B"},
                                    {"locationid", "B2"},
                                    {"generated_date", "2026-01-02T10:00:00Z"}});
    }
    addOutbox(QStringLiteral("B2002"), QStringLiteral("SKU-B"), QStringLiteral("B2"));  // sent, its answer not read yet
    addOutbox(QStringLiteral("B2003"), QStringLiteral("SKU-C"), QStringLiteral("B2"));  // not sent yet
    addOutbox(QStringLiteral("A1001"), QStringLiteral("SKU-A"), QStringLiteral("A1"));
    save();
    loadAndWait();
    ASSERT_EQ(listedCodes(), (QStringList{"A1", "B2"}));
    table()->selectRow(1);
    alerts.answer(kPageYes);
    find<QPushButton>("cmdDelete")->click();
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().message,
              "The shelf location 'B2' still holds 3 tickets. Move them to another shelf location before deleting it.");
    EXPECT_EQ(alerts.last().windowTitle, "Delete Shelf Location");
    EXPECT_TRUE(alerts.last().warning);
    EXPECT_EQ(fx.sandbox.requestCount(kTicketPath + QLatin1String("DeleteRows/")), 0);
    EXPECT_EQ(listedCodes(), (QStringList{"A1", "B2"}));
    EXPECT_EQ(storedCodes(), (QStringList{"A1", "B2"}));
    EXPECT_EQ(fx.sandbox.serverShelves().size(), 2);

    // A list that cannot be read refuses the deletion too.
    fx.sandbox.answerNext(1, 503, R"({"errors":[{"code":"Busy","message":"Ticket server busy"}]})",
                          kTicketPath + QLatin1String("searchTickets/"));
    alerts.answer(kPageYes);
    find<QPushButton>("cmdDelete")->click();
    EXPECT_TRUE(alerts.last().message.startsWith("The tickets of the shelf location 'B2' could not be counted"))
        << alerts.last().message.toStdString();
    EXPECT_EQ(fx.sandbox.requestCount(kTicketPath + QLatin1String("DeleteRows/")), 0);

    // Moved to A1 (the outbox's own ticket uploaded there), B2 goes.
    {
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        ASSERT_TRUE(api.moveTickets({MoveTicketModel(QStringLiteral("TID-B2001"), QStringLiteral("A1")),
                                     MoveTicketModel(QStringLiteral("TID-B2002"), QStringLiteral("A1"))})
                        .status.isEmpty());
    }
    for (Tickets* t : context()->fetchObjects<Tickets>(Tickets::fetchRequest())) {
        if (t->locationid() == QLatin1String("B2")) t->setLocationid(QStringLiteral("A1"));
    }
    save();
    alerts.answer(kPageYes);
    find<QPushButton>("cmdDelete")->click();
    EXPECT_EQ(fx.sandbox.requestCount(kTicketPath + QLatin1String("DeleteRows/")), 1);
    EXPECT_EQ(listedCodes(), QStringList{"A1"});
    EXPECT_EQ(storedCodes(), QStringList{"A1"});
}

// ---------------------------------------------------------------- the shelf editor

TEST_F(TicketSettingsPage, TheEditorChecksItsFieldsInOrderWithTheFocusOnTheFirstThatFails) {
    store({{"MF_UseMFTicket", "1"}, {"MF_SequenceLenght", "3"}});
    loadAndWait();
    std::vector<std::pair<QString, QString>> seen;  // message, focused field
    withEditor([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Add Shelf Location");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("txtStorageLimit")->text(), "999999");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("txtStartAt")->text(), "1");
        const auto attempt = [&] {
            pressSave(dialog);
            seen.emplace_back(alerts.last().message, dialog.focusWidget() ? dialog.focusWidget()->objectName() : "");
        };
        attempt();
        // Typing a1 gives A1; more than 15 characters are refused.
        QTest::keyClicks(dialog.findChild<QLineEdit*>("txtCode"), QStringLiteral("a1"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>("txtCode")->text(), "A1");
        QTest::keyClicks(dialog.findChild<QLineEdit*>("txtCode"), QStringLiteral("bcdefghijklmnopqrst"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>("txtCode")->text().size(), 15);
        fill(dialog, "txtCode", QStringLiteral("A9"));
        attempt();
        fill(dialog, "txtName", QStringLiteral("AISLE NINE"));
        fill(dialog, "txtStorageLimit", QStringLiteral("0"));
        attempt();
        fill(dialog, "txtStorageLimit", QStringLiteral("50"));
        fill(dialog, "txtStartAt", QStringLiteral("0"));
        attempt();
        fill(dialog, "txtStartAt", QStringLiteral("7"));
        fill(dialog, "txtCurrentShelfCount", QStringLiteral("5"));
        pressSave(dialog);
    });
    find<QPushButton>("cmAdd")->click();
    EXPECT_EQ(seen, (std::vector<std::pair<QString, QString>>{
                        {"Please enter Shelf Location code", "txtCode"},
                        {"Please enter Shelf Location Name", "txtName"},
                        {"Please enter Storage Limit", "txtStorageLimit"},
                        {"Please enter Start at", "txtStartAt"}}));
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    ASSERT_EQ(listedCodes(), (QStringList{"A1", "B2", "A9"}));
    ShelfLocation* added = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("A9"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->balance(), 5);
    EXPECT_EQ(added->currentcounter(), 0);
    EXPECT_EQ(added->ord(), 3);
    EXPECT_TRUE(added->countingchanged());
    EXPECT_FALSE(added->id().isEmpty());
    // Its first number uses its start.
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(added, QStringLiteral("A9")).value_or(QString()),
              "A9007");
}

// The storage limit, the start and the shelf count are counts: a text that
// is none is refused with the count reader's reason (never read as its
// leading digits), the field takes the focus, and nothing is sent.
TEST_F(TicketSettingsPage, TheEditorsCountFieldsAreReadByTheCountReader) {
    store({{"MF_UseMFTicket", "1"}, {"MF_SequenceLenght", "3"}});
    loadAndWait();
    struct Case {
        const char* field;
        const char* typed;
        const char* reason;
    };
    const Case cases[] = {
        {"txtStorageLimit", "12abc", "The quantity must be a whole number"},
        {"txtStorageLimit", "-3", "The quantity cannot be below 0"},
        {"txtStorageLimit", "99999999999999999999", "The quantity cannot be more than 2147483647"},
        {"txtStartAt", "7x", "The quantity must be a whole number"},
        {"txtStartAt", "2147483648", "The quantity cannot be more than 2147483647"},
        {"txtCurrentShelfCount", "-5", "The quantity cannot be below 0"},
        {"txtCurrentShelfCount", "3 units", "The quantity must be a whole number"},
        {"txtCurrentShelfCount", "1234567890123456789", "The quantity cannot be more than 2147483647"},
    };
    std::vector<std::pair<QString, QString>> seen, expected;  // message, focused field
    withEditor([&](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>("txtCode"), QStringLiteral("c5"));
        QTest::keyClicks(dialog.findChild<QLineEdit*>("txtName"), QStringLiteral("cellar"));
        for (const Case& c : cases) {
            fill(dialog, "txtStorageLimit", QStringLiteral("50"));
            fill(dialog, "txtStartAt", QStringLiteral("1"));
            fill(dialog, "txtCurrentShelfCount", QStringLiteral("0"));
            auto* field = dialog.findChild<QLineEdit*>(QLatin1String(c.field));
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QLatin1String(c.typed));
            QTest::keyClick(field, Qt::Key_Return);
            seen.emplace_back(alerts.last().message, dialog.focusWidget() ? dialog.focusWidget()->objectName() : "");
            expected.emplace_back(QLatin1String(c.reason), QLatin1String(c.field));
        }
        dialog.findChild<QPushButton*>("cmdCancel")->click();
    });
    find<QPushButton>("cmAdd")->click();
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(alerts.count(), std::size(cases));
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_TRUE(updateLocationBodies().isEmpty());
    EXPECT_EQ(listedCodes(), (QStringList{"A1", "B2"}));
}

// The shelf count moves while the editor is open (a scan draws a ticket on
// the shelf): a save that leaves the field alone sends and stores the count
// the store holds then, never the one shown when the list loaded.
TEST_F(TicketSettingsPage, AnEditSendsTheStoredShelfCountUnlessTheSellerChangedIt) {
    fx.sandbox.addServerShelf(serverShelf("D4", 12, 1));
    store({{"MF_UseMFTicket", "1"}, {"MF_SequenceLenght", "3"}});
    loadAndWait();
    const int row = int(listedCodes().size()) - 1;
    ASSERT_EQ(listedCodes().at(row), "D4");
    table()->selectRow(row);
    withEditor([&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>("txtCurrentShelfCount")->text(), "1");
        // Two tickets drawn on D4 while the editor is open.
        for (const char* expected : {"D4013", "D4014"}) {
            ShelfLocation* stored = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("D4"));
            EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(stored, QStringLiteral("D4")).value_or(QString()),
                      expected);
        }
        auto* limit = dialog.findChild<QLineEdit*>("txtStorageLimit");
        limit->setFocus();
        limit->selectAll();
        QTest::keyClicks(limit, QStringLiteral("800"));
        QTest::keyClick(limit, Qt::Key_Return);
    });
    find<QPushButton>("cmdEdit")->click();
    QList<QJsonObject> sent = updateLocationBodies();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("balance").toInt(), 3);
    EXPECT_EQ(sent[0].value("maxcounter").toInt(), 800);
    EXPECT_EQ(ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("D4"))->balance(), 3);
    EXPECT_EQ(page->shelves()[size_t(row)]->balance(), 3);

    // The seller's own count is sent as typed.
    table()->selectRow(row);
    withEditor([&](QDialog& dialog) {
        ShelfLocation* stored = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("D4"));
        PrintTicketUtils::generateNewTicketNumber_locationId(stored, QStringLiteral("D4"));
        auto* count = dialog.findChild<QLineEdit*>("txtCurrentShelfCount");
        count->setFocus();
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("9"));
        QTest::keyClick(count, Qt::Key_Return);
    });
    find<QPushButton>("cmdEdit")->click();
    sent = updateLocationBodies();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].value("balance").toInt(), 9);
    EXPECT_EQ(ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("D4"))->balance(), 9);
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(TicketSettingsPage, ARefusedAddDrawsANewIdEachTimeAndARefusedEditKeepsItsOwn) {
    store({{"MF_UseMFTicket", "1"}});
    loadAndWait();
    const QString refusal = QStringLiteral(R"({"status":"Shelf code already used"})");
    fx.sandbox.injectFault({SandboxFault::Kind::ScriptedReply, 2, kTicketPath + QLatin1String("UpdateLocations/"),
                            200, 0, refusal.toUtf8()});
    withEditor([&](QDialog& dialog) {
        fill(dialog, "txtCode", QStringLiteral("A1"));
        fill(dialog, "txtName", QStringLiteral("AGAIN"));
        pressSave(dialog);
        pressSave(dialog);
        EXPECT_EQ(alerts.last().message, "Shelf code already used");
        EXPECT_EQ(alerts.last().windowTitle, "Error");
        dialog.findChild<QPushButton*>("cmdCancel")->click();
    });
    find<QPushButton>("cmAdd")->click();
    QList<QJsonObject> sent = updateLocationBodies();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_FALSE(sent[0].value("id").toString().isEmpty());
    EXPECT_NE(sent[0].value("id"), sent[1].value("id"));
    EXPECT_EQ(listedCodes(), (QStringList{"A1", "B2"}));
    EXPECT_EQ(storedCodes(), (QStringList{"A1", "B2"}));

    // An edit refused once keeps its id; the second Save updates the same shelf.
    fx.sandbox.clearRequests();
    fx.sandbox.injectFault({SandboxFault::Kind::ScriptedReply, 1, kTicketPath + QLatin1String("UpdateLocations/"),
                            200, 0, refusal.toUtf8()});
    table()->selectRow(1);
    const QString id = page->shelves()[1]->id();
    withEditor([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Edit Shelf Location");
        fill(dialog, "txtName", QStringLiteral("BACK ROOM"));
        pressSave(dialog);
        pressSave(dialog);
    });
    find<QPushButton>("cmdEdit")->click();
    sent = updateLocationBodies();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("id").toString(), id);
    EXPECT_EQ(sent[1].value("id").toString(), id);
    EXPECT_EQ(page->shelves()[1]->name(), "BACK ROOM");
    EXPECT_EQ(fx.sandbox.serverShelves().value(1).value("name").toString(), "BACK ROOM");
    EXPECT_EQ(fx.sandbox.serverShelves().size(), 2);
}

TEST_F(TicketSettingsPage, AnEditAfterAScanSendsAndStoresTheCounterTheScanReached) {
    fx.sandbox.addServerShelf(serverShelf("D4", 12, 1));
    store({{"MF_UseMFTicket", "1"}, {"MF_SequenceLenght", "3"}});
    loadAndWait();
    ASSERT_EQ(listedCodes().last(), "D4");
    // A scan draws D4's next number meanwhile.
    ShelfLocation* stored = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("D4"));
    ASSERT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(stored, QStringLiteral("D4")).value_or(QString()),
              "D4013");
    const int row = int(listedCodes().size()) - 1;
    table()->selectRow(row);
    withEditor([&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>("txtCurrentTicket")->text(), "12");  // as loaded
        fill(dialog, "txtCurrentTicket", QStringLiteral("2"));                        // display only
        fill(dialog, "txtStorageLimit", QStringLiteral("900"));
        pressSave(dialog);
    });
    find<QPushButton>("cmdEdit")->click();
    const QList<QJsonObject> sent = updateLocationBodies();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("currentcounter").toInt(), 13);
    EXPECT_EQ(sent[0].value("maxcounter").toInt(), 900);
    stored = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("D4"));
    EXPECT_EQ(stored->currentcounter(), 13);
    EXPECT_EQ(stored->maxcounter(), 900);
    EXPECT_TRUE(stored->countingchanged());
    // The list shows the edit; its counter stays as loaded.
    EXPECT_EQ(page->shelves()[size_t(row)]->maxcounter(), 900);
    EXPECT_EQ(page->shelves()[size_t(row)]->currentcounter(), 12);
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(stored, QStringLiteral("D4")).value_or(QString()),
              "D4014");
}

TEST_F(TicketSettingsPage, AReloadDueWhileTheEditorOrTheQuestionIsOpenComesAfterThemAndTheActionFindsItsShelf) {
    store({{"MF_UseMFTicket", "1"}, {"MF_SequenceLenght", "3"}});
    loadAndWait();
    ASSERT_EQ(listedCodes(), (QStringList{"A1", "B2"}));

    // Preferences opened again: the next load comes due while the editor is open.
    page->loadSetting(settings());
    table()->selectRow(1);
    int before = locationCalls();
    bool loadedInside = true;
    withEditor([&](QDialog& dialog) {
        clock->advance(std::chrono::seconds(2));
        InsideWaits::letEventsRun(50);
        loadedInside = locationCalls() > before;
        fill(dialog, "txtStorageLimit", QStringLiteral("700"));
        pressSave(dialog);
    });
    find<QPushButton>("cmdEdit")->click();
    EXPECT_FALSE(loadedInside);
    // Once the editor has closed, the list is loaded (with the edit the server took).
    waitUntil([&] { return locationCalls() > before && !page->loading(); });
    ASSERT_EQ(listedCodes(), (QStringList{"A1", "B2"}));
    EXPECT_EQ(page->shelves()[1]->maxcounter(), 700);

    // The same with the question of a deletion.
    page->loadSetting(settings());
    table()->selectRow(1);
    before = locationCalls();
    InsideWaits inside;
    inside.at(InsideWaits::Kind::Dialog, 1, [&] {
        clock->advance(std::chrono::seconds(2));
        InsideWaits::letEventsRun(50);
        loadedInside = locationCalls() > before;
    });
    alerts.answer(1000);
    find<QPushButton>("cmdDelete")->click();
    EXPECT_FALSE(loadedInside);
    EXPECT_EQ(listedCodes(), QStringList{"A1"});
    EXPECT_EQ(storedCodes(), QStringList{"A1"});
    waitUntil([&] { return locationCalls() > before && !page->loading(); });
    EXPECT_EQ(listedCodes(), QStringList{"A1"});
}

}  // namespace
