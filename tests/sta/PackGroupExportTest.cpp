// The pack-group export dialog over the real store: both layouts, the
// refusals, the spreadsheet pick, and the program's own box list written
// byte for byte.
#include "PackedBatchSupport.h"

#include "platform/FileDialogs.h"
#include "support/SavePanelDriver.h"
#include "scanlist/ListFileWriter.h"
#include "sta/OVExportSTA.h"
#include "sta/PackGroupList.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace statest {
namespace {

// The export dialog is run modally over a stored batch, and its controls are clicked as a seller
// would. The fixture stores the batch and its pack group; run() then makes a dialog, hands it the
// shipment and the scanned lines, lets a test's step act on it and returns once it has closed.
// Answers for file panels and alerts are queued before that, because the dialog asks for them
// while run() is blocked. The closed dialog is kept, so its result can be read: 0 for the
// program's own list, 1 for the spreadsheet, -1 when it was cancelled. Written lists are compared
// with golden files.
const QString kGroup = QStringLiteral("pgA0001");
const QString kOtherGroup = QStringLiteral("pgB0002");

// Opened without text mode, so line endings are compared exactly as written. A file that can't be
// opened gives an empty array, the same as an empty file.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QByteArray golden(const char* name) {
    // ORV_SOURCE_DIR must be a string literal, since it is joined to the rest of the path at
    // compile time.
    return readBytes(QStringLiteral(ORV_SOURCE_DIR "/tests/sta/golden/") + QLatin1String(name));
}

class PackGroupExportTest : public PackedBatchTest {
protected:
    void SetUp() override {
        PackedBatchTest::SetUp();
        // A failed assertion in SetUp() makes GoogleTest skip the test body, so no test runs
        // without its folder.
        ASSERT_TRUE(dir.isValid());
        // The first title holds a tab and a line break, which could split a line of a text list,
        // and the batch name holds characters that are replaced in file names. The speaker is in
        // the batch but not in the pack group.
        addBatch(QStringLiteral("B-EXP"),
                 {Line(kBook, 3, true, QStringLiteral("Warehouse\tBirds\nSecond"), QStringLiteral("SELLER"),
                       QStringLiteral("SELLER")),
                  Line(kTv, 2, true, QStringLiteral("TV 32"), QStringLiteral("AMAZON_ONLY"), QStringLiteral("NONE")),
                  Line(kSpeaker, 4)},
                 QStringLiteral("Spring/Restock: A?"));
        describe(QStringLiteral("B-EXP"), kBook, QStringLiteral("B00BIRDS01"), QStringLiteral("X00SBXB001"), QStringLiteral("1.25"));
        describe(QStringLiteral("B-EXP"), kTv, QStringLiteral("B00TV32000"), QStringLiteral("X00SBXT001"), QStringLiteral("1"));
        // Store order of the items: the TV first; one SKU that is not in the
        // batch and one that matches a line only when letter case is ignored.
        addGroup(QStringLiteral("B-EXP"), kGroup, QStringLiteral("Pack group 1"), 1,
                 {kTv, kBook, QStringLiteral("SBX-GONE"), QStringLiteral("sbx-birds-01")});
    }

    // Every unit scanned, or `pending` units still to scan.
    ShipmentRowDataPtr group(qint64 pending = 0) {
        // Each entry is a SKU, its planned units and its scanned units. Pending units come off the
        // book alone: group(2) has 1 of 3 books scanned and both TVs. Values above 3 would make
        // the scanned count negative.
        return groupRecord(kGroup, QStringLiteral("Pack group 1"), {{kTv, 2, 2}, {kBook, 3, 3 - pending}});
    }
    // Scanned into boxes 1 to 3; another pack group's box 1 holds the book too.
    static QList<ShipmentItemPtr> boxesOneToThree() {
        // The lines are out of box order, and two spell their SKU in other letter case, so box 1
        // holds the book under two spellings. Box 4 belongs to the other group only: a box count
        // that ignored the group would reach 4 instead of 3.
        return {scannedLine(kGroup, 1, kBook, 2), scannedLine(kGroup, 3, kBook, 1),
                scannedLine(kGroup, 2, QStringLiteral("sbx-tv-32-fba"), 2),
                scannedLine(kGroup, 1, QStringLiteral("Sbx-Birds-01"), 1), scannedLine(kOtherGroup, 1, kBook, 5),
                scannedLine(kOtherGroup, 4, kTv, 1)};
    }

