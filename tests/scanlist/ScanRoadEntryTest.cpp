// The front of the road of one scan, typed into the real barcode field over
// the sandbox: the cleaning and ISBN conversion, the early endings (no
// account, ticket settings, ticket numbers), the catalog chain in its order
// and the FNSKU step.
#include "ScanRoadTestSupport.h"

#include "feeds/ReplishmentSKU.h"
#include "mftickets/PrintTicketUtils.h"
#include "scanlist/ScanRowTickets.h"
#include "support/NoCountTexts.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>

using namespace scanroad;

namespace {

class ScanRoadEntry : public ScanRoadTest {};

struct CleaningCase {
    const char* typed;
    const char* shown;      // the field after the scan starts
    const char* firstCall;  // the first catalog request; "" for none
};

}  // namespace

TEST_F(ScanRoadEntry, TheFieldShowsTheCleanedCodeAndABooksIsbn13IsSearchedAsItsIsbn10) {
    const CleaningCase cases[] = {
        // Dashes go from the field; the search is the ISBN-10 of digits 4 to 12.
        {"978-0-306-40615-7", "9780306406157", "keywords=0306406152"},
        // A check value of 10 is written "X".
        {"9780060173364", "9780060173364", "keywords=006017336X"},
        // Blanks around go, the blank inside stays: one keyword of two words.
        {"  lantern   keeper! ", "lantern   keeper", "keywords=lantern   keeper"},
        // "290" is converted like "978".
        {"2901234567897", "2901234567897", "keywords=123456789X"},
        // Neither prefix: searched as typed.
        {"012345678905", "012345678905", "keywords=012345678905"},
        {"B0SBX00013", "B0SBX00013", "keywords=B0SBX00013"},
        // Punctuation only, or nothing: no scan.
        {"!?-()", "", ""},
        {"", "", ""},
    };
    open();
    for (const CleaningCase& c : cases) {
        SCOPED_TRACE(c.typed);
        fx.sandbox.clearRequests();
        screen->setAmazonDetails(nullptr);
        scan(QString::fromUtf8(c.typed));
        // A found product took the field's text as it was scanned (its row
        // then empties the field); otherwise the field still shows it.
        const QString shown = screen->amazonDetails() ? screen->amazonDetails()->searchID : field()->text();
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        const QStringList calls = catalogCalls();
        if (*c.firstCall) {
            ASSERT_FALSE(calls.isEmpty());
            EXPECT_EQ(calls.first(), QString::fromUtf8(c.firstCall));
        } else {
            EXPECT_TRUE(calls.isEmpty()) << calls.join(' ').toStdString();
        }
    }
}

TEST_F(ScanRoadEntry, AfterARefusedScanTheNextScannedCodeReplacesTheKeptOne) {
    open();
    field()->setFocus();
    field()->clear();
    // An unknown code and then a known one, each typed with its Return as a
    // wedge scanner does, nobody touching the field in between.
    QTest::keyClicks(field(), QStringLiteral("042100005264"));
    QTest::keyClick(field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(alerts.last().message, "Product information is not found on Amazon Store");
    EXPECT_TRUE(field()->hasFocus());
    EXPECT_EQ(field()->text(), "042100005264");
    EXPECT_EQ(field()->selectedText(), "042100005264");
    fx.sandbox.clearRequests();
    QTest::keyClicks(field(), QStringLiteral("9780306406157"));
    QTest::keyClick(field(), Qt::Key_Return);
    settle();
    ASSERT_FALSE(catalogCalls().isEmpty());
    EXPECT_EQ(catalogCalls().first(), "keywords=0306406152");
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->productID(), "0306406152");

    // The focus coming back by anything but a click selects a kept code too.
    field()->setText(QStringLiteral("042100005264"));
    screen->findChild<QComboBox*>("cboListingMode")->setFocus();
    field()->setFocus(Qt::ActiveWindowFocusReason);
    settle();
    EXPECT_EQ(field()->selectedText(), "042100005264");
}

