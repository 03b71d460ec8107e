// The ticket label history over the sandbox's ticket service: the dates as
// they are shown (both server forms, a zone or none, US and UK order), the
// question before listing every ticket, and what a search keeps or empties.
#include "TicketTestSupport.h"

#include "mftickets/MFTicketAPI.h"
#include "mftickets/TicketLabelHistory.h"
#include "support/LocalZone.h"
#include "support/ScriptedModal.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstdlib>

using namespace tickettest;

namespace {

// Codes queued in alerts before the click that raises the list-all question: kHistoryYes lets the
// search go out, kHistoryNo stops it before a request is sent.
constexpr long long kHistoryYes = 1000;
constexpr long long kHistoryNo = 1001;

// Builds one ticket as the server holds it. The id is made from the number, A1001 giving T-A1001,
// so two tickets need different numbers to have different ids. Date, condition and ASIN are fixed,
// which is why the ASIN search below finds the three tickets together.
QJsonObject ticket(const char* number, const char* sku, const char* location, const char* title) {
    return {{"id", QStringLiteral("T-") + QLatin1String(number)},
            {"sku", QLatin1String(sku)},
            {"ticket_number", QLatin1String(number)},
            {"generated_date", "2025-05-17T14:03:09+0000"},
            {"productname", QLatin1String(title)},
            {"condition", "UsedGood"},
            {"locationid", QLatin1String(location)},
            {"asin", "B0SBX00001"}};
}

// The window is built with the fixture, before SetUp runs, and windowDidLoad is left to the test,
// so a test can set its time zone first.
class LabelHistory : public TicketTest {
protected:
    // The order of adding matters: the searches that find the three tickets expect A1001, B2001,
    // A1002. "Brass Lamp" and "Desk lamp" differ in case so that a search for LAMP shows whether
    // case counts.
    void SetUp() override {
        TicketTest::SetUp();
        fx.sandbox.addServerTicket(ticket("A1001", "MF-LAMP-1", "A1", "Brass Lamp"));
        fx.sandbox.addServerTicket(ticket("B2001", "MF-TEAPOT", "B2", "Teapot"));
        fx.sandbox.addServerTicket(ticket("A1002", "MF-LAMP-2", "A1", "Desk lamp"));
    }
    // Column 0 holds the SKU, 1 the ticket number and 2 the date. The rows must have an item in
    // the column asked for, because item() gives null for a cell that was not set.
    QStringList shown(int column) const {
        QStringList texts;
        auto* table = window.findChild<QTableWidget*>(QStringLiteral("tbTable"));
        for (int r = 0; r < table->rowCount(); ++r) texts << table->item(r, column)->text();
        return texts;
    }
    // Works through the widgets as a user would. The tests read the table and the requests
    // straight after this returns, so the search has to be finished when click() comes back.
    void search(const char* field, const QString& value) {
        window.findChild<QComboBox*>(QStringLiteral("cboSearchBy"))->setCurrentText(QLatin1String(field));
        window.findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(value);
        window.findChild<QPushButton*>(QStringLiteral("cmdSearch"))->click();
    }
    // With no search sent this gives an empty object, whose values read as empty texts. An
    // expectation then fails normally instead of last() being called on an empty list.
    QJsonObject lastSearchBody() const {
        const QList<SandboxRequest> sent = fx.sandbox.requests(kTicketPath + QLatin1String("searchTickets/"));
        return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.last().body).object();
    }

    // Declared before the window, so it is destroyed after it.
    ScriptedModal modal;
    TicketLabelHistory window;
};

TEST(LabelHistoryDates, BothServerFormsShowInTheMarketplacesOrderWithoutSeconds) {
    // Pins the machine's zone to UTC, so the hour shown equals the hour of a server text without
    // an offset. 16:03 at +02:00 is 14:03 here.
    LocalZone utc("UTC");
    struct Case {
        const char* marketplace;
        const char* server;
        const char* shown;
    } cases[] = {
        {"AMAZON.COM", "2025-05-17T14:03:09.123", "05/17/2025 14:03"},
        {"AMAZON.COM", "2025-05-17T14:03:09", "05/17/2025 14:03"},
        {"AMAZON.CO.UK", "2025-05-17T14:03:09.123", "17/05/2025 14:03"},
        {"AMAZON.CO.UK", "2025-05-17T14:03:09", "17/05/2025 14:03"},
        // Any ISO 8601 form: a zone, an offset, or none (UTC).
        {"AMAZON.COM", "2025-05-17T14:03:09Z", "05/17/2025 14:03"},
        {"AMAZON.COM", "2025-05-17T16:03:09.5+02:00", "05/17/2025 14:03"},
        {"AMAZON.COM", "2025-05-17T14:03:09.123+0000", "05/17/2025 14:03"},
        {"AMAZON.COM", "", ""},
        {"AMAZON.COM", "17/05/2025", ""},
        {"AMAZON.COM", "yesterday", ""},
    };
    // The day and month order is fixed per window, so a case stores its marketplace first and then
    // builds a window of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marketplace) + " " + c.server);
        Settings::shared().setValue(QStringLiteral("marketplaceIndex"), QLatin1String(c.marketplace));
        TicketLabelHistory window;
        window.windowDidLoad();
        EXPECT_EQ(window.convertDateString(QLatin1String(c.server)), QLatin1String(c.shown));
    }
    // Local time: the same moment on a machine five hours behind.
    LocalZone newYork("EST5");
    Settings::shared().setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.COM"));
    TicketLabelHistory window;
    window.windowDidLoad();
    // 14:03 UTC less five hours is 09:03. EST5 names no daylight time, so a date in May is not
    // shifted by four hours instead.
    EXPECT_EQ(window.convertDateString(QStringLiteral("2025-05-17T14:03:09.123")), "05/17/2025 09:03");
    // The order is chosen once: another marketplace later changes nothing.
    Settings::shared().setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.CO.UK"));
    // Had the window read the setting again, this would be 17/05/2025 09:03.
    EXPECT_EQ(window.convertDateString(QStringLiteral("2025-05-17T14:03:09")), "05/17/2025 09:03");
}

