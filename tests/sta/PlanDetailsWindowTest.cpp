// The plan-items window over the sandbox: loading on the test clock (the
// delayed start, the pauses between pages and between blocks of titles),
// the titles, the busy state and the export.
#include "STATestSupport.h"

#include "platform/FileDialogs.h"
#include "support/LaterPageFaults.h"
#include "support/SavePanelDriver.h"
#include "sta/frmSTADetails.h"

#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace statest {
namespace {

// The feed that open() hands to the window: a row with nothing on it but the plan's id.
struct PlanRow {
    QString inboundPlanId;
};

// Tests seed a plan in the sandbox with addPlan(), then open() runs the window modally and the
// step drives the clock and the buttons from inside that run. What the window asked for is read
// back from the sandbox's request log by catalogBlocks() and planItemPages(), so requests and
// pauses can be checked as well as the table.
class PlanDetailsWindowTest : public WorkflowTest {
protected:
    // A plan of the seller with `count` items: item n has the SKU
    // "SKU-<n>", the ASIN "B0TEST<n>" (or the one given) and n units.
    QString addPlan(int count, const QMap<int, QString>& asins = {}) {
        QJsonArray items;
        for (int n = 1; n <= count; ++n) {
            // The numbers are zero-padded to fixed widths: item 7 gets the FNSKU "X00TEST007" and,
            // unless one is given, the ASIN "B0TEST0007".
            QJsonObject item{{"msku", QStringLiteral("SKU-%1").arg(n)},
                             {"fnsku", QStringLiteral("X00TEST%1").arg(n, 3, 10, QLatin1Char('0'))},
                             {"labelOwner", "SELLER"},
                             {"quantity", n},
                             {"prepInstructions", QJsonArray()}};
            const QString asin = asins.value(n, QStringLiteral("B0TEST%1").arg(n, 4, 10, QLatin1Char('0')));
            // An empty string in `asins` leaves the key out of the item, which is how a test makes
            // an item without an ASIN. A number missing from the map gets the generated one.
            if (!asin.isEmpty()) item["asin"] = asin;
            items.append(item);
        }
        return sb.addInboundPlan(QJsonObject{{"name", "Spring restock"},
                                             {"status", "ACTIVE"},
                                             {"marketplaceIds", QJsonArray{kUS}},
                                             {"items", items}});
    }
    // Opens the window for the plan; `step` runs once it is shown.
    void open(const QString& planId, const std::function<void(frmSTADetails&)>& step) {
        window = std::make_unique<frmSTADetails>();
        window->setStaName(QStringLiteral("Spring restock"));
        window->setFeed(std::make_shared<PlanRow>(PlanRow{planId}));
        // The step has to be queued before Modal::run(), which returns when the dialog is closed.
        // The step must therefore close the window itself, or the run does not end.
        modal.then([&](QDialog& d) { step(static_cast<frmSTADetails&>(d)); });
        Modal::run(*window);
    }
    // Moves the clock past the delayed start and lets the load run.
    void load(frmSTADetails& w) {
        clock->advance(std::chrono::milliseconds(frmSTADetails::kLoadDelayMs));
        // Waiting for idle alone could succeed before the load has begun, so the data is awaited
        // first. An empty plan never meets this condition; tests that may load nothing wait on the
        // request count instead.
        ASSERT_TRUE(waitFor([&] { return !w.data().isEmpty(); }));
        ASSERT_TRUE(waitFor([&] { return !w.isBusy(); }));
    }
    // Gives one list of ASINs per catalog request that carries identifiers. The query value is
    // fully decoded before the split, so commas sent as %2C separate the ASINs too. A further page
    // of the same search counts as another block.
    QList<QStringList> catalogBlocks() const {
        QList<QStringList> blocks;
        for (const SandboxRequest& r : sb.requests(QStringLiteral("/catalog/2022-04-01/items"))) {
            const QString ids = QUrlQuery(r.rawQuery).queryItemValue(QStringLiteral("identifiers"), QUrl::FullyDecoded);
            if (!ids.isEmpty()) blocks << ids.split(QLatin1Char(','));
        }
        return blocks;
    }
    // Adds 1 for a request path ending in "/items" and 0 for other requests under the plans path.
    // The count runs over the whole test, so a test that opens several windows needs a baseline.
    int planItemPages() const {
        int n = 0;
        for (const SandboxRequest& r : sb.requests(kPlansPath)) n += r.path.endsWith(QLatin1String("/items"));
        return n;
    }