namespace {

// Sends the keys of `text` to `target` with the window system's time stamps
// `firstMs`, `firstMs + stepMs`, ... (a scanner types 10 ms apart, a person
// some 150 ms); answers the stamp of the next key.
quint64 sendKeys(QWidget* target, const QString& text, quint64 firstMs, quint64 stepMs) {
    quint64 stamp = firstMs;
    for (const QChar c : text) {
        const int key = c == QLatin1Char('\r') ? int(Qt::Key_Return) : int(c.toUpper().unicode());
        const QString typed = c == QLatin1Char('\r') ? QString() : QString(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        press.setTimestamp(stamp);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        release.setTimestamp(stamp + 2);
        QApplication::sendEvent(target, &release);
        stamp += stepMs;
    }
    return stamp;
}

}  // namespace

TEST_F(ScanRoadEntry, AScannerBurstThatBeganWhileTheScreenWasBusyIsDroppedWhole) {
    open();
    field()->setFocus();
    field()->clear();
    // The first code's lookup takes a while; the scanner's next code starts
    // while the screen waits for it and ends once the screen is free again.
    fx.sandbox.delayNext(1, 400, QStringLiteral("/catalog/"));
    const QString second = QStringLiteral("9780060173364\r");
    quint64 next = 0;
    QTimer::singleShot(150, [&] { next = sendKeys(field(), second.left(6), 100000, 10); });
    sendKeys(field(), QStringLiteral("9780306406157\r"), 99000, 10);  // Return: the lookup runs
    ASSERT_GT(next, 0u);                                                // half of the next code came during it
    settle();
    ASSERT_FALSE(busy());
    sendKeys(field(), second.mid(6), next, 10);  // the other half, and its Return, after it
    settle();

    // One row, no fragment searched, the not-found sound once.
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->productID(), "0306406152");
    for (const QString& call : catalogCalls()) {
        EXPECT_TRUE(call.endsWith("0306406152")) << call.toStdString() << " / field " << field()->text().toStdString();
    }
    EXPECT_EQ(sounds.played().count("notfound"), 1);
    EXPECT_TRUE(field()->text().isEmpty()) << field()->text().toStdString();

    // The same code scanned again goes through; so does one typed at a person's pace.
    field()->setFocus();
    sendKeys(field(), second, 200000, 10);
    settle();
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows().last()->productID(), "006017336X");
    field()->setFocus();
    field()->clear();
    sendKeys(field(), QStringLiteral("9781843560289\r"), 300000, 150);
    settle();
    ASSERT_EQ(rows().size(), 3);
    EXPECT_EQ(rows().last()->productID(), "1843560283");
    EXPECT_EQ(sounds.played().count("notfound"), 1);
}

TEST_F(ScanRoadEntry, ACodeThatMatchesNothingRunsTheWholeChainInOrderThenSaysSo) {
    open();
    scan(QStringLiteral("QQ7NOMATCH"));
    EXPECT_EQ(catalogCalls(), (QStringList{"keywords=QQ7NOMATCH", "ISBN=QQ7NOMATCH", "EAN=QQ7NOMATCH",
                                           "UPC=QQ7NOMATCH", "item=QQ7NOMATCH"}));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Product information is not found on Amazon Store");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_TRUE(alerts.last().warning);
    EXPECT_EQ(sounds.played(), QStringList{"notfound"});
    EXPECT_EQ(field()->text(), "QQ7NOMATCH");
    EXPECT_EQ(screen->amazonDetails(), nullptr);
    EXPECT_FALSE(busy());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ScanRoadEntry, EachStepOfTheChainRunsOnlyAfterAnEmptyListAndTheFirstFindStopsIt) {
    // The keyword search answers no items: ISBN (nothing) and EAN (the toy) follow.
    fx.sandbox.answerNext(1, 200, R"({"numberOfResults":0,"items":[]})", QStringLiteral("/catalog/"));
    open();
    scan(QStringLiteral("4006381333931"));
    EXPECT_EQ(catalogCalls(), (QStringList{"keywords=4006381333931", "ISBN=4006381333931", "EAN=4006381333931"}));
    ASSERT_NE(screen->amazonDetails(), nullptr);
    EXPECT_EQ(screen->amazonDetails()->ASIN, "B0SBX00002");
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(ScanRoadEntry, AFailedCatalogCallEndsTheChainAsNotFound) {
    // A refused keyword search ("STOP") is not followed by any other lookup,
    // although the code would be found.
    fx.sandbox.answerNext(1, 400, R"({"errors":[{"code":"InvalidInput","message":"bad request"}]})",
                          QStringLiteral("/catalog/"));
    open();
    scan(QStringLiteral("lantern"));
    EXPECT_EQ(catalogCalls(), QStringList{"keywords=lantern"});
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Product information is not found on Amazon Store");
    EXPECT_EQ(field()->text(), "lantern");
    EXPECT_EQ(screen->amazonDetails(), nullptr);
    EXPECT_FALSE(busy());
}

TEST_F(ScanRoadEntry, WithoutAConnectedAccountTheScanStopsBeforeAnyLookup) {
    Utilities::setMWSReadyTest([] { return false; });
    open();
    scan(QStringLiteral("0306406152"));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message,
              "Please connect Orvanta with your Amazon account in Setting->Amazon Account screen");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_TRUE(catalogCalls().isEmpty());
    EXPECT_EQ(field()->text(), "0306406152");
    EXPECT_FALSE(busy());
}