    // Runs the dialog; `step` works on it while it is shown.
    void run(const ShipmentRowDataPtr& shipment, const QList<ShipmentItemPtr>& scanned,
             const std::function<void(OVExportSTA&)>& step) {
        // Replaces the dialog of an earlier run, so results must be read before the next one.
        dialog = std::make_unique<OVExportSTA>();
        dialog->setStaid(QStringLiteral("B-EXP"));
        dialog->setShipment(shipment);
        dialog->setScannedProducts(scanned);
        // Queued before Modal::run(), which returns only when the dialog is done. Capturing the
        // step by reference is therefore sound, and the cast holds because the next modal dialog
        // is the one made here. Each step has to end the dialog by OK, Cancel or close().
        modal.then([&](QDialog& d) { step(static_cast<OVExportSTA&>(d)); });
        Modal::run(*dialog);
    }
    template <class T>
    static T* child(OVExportSTA& d, const char* name) {
        T* found = d.findChild<T*>(QLatin1String(name));
        // EXPECT is used because ASSERT can't return from a function that yields a value. The name
        // in the output tells which control is missing.
        EXPECT_TRUE(found) << name;
        return found;
    }
    // QAbstractButton covers both the push buttons and the radio buttons.
    static void click(OVExportSTA& d, const char* name) { child<QAbstractButton>(d, name)->click(); }
    static QStringList shownControls(OVExportSTA& d) {
        QStringList shown;
        // This order is also the order of the result, so expected lists must follow it. Visibility
        // means something only while the dialog is shown, so call it from within a step.
        for (const char* name : {"lbl1", "lbl2", "lblOpenSTA", "lblHelp", "lblInvalid", "cmdSelect", "lblFile"}) {
            if (child<QWidget>(d, name)->isVisible()) shown << QLatin1String(name);
        }
        return shown;
    }
    // Writes the own list to `path` through the dialog.
    void exportTo(const ShipmentRowDataPtr& shipment, const QList<ShipmentItemPtr>& scanned, const QString& path) {
        // The panel's answer has to be waiting before OK is clicked. The step chooses no option,
        // since the own list is preselected.
        files.answer(path);
        run(shipment, scanned, [](OVExportSTA& d) { click(d, "cmdOK"); });
    }

    QTemporaryDir dir;
    // Answers are used up in the order given, and an empty path stands for a cancelled panel. The
    // requests are kept, so tests can check what the dialog asked for.
    ScriptedFileDialogs files;
    std::unique_ptr<OVExportSTA> dialog;
};

TEST_F(PackGroupExportTest, OwnListGoldenFiles) {
    struct Case {
        const char* name;
        const char* marketplace;
        QString marketplaceId;
        QList<ShipmentItemPtr> scanned;
    };
    // The first and last cases differ only in the marketplace, so any difference between their
    // golden files comes from it alone.
    const std::vector<Case> cases = {
        {"packlist-no-scans.txt", "AMAZON.COM", kUS, {}},
        {"packlist-boxes.txt", "AMAZON.COM", kUS, boxesOneToThree()},
        {"packlist-metric.txt", "AMAZON.DE", QStringLiteral("A1PA6795UKMFR9"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selected before the dialog is made, so the export runs under the right marketplace.
        selectMarketplace(QString::fromLatin1(c.marketplace), c.marketplaceId);
        const QString path = dir.filePath(QLatin1String(c.name));
        // Alerts add up over the cases, so each one is checked against the count before it.
        const size_t before = alerts.count();
        exportTo(group(), c.scanned, path);
        EXPECT_EQ(readBytes(path), golden(c.name));
        EXPECT_EQ(dialog->selectedOption(), 0);
        EXPECT_FALSE(dialog->isVisible());
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, QStringLiteral("Export successfully!"));
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Export"));
    }
}

TEST_F(PackGroupExportTest, TheSavePanelSuggestsTheBatchNameMadeSafeAndTheListIsWrittenEvenWithUnitsPending) {
    const QString path = dir.filePath(QStringLiteral("pending"));  // the panel's ".txt" is added
    exportTo(group(2), {}, path);
    ASSERT_EQ(files.requests().size(), 1u);
    const FileDialogRequest request = files.requests().front();
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::SaveFile);
    EXPECT_EQ(request.title, QStringLiteral("Pack group 1"));
    // The slash, the colon and the question mark of "Spring/Restock: A?" each become an
    // underscore, while the spaces stay.
    EXPECT_EQ(request.fileName, QStringLiteral("Spring_Restock_ A_.txt"));
    EXPECT_TRUE(request.filter.contains(QStringLiteral("*.txt")));
    // The same bytes as with everything scanned: 1 of 3 books scanned leaves the list unchanged,
    // so the scanned counts don't enter it.
    EXPECT_EQ(readBytes(path + QStringLiteral(".txt")), golden("packlist-no-scans.txt"));
    EXPECT_EQ(dialog->selectedOption(), 0);
}