    // Kept in the fixture so that the table and data can still be inspected after the modal run;
    // the next open() replaces it.
    std::unique_ptr<frmSTADetails> window;
    QTemporaryDir dir;
};

TEST_F(PlanDetailsWindowTest, LoadsEveryPageThenLooksTitlesUpInBlocksOfTwentyWithPauses) {
    sb.setInboundPageSize(20);
    const QString planId = addPlan(45);
    open(planId, [&](frmSTADetails& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Spring restock"));
        // Nothing is asked before 0.2 s have passed.
        clock->advance(std::chrono::milliseconds(frmSTADetails::kLoadDelayMs - 1));
        // Gives a timer that fired too early the chance to send its request, so that the zero
        // counts below mean something.
        QCoreApplication::processEvents();
        EXPECT_EQ(planItemPages(), 0);
        EXPECT_EQ(w.findChild<QTableWidget*>("tbTable")->rowCount(), 0);
        clock->advance(std::chrono::milliseconds(1));
        // Both conditions are needed: the items can be there while titles are still being looked
        // up.
        ASSERT_TRUE(waitFor([&] { return w.data().size() == 45 && !w.isBusy(); }));
        EXPECT_TRUE(w.findChild<QPushButton*>("cmdExport")->isEnabled());
        w.findChild<QPushButton*>("cmdClose")->click();
    });
    // 45 items at 20 a page make pages of 20, 20 and 5.
    EXPECT_EQ(planItemPages(), 3);
    const QList<QStringList> blocks = catalogBlocks();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].size(), 20);
    EXPECT_EQ(blocks[1].size(), 20);
    EXPECT_EQ(blocks[2].size(), 5);
    EXPECT_EQ(blocks[0].front(), QStringLiteral("B0TEST0001"));
    EXPECT_EQ(blocks[2].back(), QStringLiteral("B0TEST0045"));
    // A pause after each page (the last one too), and after each full block.
    EXPECT_EQ(sleepsOf(frmSTADetails::kPagePauseMs), 3);
    // The two blocks of 20 are followed by a pause; the last one, with 5 ASINs, is not.
    EXPECT_EQ(sleepsOf(frmSTADetails::kBlockPauseMs), 2);
    EXPECT_EQ(window->findChild<QTableWidget*>("tbTable")->rowCount(), 45);
    // Row 44 is item 45, and column 3 shows its quantity, which addPlan() sets to the item's
    // number. This also shows that the rows keep the plan's order.
    EXPECT_EQ(window->findChild<QTableWidget*>("tbTable")->item(44, 3)->text(), QStringLiteral("45"));
}

TEST_F(PlanDetailsWindowTest, TheFirstItemOfAnAsinGetsItsTitleAndItemsWithoutOneCostNoRequest) {
    // Items 1 and 2 share an ASIN, item 3 has none and item 4 gets the generated "B0TEST0004".
    const QString planId = addPlan(4, {{1, QStringLiteral("0306406152")}, {2, QStringLiteral("0306406152")}, {3, QString()}});
    open(planId, [&](frmSTADetails& w) {
        load(w);
        w.findChild<QPushButton*>("cmdClose")->click();
    });
    const QList<PlanItem>& items = window->data();
    ASSERT_EQ(items.size(), 4);
    EXPECT_FALSE(items[0].title.value_or(QString()).isEmpty());
    // The second item with the same ASIN stays without a title, although its ASIN was part of the
    // request.
    EXPECT_EQ(items[1].title.value_or(QString()), QString());
    EXPECT_EQ(items[2].title.value_or(QString()), QString());
    // One request with three identifiers: the repeated ASIN is sent twice, and item 3 takes no
    // place in the block.
    EXPECT_EQ(catalogBlocks(),
              QList<QStringList>({{QStringLiteral("0306406152"), QStringLiteral("0306406152"), QStringLiteral("B0TEST0004")}}));
    EXPECT_EQ(window->findChild<QTableWidget*>("tbTable")->item(0, 5)->text(), items[0].title.value_or(QString()));
}