TEST_F(ScanRoadEntry, TicketSettingsThatCannotBeMetStopTheScanWithTheirMessage) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> settings;
        QString message;
    };
    const Case cases[] = {
        // Advanced mode, automatic printing, no shelf location chosen.
        {{{"MF_UseMFTicket", "1"}, {"MF_AutoPrint", "1"}, {"hasTicketNumber", "0"}},
         QStringLiteral("You turn on 'Auto print MF ticket' but no shelf location is selected")},
        // Simple mode, automatic printing, no prefix.
        {{{"MF_UseMFTicket", "0"}, {"TKIsPrintTicketLabel", "1"}, {"TKIsAutoPrint", "1"}, {"TKPrefix", ""}},
         QStringLiteral("Please enter the Ticket Prefix in Settings -> Tickets ->Simple")},
        {{{"MF_UseMFTicket", "1"}, {"MF_AutoPrint", "1"}, {"hasTicketNumber", "1"}},
         QStringLiteral("You turn on 'Auto print MF ticket' but no shelf location is selected")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        store({{"MF_UseMFTicket", "0"}, {"MF_AutoPrint", "0"}, {"TKIsPrintTicketLabel", "0"}, {"TKIsAutoPrint", "0"},
               {"hasTicketNumber", "0"}});
        store(c.settings);
        open();
        const size_t before = alerts.count();
        fx.sandbox.clearRequests();
        scan(QStringLiteral("0306406152"));
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, c.message);
        EXPECT_EQ(alerts.last().windowTitle, "Invalid");
        EXPECT_TRUE(alerts.last().warning);
        EXPECT_TRUE(catalogCalls().isEmpty());
        EXPECT_EQ(field()->text(), "0306406152");
        EXPECT_FALSE(busy());
        EXPECT_TRUE(rows().isEmpty());
    }
}

TEST_F(ScanRoadEntry, AnFnskuOfTheSellersListingIsSearchedAsItsAsinOnly) {
    store({{"UseFBAMode", "1"}, {"Replenishment", "1"}, {"ReplenishmentSearchFNSKU", "1"}});
    // The product goes on to the replenishment window, which the seller leaves.
    OVProductDetails offered;
    modal.then([&](QDialog& d) {
        if (auto* relist = qobject_cast<ReplishmentSKU*>(&d)) offered = relist->theProduct;
        d.reject();
    });
    open();
    ASSERT_TRUE(screen->isScanLabelMode());
    scan(QStringLiteral("X00SBXT001"));
    const QList<SandboxRequest> searches = fx.sandbox.requests(QStringLiteral("/listings/2021-08-01/items/"));
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches.first().queryValue(QStringLiteral("identifiersType")), "FNSKU");
    EXPECT_EQ(searches.first().queryValue(QStringLiteral("identifiers")), "X00SBXT001");
    // Never by keyword, never by get item.
    EXPECT_EQ(catalogCalls(), QStringList{"ASIN=B0SBX00001"});
    ASSERT_NE(screen->current_replinish_Product, nullptr);
    EXPECT_EQ(screen->current_replinish_Product->asin(), "B0SBX00001");
    ASSERT_EQ(modal.opened(), std::vector<QString>{"ReplishmentSKU"});
    EXPECT_EQ(offered.ASIN, "B0SBX00001");
    // The product keeps the code as scanned.
    EXPECT_EQ(offered.searchID, "X00SBXT001");
}