TEST_F(PackGroupExportTest, SanitizeFileNameReplacesEachOfTheNineCharactersOneForOne) {
    // The first case holds all nine characters. A run isn't merged, so "//" becomes two
    // underscores and the length never changes; umlauts, dashes, dots and the number sign pass
    // through.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("a/b\\c:d*e?f\"g<h>i|j"), QStringLiteral("a_b_c_d_e_f_g_h_i_j")},
        {QStringLiteral("Batch 1/2: ok?"), QStringLiteral("Batch 1_2_ ok_")},
        {QStringLiteral("Frühjahr – Lager.#1"), QStringLiteral("Frühjahr – Lager.#1")},
        {QStringLiteral("//"), QStringLiteral("__")},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(OVExportSTA::sanitizeFileName(in), out) << in.toStdString();
}

TEST_F(PackGroupExportTest, AWriteThatFailsIsShownAndNothingIsLeftBehind) {
    // The target is inside a plain file: the folder cannot hold it.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    // A plain file in place of the folder makes the write fail even for a user whose rights
    // override folder permissions.
    ASSERT_TRUE(ListFileWriter::writeAtomically(blocker, "x", nullptr));
    exportTo(group(), boxesOneToThree(), blocker + QStringLiteral("/list.txt"));
    EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("Export successfully!")));
    ASSERT_GE(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    // The option tells which export was chosen, not whether it was written: it is 0 and the dialog
    // closes despite the failure.
    EXPECT_EQ(dialog->selectedOption(), 0);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(readBytes(blocker), QByteArray("x"));

    // A second export over a longer earlier file replaces it whole, with no
    // temporary file left beside it.
    const QString path = dir.filePath(QStringLiteral("again.txt"));
    // The old content is longer than the new list, so writing over it without cutting it short
    // would leave a tail of "z".
    ASSERT_TRUE(ListFileWriter::writeAtomically(path, QByteArray(4096, 'z'), nullptr));
    exportTo(group(), {}, path);
    EXPECT_EQ(readBytes(path), golden("packlist-no-scans.txt"));
    // entryList() sorts by name, so the expected order is fixed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("again.txt"), QStringLiteral("blocker")}));
}

TEST_F(PackGroupExportTest, ACancelledSavePanelKeepsTheDialogOpen) {
    files.answer(QString());
    bool openAfterCancelledPanel = false;
    // Neither a choice nor the cancelled value, so a step that never ran can't pass for one.
    qint64 optionWhileOpen = -2;
    run(group(), {}, [&](OVExportSTA& d) {
        click(d, "cmdOK");
        openAfterCancelledPanel = d.isVisible();
        optionWhileOpen = d.selectedOption();
        click(d, "cmdCancel");
    });
    EXPECT_TRUE(openAfterCancelledPanel);
    // OK has already recorded the choice although the panel was cancelled; the later Cancel turns
    // it into -1.
    EXPECT_EQ(optionWhileOpen, 0);
    EXPECT_EQ(dialog->selectedOption(), -1);
    EXPECT_EQ(alerts.count(), 0u);
}