// A later page that fails is no end of the list: a plan whose later page of
// items fails shows no item and looks no title up; a title search whose later
// page fails gives no title. Either failure is shown once.
class PlanDetailsLaterPage : public PlanDetailsWindowTest, public ::testing::WithParamInterface<LaterPageFault> {
protected:
    // Opens the plan's window, waits until `asked` holds and the load has
    // ended, closes it.
    void openAndLoad(const QString& planId, const std::function<bool()>& asked) {
        open(planId, [&](frmSTADetails& w) {
            clock->advance(std::chrono::milliseconds(frmSTADetails::kLoadDelayMs));
            // An EXPECT, not an ASSERT: a failed wait must still reach the click below, or the
            // modal run would go on.
            EXPECT_TRUE(waitFor([&] { return asked() && !w.isBusy(); }));
            w.findChild<QPushButton*>("cmdClose")->click();
        });
        // Faults that were not used up must not reach later requests.
        sb.clearFaults();
    }
};

TEST_P(PlanDetailsLaterPage, AFailedPageOfItemsShowsNoItem) {
    sb.setInboundPageSize(20);
    const QString planId = addPlan(45, {{1, QStringLiteral("0306406152")}});
    const QString items = kPlansPath + QLatin1Char('/') + planId + QStringLiteral("/items");
    // A delay of zero changes nothing but uses up the first matching request, so the fault armed
    // next meets page two. The two lines must stay in this order.
    sb.delayNext(1, 0, items);  // the first page passes
    GetParam().arm(sb, items, R"({"pagination":{}})");
    openAndLoad(planId, [&] { return planItemPages() >= 2; });
    EXPECT_EQ(alerts.count(), 1u);
    // The 20 items of the good first page are dropped too, so a partial list is not taken for the
    // whole plan.
    EXPECT_TRUE(window->data().isEmpty());
    EXPECT_EQ(window->findChild<QTableWidget*>("tbTable")->rowCount(), 0);
    EXPECT_TRUE(catalogBlocks().isEmpty());
}

TEST_P(PlanDetailsLaterPage, AFailedPageOfTitlesGivesNoTitle) {
    const QString planId = addPlan(2, {{1, QStringLiteral("0306406152")}, {2, QStringLiteral("B0SBX00001")}});
    const QString catalog = QStringLiteral("/catalog/2022-04-01/items");
    // The first search reply is made to announce a next page, which makes the window ask again;
    // the fault armed after it falls on that second request.
    sb.reshapeNext(1, catalog, announceNextPage(QStringLiteral("pagination.nextToken")));
    GetParam().arm(sb, catalog, R"({"numberOfResults":2})");
    openAndLoad(planId, [&] { return catalogBlocks().size() >= 2; });
    EXPECT_EQ(alerts.count(), 1u);
    const QList<PlanItem>& items = window->data();
    ASSERT_EQ(items.size(), 2);
    // The items themselves stay, but titles from the good first page are not used either.
    for (const PlanItem& item : items) EXPECT_EQ(item.title.value_or(QString()), QString());
}

INSTANTIATE_TEST_SUITE_P(Faults, PlanDetailsLaterPage, ::testing::ValuesIn(laterPageFaults()), laterPageFaultName);

TEST_F(PlanDetailsWindowTest, ExportWritesTheHeaderAndACleanLinePerItem) {
    ASSERT_TRUE(dir.isValid());
    ScriptedFileDialogs files;
    struct Case {
        const char* what;
        int items;
        QByteArray expected;
        QJsonObject odd = {};  // one item given whole instead
    };
    // Tabs and line breaks are removed, not replaced by spaces: "SKU\t7" is written as "SKU7" and
    // "X00\r\nTEST007" as "X00TEST007". Left in, they would split a line into extra columns or
    // rows.
    const std::vector<Case> cases = {
        {"an empty plan", 0, "MSKU\tASIN\tFNSKU\tQTY\tLabelOwner\tTitle\n"},
        {"two items", 2,
         "MSKU\tASIN\tFNSKU\tQTY\tLabelOwner\tTitle\n"
         "SKU-1\tB0TEST0001\tX00TEST001\t1\tSELLER\t\n"
         "SKU-2\tB0TEST0002\tX00TEST002\t2\tSELLER\t\n"},
        {"texts holding tabs and line breaks", 1,
         "MSKU\tASIN\tFNSKU\tQTY\tLabelOwner\tTitle\n"
         "SKU7\tB0TEST0007\tX00TEST007\t7\tSELLER\t\n",
         QJsonObject{{"msku", "SKU\t7"}, {"asin", "B0TEST0007"}, {"fnsku", "X00\r\nTEST007"},
                     {"labelOwner", "SEL\nLER"}, {"quantity", 7}, {"prepInstructions", QJsonArray()}}},
    };
    const QString path = dir.filePath(QStringLiteral("items.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The titles are not looked up for this case: the catalog answers nothing for these ASINs.
        const QString planId = c.odd.isEmpty() ? addPlan(c.items)
                                                : sb.addInboundPlan(QJsonObject{{"name", "Odd texts"},
                                                                                {"status", "ACTIVE"},
                                                                                {"marketplaceIds", QJsonArray{kUS}},
                                                                                {"items", QJsonArray{c.odd}}});
        QFile::remove(path);  // a new file each time: the panel asks nothing
        files.answer(path);
        // Alerts and requests add up over the cases, so each case compares with the counts taken
        // before it.
        const size_t before = alerts.count();
        const int pagesBefore = planItemPages();
        open(planId, [&](frmSTADetails& w) {
            clock->advance(std::chrono::milliseconds(frmSTADetails::kLoadDelayMs));
            // For the empty plan the size is already 0 before the load, so the new page request is
            // what shows that the load has started.
            ASSERT_TRUE(waitFor([&] { return planItemPages() > pagesBefore && w.data().size() == c.items && !w.isBusy(); }));
            w.findChild<QPushButton*>("cmdExport")->click();
            EXPECT_TRUE(w.isVisible());
            w.findChild<QPushButton*>("cmdClose")->click();
        });
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.expected);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, QStringLiteral("DONE"));
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("OK"));
    }
    // The exports leave no other file behind in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("items.txt")});
}