TEST_F(ScanRoadEntry, OnlyATenCharacterCodeTakesTheFnskuStep) {
    store({{"UseFBAMode", "1"}, {"Replenishment", "1"}, {"ReplenishmentSearchFNSKU", "1"}});
    open();
    for (const char* code : {"X00SBXT00", "X00SBXT0011"}) {
        SCOPED_TRACE(code);
        fx.sandbox.clearRequests();
        scan(QString::fromLatin1(code));
        EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/listings/2021-08-01/items/")), 0);
        ASSERT_FALSE(catalogCalls().isEmpty());
        EXPECT_TRUE(catalogCalls().first().startsWith("keywords="));
        EXPECT_EQ(screen->current_replinish_Product, nullptr);
    }
    // Without the FNSKU switch a ten-character code is searched by keyword.
    store({{"ReplenishmentSearchFNSKU", "0"}});
    fx.sandbox.clearRequests();
    scan(QStringLiteral("X00SBXT001"));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/listings/2021-08-01/items/")), 0);
    EXPECT_EQ(catalogCalls().value(0), "keywords=X00SBXT001");
}

TEST_F(ScanRoadEntry, EntryDefaultsComeFromTheSettingsAndTheConditionList) {
    store({{"quantity", "3"}, {"pricePerUnit", "$4.50"}, {"SelectedConditionNote", "Clean copy"},
           {"conditionIndex", "1"}, {"MinMaxMode", "0"}, {"minPrice", "5"}, {"maxPrice", "40"}});
    // No offers are asked for, so the fixed bounds stay.
    store({{"MatchPriceBulk", "Default Price"}, {"totalPrice", "11"}});
    open();
    scan(QStringLiteral("978-0-306-40615-7"));
    const auto product = screen->amazonDetails();
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->searchID, "9780306406157");  // as scanned, before the conversion
    EXPECT_EQ(product->productTypeMessage, "ASIN");
    EXPECT_EQ(product->productType, "1");
    EXPECT_EQ(product->qty, 3);
    EXPECT_FLOAT_EQ(product->cpu, 4.5f);
    ASSERT_NE(product->condition, nullptr);
    EXPECT_EQ(product->condition->message(), "UsedGood");
    EXPECT_EQ(product->conditionNote, "Clean copy");
    EXPECT_FLOAT_EQ(product->minprice, 5.0f);
    EXPECT_FLOAT_EQ(product->maxprice, 40.0f);
    EXPECT_FLOAT_EQ(product->price, 11.0f);

    // A position outside the list gives no condition.
    for (const char* index : {"-1", "2", "7"}) {
        SCOPED_TRACE(index);
        store({{"conditionIndex", index}});
        scan(QStringLiteral("0306406152"));
        ASSERT_NE(screen->amazonDetails(), nullptr);
        EXPECT_EQ(screen->amazonDetails()->condition, nullptr);
    }
}

// The new row's quantity is the stored one read as a count: a text that is
// no count refuses the scan with the count reader's reason and makes no
// row; never its leading digits, a wrapped or a held count.
TEST_F(ScanRoadEntry, AStoredQuantityThatIsNoCountRefusesTheScan) {
    // The quantity stored, and the product's quantity when it is a count.
    const auto cases = nocount::cases(CountText::kLargestCount, qint32(0),
                                      {
                                          {"1,000", "The quantity must be a whole number", 0},
                                          {" 7 ", "", 7},
                                          {"2147483647", "", 2147483647},
                                      });
    store({{"MatchPriceBulk", "Default Price"}, {"totalPrice", "11"}});
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        store({{"quantity", qUtf8Printable(c.text)}});
        const size_t before = alerts.count();
        scan(QStringLiteral("0306406152"));
        EXPECT_FALSE(busy());
        if (!c.refusal.isEmpty()) {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, c.refusal);
            EXPECT_EQ(alerts.last().windowTitle, "Invalid");
            EXPECT_EQ(screen->amazonDetails(), nullptr);
            EXPECT_TRUE(rows().isEmpty());
        } else {
            ASSERT_NE(screen->amazonDetails(), nullptr);
            EXPECT_EQ(screen->amazonDetails()->qty, c.result);
        }
    }
}

TEST_F(ScanRoadEntry, ProductIdTypeCodes) {
    EXPECT_EQ(OVScanListController::productIdTypeForSelectedValue("ASIN"), "1");
    EXPECT_EQ(OVScanListController::productIdTypeForSelectedValue("ISBN"), "2");
    EXPECT_EQ(OVScanListController::productIdTypeForSelectedValue("UPC"), "3");
    EXPECT_EQ(OVScanListController::productIdTypeForSelectedValue("EAN"), "4");
    EXPECT_EQ(OVScanListController::productIdTypeForSelectedValue("GTIN"), "1");
    EXPECT_EQ(OVScanListController::productIdTypeForSelectedValue(""), "1");
}