// The panel itself, typed into: an earlier "x.txt" and the seller typing "x"
// is a question; declined, the earlier list stays as it was and the dialog
// stays open.
TEST_F(PackGroupExportTest, TypingTheNameOfAnEarlierListAsksBeforeReplacingIt) {
    const QString earlier = dir.filePath(QStringLiteral("x.txt"));
    ASSERT_TRUE(ListFileWriter::writeAtomically(earlier, "earlier list", nullptr));
    // The seller types "x", but the file on disk is "x.txt". The question therefore has to be
    // asked about the name with its ending added; a look for "x" alone would find nothing.
    SavePanelDriver panel(dir.path(), QStringLiteral("x"));
    alerts.answer(kAlertSecondButton);  // Cancel
    bool openAfterDeclining = false;
    run(group(), {}, [&](OVExportSTA& d) {
        click(d, "cmdOK");
        openAfterDeclining = d.isVisible();
        click(d, "cmdCancel");
    });
    EXPECT_EQ(panel.panelsOpened(), 1);
    EXPECT_TRUE(panel.stayedOpenAfterSave());
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("\u201Cx.txt\u201D already exists. Do you want to replace it?"));
    EXPECT_TRUE(openAfterDeclining);
    EXPECT_EQ(readBytes(earlier), QByteArray("earlier list"));

    // The driver is still in place and types the same name into the second panel. This time the
    // question is accepted, so the earlier list is replaced.
    alerts.answer(kAlertFirstButton);  // Replace
    run(group(), {}, [](OVExportSTA& d) { click(d, "cmdOK"); });
    EXPECT_EQ(readBytes(earlier), golden("packlist-no-scans.txt"));
    EXPECT_EQ(alerts.last().message, QStringLiteral("Export successfully!"));
}