// The panel itself, typed into: an earlier "x.txt" and the seller typing "x"
// is a question; declined, nothing is written and "DONE" does not follow.
TEST_F(PlanDetailsWindowTest, TypingTheNameOfAnEarlierExportAsksBeforeReplacingIt) {
    ASSERT_TRUE(dir.isValid());
    const QString earlier = dir.filePath(QStringLiteral("x.txt"));
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier export");
    }
    // Reads the file afresh at each call, so the same check works before and after the
    // replacement.
    const auto bytes = [&] {
        QFile f(earlier);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    SavePanelDriver panel(dir.path(), QStringLiteral("x"));
    // The answers are used in the order they are queued: the first export's question gets Cancel,
    // the second's gets Replace.
    alerts.answer(kAlertSecondButton);  // Cancel
    alerts.answer(kAlertFirstButton);   // Replace, the second time
    const QString planId = addPlan(1);
    open(planId, [&](frmSTADetails& w) {
        load(w);
        w.findChild<QPushButton*>("cmdExport")->click();
        EXPECT_TRUE(panel.stayedOpenAfterSave());
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.last().message, QStringLiteral("\u201Cx.txt\u201D already exists. Do you want to replace it?"));
        EXPECT_EQ(bytes(), QByteArray("earlier export"));

        w.findChild<QPushButton*>("cmdExport")->click();
        EXPECT_FALSE(panel.stayedOpenAfterSave());
        // Two questions and one "DONE": the declined export added nothing after its question.
        ASSERT_EQ(alerts.count(), 3u);
        EXPECT_EQ(alerts.last().message, QStringLiteral("DONE"));
        EXPECT_TRUE(bytes().startsWith("MSKU\tASIN\tFNSKU\tQTY\tLabelOwner\tTitle\nSKU-1\t"));
        w.findChild<QPushButton*>("cmdClose")->click();
    });
    // Declining returns to the same panel instead of opening another, so two clicks on export make
    // two panels.
    EXPECT_EQ(panel.panelsOpened(), 2);
}

TEST_F(PlanDetailsWindowTest, TitlesWithTabsAndBreaksAreCleanedAndAFailedWriteIsShownWithoutDone) {
    frmSTADetails w;
    PlanItem item;
    item.msku = QStringLiteral("A\tB");
    item.quantity = 3;
    item.title = QStringLiteral("Line one\nLine\ttwo\r");
    // The breaks and the tab vanish without a space in their place, while the ordinary space in
    // "Line one" stays.
    EXPECT_EQ(frmSTADetails::cleanString(*item.title), QStringLiteral("Line oneLinetwo"));
    EXPECT_EQ(frmSTADetails::cleanString(QString()), QString());

    ASSERT_TRUE(dir.isValid());
    // A plain file used as a folder: a path beneath it cannot be opened for writing, whatever the
    // user's rights.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile(blocker).open(QIODevice::WriteOnly);
    EXPECT_FALSE(w.doExport(blocker + QStringLiteral("/out.txt")));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
}

}  // namespace
}  // namespace statest