TEST_F(LabelHistory, SearchesByEachFieldAsShownAndListsEveryTicketOnlyWhenConfirmed) {
    LocalZone utc("UTC");
    window.windowDidLoad();
    EXPECT_EQ(TicketLabelHistory::searchFields(), (QStringList{"SKU", "Ticket", "ASIN", "Title", "Location"}));
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("cboSearchBy"))->currentText(), "SKU");

    // The values are partial and in mixed case: "mf-lamp" has to find MF-LAMP-1 and MF-LAMP-2, and
    // "b2" only B2001.
    struct Case {
        const char* field;
        const char* value;
        QStringList numbers;
    } cases[] = {
        {"SKU", "mf-lamp", {"A1001", "A1002"}},
        {"Ticket", "b2", {"B2001"}},
        {"ASIN", "B0SBX", {"A1001", "B2001", "A1002"}},
        {"Title", "LAMP", {"A1001", "A1002"}},
        {"Location", "A1", {"A1001", "A1002"}},
    };
    // The request is checked as well as the rows: the value goes out as typed, so "mf-lamp" is not
    // turned into capitals on the way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        search(c.field, QLatin1String(c.value));
        EXPECT_EQ(lastSearchBody().value("searchField").toString(), QLatin1String(c.field));
        EXPECT_EQ(lastSearchBody().value("searchValue").toString(), QLatin1String(c.value));
        EXPECT_EQ(shown(1), c.numbers);
    }
    // These rows are still those of the last case, Location A1.
    EXPECT_EQ(shown(0), (QStringList{"MF-LAMP-1", "MF-LAMP-2"}));
    EXPECT_EQ(shown(2), (QStringList{"05/17/2025 14:03", "05/17/2025 14:03"}));
    EXPECT_TRUE(alerts.shown().empty());

    // An empty value asks first; NO sends nothing and keeps the rows.
    const int searches = fx.sandbox.requestCount(kTicketPath + QLatin1String("searchTickets/"));
    // The answer has to be queued before the click, since the question is raised and answered
    // within it.
    alerts.answer(kHistoryNo);
    search("SKU", QString());
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Are you sure want to list all tickets?");
    EXPECT_TRUE(alerts.last().warning);
    EXPECT_EQ(fx.sandbox.requestCount(kTicketPath + QLatin1String("searchTickets/")), searches);
    // The two rows of the Location search are still there; an emptied table would give 0.
    EXPECT_EQ(shown(1).size(), 2);
    alerts.answer(kHistoryYes);
    search("SKU", QString());
    EXPECT_EQ(shown(1), (QStringList{"A1001", "B2001", "A1002"}));

    // Blanks are a value: no question, sent as typed, nothing matches.
    search("SKU", QStringLiteral("  "));
    // Still two: one question answered NO and one answered YES.
    EXPECT_EQ(alerts.count(), 2u);
    EXPECT_EQ(lastSearchBody().value("searchValue").toString(), "  ");
    EXPECT_TRUE(shown(1).isEmpty());
}

TEST_F(LabelHistory, AFailureOrAnUnreadableReplyKeepsTheRowsAndTheWindowKeepsThem) {
    window.windowDidLoad();
    // Starts from B2001 because the searches that fail ask for A1, whose tickets are A1001 and
    // A1002. Old rows and new ones therefore cannot be mistaken for each other.
    search("Location", QStringLiteral("B2"));
    ASSERT_EQ(shown(1), QStringList{"B2001"});

    // Applies to one request on this path, so the last search of the test gets a proper reply
    // again.
    fx.sandbox.failNext(1, 500, kTicketPath + QLatin1String("searchTickets/"));
    search("Location", QStringLiteral("A1"));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_FALSE(alerts.last().message.isEmpty());
    EXPECT_EQ(shown(1), QStringList{"B2001"});

    // A reply that cannot be read is a failure as well, shown; never "no tickets".
    fx.sandbox.malformedNext(1, kTicketPath + QLatin1String("searchTickets/"));
    search("Location", QStringLiteral("A1"));
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().message, MFTicketAPI::unreadableReplyText());
    EXPECT_EQ(shown(1), QStringList{"B2001"});

    // Reopening shows the last results; the title bar's close ends the run.
    search("Location", QStringLiteral("A1"));
    // Queued before runModal, which does not return until the dialog is closed.
    modal.then([](QDialog& dialog) { dialog.close(); });
    window.runModal();
    EXPECT_EQ(shown(1), (QStringList{"A1001", "A1002"}));
    EXPECT_EQ(modal.opened(), std::vector<QString>{"TicketLabelHistory"});
    // QDialog treats a close as a rejection.
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

}  // namespace