TEST_F(PackGroupExportTest, LayoutsFollowTheOptionAndThePendingUnits) {
    struct Case {
        const char* what;
        qint64 pending;
        QStringList ownList;
        QStringList spreadsheet;
    };
    // The four controls the spreadsheet layout shows whether or not units are pending. The own
    // list shows none of the seven that are looked at.
    const QStringList links = {QStringLiteral("lbl1"), QStringLiteral("lbl2"), QStringLiteral("lblOpenSTA"),
                               QStringLiteral("lblHelp")};
    const std::vector<Case> cases = {
        {"all scanned", 0, {}, links + QStringList{QStringLiteral("cmdSelect"), QStringLiteral("lblFile")}},
        {"two units pending", 2, {}, links + QStringList{QStringLiteral("lblInvalid")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each layout is visited twice, so a control that one switch forgets to hide or show again
        // is noticed.
        run(group(c.pending), {}, [&](OVExportSTA& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Spring/Restock: A?"));
            EXPECT_EQ(child<QLabel>(d, "lblSelectOptionTitle")->text(),
                      QStringLiteral("Please select an export option: Pack group 1"));
            EXPECT_TRUE(child<QRadioButton>(d, "optOrvanta")->isChecked());
            EXPECT_FALSE(child<QRadioButton>(d, "optSTA")->isChecked());
            EXPECT_EQ(shownControls(d), c.ownList);
            EXPECT_EQ(d.allowExportSTA(), c.pending == 0);
            click(d, "optSTA");
            EXPECT_FALSE(child<QRadioButton>(d, "optOrvanta")->isChecked());
            EXPECT_EQ(shownControls(d), c.spreadsheet);
            click(d, "optOrvanta");
            EXPECT_EQ(shownControls(d), c.ownList);
            click(d, "optSTA");
            EXPECT_EQ(shownControls(d), c.spreadsheet);
            d.close();  // the title bar's close
        });
        EXPECT_EQ(dialog->selectedOption(), -1);
    }
    // Read from the last dialog run, so the case with 2 pending units must stay last in the table.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("lblInvalid"))->text(),
              QStringLiteral("Cannot export because there are some pending products (2) need to be scanned in the "
                             "'Pack group 1'\n\nPlease scan all products in this pack group"));
}

TEST_F(PackGroupExportTest, TheSpreadsheetOptionIsRefusedWhileUnitsArePendingOrWithoutAFile) {
    struct Case {
        const char* what;
        qint64 pending;
        QString refusal;
    };
    // With 1 unit pending no file is chosen either, yet the refusal speaks of scanning: pending
    // units are checked before the file.
    const std::vector<Case> cases = {
        {"units pending", 1, QStringLiteral("Please scan all items in the pack group to export")},
        {"no file", 0, QStringLiteral("Please select the Excel file you downloaded from Amazon")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = alerts.count();
        bool stayedOpen = false;
        run(group(c.pending), {}, [&](OVExportSTA& d) {
            click(d, "optSTA");
            click(d, "cmdOK");
            stayedOpen = d.isVisible();
            click(d, "cmdCancel");
        });
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, c.refusal);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Invalid"));
        EXPECT_EQ(dialog->selectedOption(), -1);
        EXPECT_EQ(dialog->SelectedExcelFileName(), QString());
    }
}

TEST_F(PackGroupExportTest, APickedSpreadsheetIsHandedBackAndSurvivesSwitchingLayouts) {
    // The spreadsheet is never created on disk, so the dialog is expected to hand back the path
    // without asking whether the file exists.
    const QString sheet = dir.filePath(QStringLiteral("box-content.xlsx"));
    // Both answers are queued now and used by the two clicks on the select button in turn.
    files.answer(QString());  // a first pick cancelled changes nothing
    files.answer(sheet);
    run(group(), {}, [&](OVExportSTA& d) {
        click(d, "optSTA");
        click(d, "cmdSelect");
        EXPECT_EQ(child<QLabel>(d, "lblFile")->text(), QStringLiteral("(no file selected)"));
        click(d, "cmdSelect");
        EXPECT_EQ(child<QLabel>(d, "lblFile")->text(), sheet);
        click(d, "optOrvanta");
        click(d, "optSTA");
        click(d, "cmdOK");
    });
    EXPECT_EQ(dialog->selectedOption(), 1);
    EXPECT_EQ(dialog->SelectedExcelFileName(), sheet);
    // Two picks and two requests: OK with the spreadsheet option opens no panel of its own.
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[0].kind, FileDialogRequest::Kind::OpenFile);
    EXPECT_EQ(files.requests()[0].directory, QDir::homePath());
    EXPECT_TRUE(files.requests()[0].filter.contains(QStringLiteral("*.xlsx")));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(PackGroupExportTest, ShowsThePlanAndHelpLinks) {
    // value(0) would give null for an empty result, so this relies on the batch stored by SetUp().
    // The plan ID and both settings are in place before the dialog opens, because the step reads
    // the links as soon as it is shown.
    ctx()->fetchObjects<Batch>(Batch::fetchRequest()).value(0)->setInboundplanid(QStringLiteral("wfEXP0001"));
    save();
    Settings::shared().setValue(QStringLiteral("SellerCentralURL_US"), QStringLiteral("https://sc-us.example.test/"));
    Settings::shared().setValue(QStringLiteral("STAHelpExportPackListURL"), QStringLiteral("https://help.example.test/a/42"));
    run(group(), {}, [&](OVExportSTA& d) {
        QLabel* plan = child<QLabel>(d, "lblOpenSTA");
        // The base address from the settings ends in a slash, and the page and the plan ID are
        // added to it. The property holds the bare address, apart from the markup of the label.
        EXPECT_EQ(plan->property("linkAddress").toString(),
                  QStringLiteral("https://sc-us.example.test/fba/sendtoamazon?wf=wfEXP0001"));
        EXPECT_TRUE(plan->text().contains(QStringLiteral(">Click here to open the STA</a>")));
        QLabel* help = child<QLabel>(d, "lblHelp");
        EXPECT_EQ(help->property("linkAddress").toString(), QStringLiteral("https://help.example.test/a/42"));
        EXPECT_TRUE(help->text().contains(QStringLiteral(">Click here if you need help?</a>")));
        click(d, "cmdCancel");
    });
    EXPECT_EQ(dialog->selectedOption(), -1);
}

TEST(PackGroupList, MaxBoxCountsOnlyThePackGroupsOwnLines) {
    auto line = [](const QString& group, qint64 box) {
        auto s = std::make_shared<ShipmentItem>();
        s->ShipmentId = group;
        s->BoxNumber = box;
        return s;
    };
    EXPECT_EQ(PackGroupList::maxBox({}, QStringLiteral("g")), 0);
    // The highest number counts, not the number of lines or the last one: boxes 2, 5 and 1 of "g"
    // give 5, and box 9 of "h" is passed over. A group without lines gives 0.
    EXPECT_EQ(PackGroupList::maxBox({line("g", 2), line("h", 9), line("g", 5), line("g", 1)}, QStringLiteral("g")), 5);
    EXPECT_EQ(PackGroupList::maxBox({line("h", 9)}, QStringLiteral("g")), 0);
}

}  // namespace
}  // namespace statest
