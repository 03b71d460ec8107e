// The choice of one catalog match when a code matches several items: the
// first, the lowest sales rank, or the seller's pick in OVMultiChoice.
#include "ScanRoadTestSupport.h"

#include "scanlist/OVMultiChoice.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

using namespace scanroad;

namespace {

// Scans codes that match several catalog products and checks which product the screen ends up
// holding, or that a cancelled choice leaves none. The stored MiltiListingOption value picks the
// rule; where it opens the dialog, handlers queued with modal.then play the seller, one per opened
// dialog in queue order. They run inside scan(), so they must be queued before it. The last test
// runs the dialog directly, without a screen.
class ScanRoadChoice : public ScanRoadTest {
protected:
    // Products found together by the keyword `word`, one per rank, in this order.
    void addMatches(const QString& word, const QList<int>& ranks) {
        for (int i = 0; i < ranks.size(); ++i) {
            // For "quokka" and i = 0 this gives B0QUOKKA01. Only six letters of the word survive,
            // so two words sharing their first six would produce the same ASINs.
            const QString asin = QStringLiteral("B0%1%2").arg(word.left(6).toUpper()).arg(i + 1, 2, 10, QLatin1Char('0'));
            fx.sandbox.addProduct(product(asin, QStringLiteral("%1 plush toy no. %2").arg(word).arg(i + 1), ranks[i]));
        }
    }
    // The cast is unchecked, so call this only from a handler whose dialog is known to be an
    // OVMultiChoice.
    static OVMultiChoice& choice(QDialog& d) { return static_cast<OVMultiChoice&>(d); }
    static QStringList column(OVMultiChoice& d, const char* id) {
        QStringList out;
        for (int row = 0; row < d.numberOfRowsInTableView(); ++row) {
            out << d.tableView_viewForTableColumn_row(QString::fromLatin1(id), row);
        }
        return out;
    }
    // Replaces any earlier selection and extends the index in column 0 to the whole row.
    static void selectRow(OVMultiChoice& d, int row) {
        d.tbProduct()->selectionModel()->select(d.tbProduct()->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The button is found by its object name and used without a null check, so the name must exist
    // in the dialog.
    static void click(QDialog& d, const char* name) { d.findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
    OVMultiChoice* dialogOfScreen() const { return screen->findChild<OVMultiChoice*>(); }
};

}  // namespace

TEST_F(ScanRoadChoice, LowestPositiveRankWinsAndEqualRanksKeepTheEarlierItem) {
    struct Case {
        const char* word;
        QList<int> ranks;
        // Zero-based index into ranks; the expected ASIN ends in chosen + 1.
        int chosen;
    };
    // Rank 0 counts as no rank. For quokka the 0 is skipped and 300 beats 500, and of the two 300s
    // index 2 wins, giving B0QUOKKA03. With no positive rank, as for numbat, the first item is
    // taken.
    const Case cases[] = {
        {"quokka", {0, 500, 300, 300}, 2},
        {"numbat", {0, 0}, 0},
        {"bilby", {700, 0, 900}, 0},
        {"wallaby", {4000}, 0},
        {"dingo", {0, 0, 15}, 2},
    };
    store({{"MiltiListingOption", "2"}});
    for (const Case& c : cases) addMatches(QString::fromLatin1(c.word), c.ranks);
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        scan(QString::fromLatin1(c.word));
        ASSERT_NE(screen->amazonDetails(), nullptr);
        EXPECT_EQ(screen->amazonDetails()->ASIN,
                  QStringLiteral("B0%1%2").arg(QString::fromLatin1(c.word).left(6).toUpper()).arg(c.chosen + 1, 2, 10,
                                                                                                   QLatin1Char('0')));
    }
    EXPECT_TRUE(modal.opened().empty());
}

TEST_F(ScanRoadChoice, OptionOneTakesTheFirstMatch) {
    // The lowest positive rank sits third, so a choice by rank would give B0QUOKKA03 and fail the
    // check below.
    addMatches(QStringLiteral("quokka"), {0, 500, 300});
    open();
    scan(QStringLiteral("quokka"));
    ASSERT_NE(screen->amazonDetails(), nullptr);
    EXPECT_EQ(screen->amazonDetails()->ASIN, "B0QUOKKA01");
    EXPECT_TRUE(modal.opened().empty());
}

TEST_F(ScanRoadChoice, TheSellersPickSelectsTheCatalogItemAtThatLine) {
    store({{"MiltiListingOption", "0"}});
    QStringList asins, ranks, titles;
    // The cells are copied out here because the dialog no longer exists once the test has settled.
    modal.then([&](QDialog& d) {
        OVMultiChoice& w = choice(d);
        EXPECT_EQ(w.selectedRow(), -1);
        EXPECT_EQ(w.numberOfRowsInTableView(), 4);
        EXPECT_EQ(w.tbProduct()->model()->rowCount(), 4);
        asins = column(w, "asin");
        ranks = column(w, "salesrank");
        titles = column(w, "title");
        selectRow(w, 2);
        click(d, "cmdOK");
    });
    open();
    scan(QStringLiteral("lantern"));
    ASSERT_EQ(modal.opened(), std::vector<QString>{"OVMultiChoice"});
    // The catalog's order; a product without rank shows an empty rank cell.
    EXPECT_EQ(asins, (QStringList{"1843560283", "B0SBX00003", "1843560291", "1843560313"}));
    EXPECT_EQ(ranks, (QStringList{"5400", "2310", "812", ""}));  // digits only, in every locale
    EXPECT_EQ(titles.value(2), "The Lantern Keeper: A Novel");
    ASSERT_NE(screen->amazonDetails(), nullptr);
    EXPECT_EQ(screen->amazonDetails()->ASIN, "1843560291");
    // A chosen match drops the dialog; the next choice gets a new one.
    settle();
    EXPECT_EQ(dialogOfScreen(), nullptr);
}

TEST_F(ScanRoadChoice, CancelOrOkWithoutALineCancelsTheScanAndTheDialogStaysForTheNext) {
    store({{"MiltiListingOption", "0"}});
    modal.then([](QDialog& d) { click(d, "cmdCancel"); });
    modal.then([](QDialog& d) { click(d, "cmdOK"); });  // no line selected
    int secondRows = -1;
    // Neither 99 here nor the -1 in secondRows is an expected result, so a handler that never ran
    // fails the checks.
    qint64 secondSelected = 99;
    modal.then([&](QDialog& d) {
        secondRows = choice(d).numberOfRowsInTableView();
        secondSelected = choice(d).selectedRow();
        click(d, "cmdCancel");
    });
    open();

    scan(QStringLiteral("lantern"));
    EXPECT_EQ(screen->amazonDetails(), nullptr);
    // A cancelled scan keeps its code in the field.
    EXPECT_EQ(field()->text(), "lantern");
    EXPECT_FALSE(busy());
    EXPECT_EQ(alerts.count(), 0u);
    OVMultiChoice* first = dialogOfScreen();
    ASSERT_NE(first, nullptr);

    scan(QStringLiteral("lantern"));
    EXPECT_EQ(screen->amazonDetails(), nullptr);
    EXPECT_EQ(dialogOfScreen(), first);

    // The same dialog shows the new matches, with no line reported chosen.
    scan(QStringLiteral("speaker"));
    // Two lines after the four of "lantern" show that the old matches were replaced, not added to.
    EXPECT_EQ(secondRows, 2);
    EXPECT_EQ(secondSelected, -1);
    EXPECT_EQ(dialogOfScreen(), first);
    EXPECT_EQ(modal.opened().size(), 3u);
    settle();
    // Checked after settling, so that a row added late would be noticed too.
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ScanRoadChoice, OneMatchOpensNoDialog) {
    store({{"MiltiListingOption", "0"}});
    open();
    scan(QStringLiteral("B0SBX00013"));
    EXPECT_TRUE(modal.opened().empty());
    ASSERT_NE(screen->amazonDetails(), nullptr);
    EXPECT_EQ(screen->amazonDetails()->ASIN, "B0SBX00013");
}

TEST_F(ScanRoadChoice, TheTitleBarsCloseReportsNoLine) {
    OVMultiChoice dialog;
    dialog.setData({std::make_shared<OVProductDetails>()});
    dialog.Reset();
    // A line is selected first, so the -1 below comes from closing without OK, not from an empty
    // selection.
    modal.then([](QDialog& d) {
        selectRow(choice(d), 0);
        d.close();
    });
    Modal::run(dialog);
    EXPECT_EQ(dialog.selectedRow(), -1);
    EXPECT_EQ(OVMultiChoice::columnIdentifiers(),
              (QStringList{"asin", "salesrank", "title", "author", "publisher", "binding"}));
}
