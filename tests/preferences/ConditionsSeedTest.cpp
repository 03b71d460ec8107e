// The first-launch seed of conditions, condition notes and settings, the
// note categories and snippet columns, and the two condition lists.
#include "PreferencesTestSupport.h"

#include "app/Utilities.h"
#include <QDir>
#include "preferences/OVConditionsController.h"
#include "platform/Paths.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "preferences/NoteCategorySeed.h"
#include "preferences/Preferences.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

using namespace preftest;

namespace {

QStringList texts(const QList<StoreObject*>& rows, const char* key) {
    QStringList out;
    for (StoreObject* row : rows) out << row->value(QLatin1String(key)).toString();
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace

class ConditionsSeed : public PreferencesTest {
protected:
    StoreContext* context() { return fx.mainContext(); }

    QList<StoreObject*> fetch(const QString& entity, const char* sortKey = nullptr) {
        FetchRequest request(entity);
        if (sortKey) request.sortedBy(QLatin1String(sortKey));
        return context()->fetch(request);
    }

    void TearDown() override { Preferences::uninstall(); }
};

TEST_F(ConditionsSeed, AFreshProfileIsSeededOnceAndASecondStartChangesNothing) {
    ASSERT_FALSE(Settings::shared().contains(QStringLiteral("firstLaunch")));
    Preferences::install();
    ASSERT_NE(Preferences::controller(), nullptr);

    // Conditions, sorted by index, with New last.
    const QList<StoreObject*> conditions = fetch(QStringLiteral("Condition"), "index");
    EXPECT_EQ(texts(conditions, "message"),
              (QStringList{"UsedLikeNew", "UsedVeryGood", "UsedGood", "UsedAcceptable", "CollectibleLikeNew",
                           "CollectibleVeryGood", "CollectibleGood", "CollectibleAcceptable", "New"}));
    EXPECT_EQ(conditions.last()->value(QStringLiteral("index")).toInt(), 11);
    EXPECT_TRUE(conditions.first()->value(QStringLiteral("creationDate")).toDateTime().isValid());
    const QList<StoreObject*> notes = fetch(QStringLiteral("ConditionNotes"), "index");
    ASSERT_EQ(notes.size(), 5);
    EXPECT_EQ(texts(notes, "associatedConditionMessage"),
              (QStringList{"UsedVeryGood", "UsedGood", "UsedGood", "UsedAcceptable", "New"}));
    EXPECT_EQ(notes.last()->value(QStringLiteral("message")).toString(),
              QStringLiteral("Brand New Book.  Ships direct from Amazon!"));
    EXPECT_FALSE(context()->hasChanges());

    // The thirteen first-launch settings.
    const QMap<QString, QString> firstLaunch{
        {"firstLaunch", "1"},  {"CalculatorType", "fba"}, {"FirstPound", "2.66"},   {"AdditionalPound", "0.51"},
        {"skuPrefix", "Orvanta"}, {"skuNumber", "1"},     {"totalPrice", "25"},     {"quantity", "1"},
        {"pricePerUnit", "1"}, {"minPrice", "1"},         {"maxPrice", "499"},      {"addexistingsku", "1"},
        {"ListPrice", "0"}};
    for (auto it = firstLaunch.cbegin(); it != firstLaunch.cend(); ++it) {
        EXPECT_EQ(Settings::shared().stringValue(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_TRUE(Settings::shared().boolValue(QStringLiteral("firstLaunch")));

    // The 41 categories and the built-in snippets of the six columns, all under Books.
    const QList<StoreObject*> categories = fetch(QStringLiteral("Category"), "ord");
    ASSERT_EQ(categories.size(), 41);
    EXPECT_EQ(categories[6]->value(QStringLiteral("name")).toString(), QStringLiteral("Books"));
    EXPECT_EQ(categories[6]->value(QStringLiteral("id")).toInt(), 13);
    EXPECT_EQ(categories[10]->value(QStringLiteral("id")).toInt(), 23);
    EXPECT_EQ(categories.last()->value(QStringLiteral("name")).toString(), QStringLiteral("Whole Foods Market"));
    const int perColumn[] = {4, 4, 4, 4, 3, 4};
    for (int column = 1; column <= 6; ++column) {
        const QList<StoreObject*> rows = fetch(QStringLiteral("Note%1").arg(column), "ord");
        ASSERT_EQ(rows.size(), perColumn[column - 1]) << column;
        for (int k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k]->value(QStringLiteral("catid")).toInt(), 13);
            EXPECT_EQ(rows[k]->value(QStringLiteral("ord")).toInt(), k + 1);
        }
        EXPECT_EQ(texts(rows, "name"), NoteCategorySeed::defaultNotes(column));
    }
    EXPECT_EQ(setting("AlreadyMigrateNotes"), QStringLiteral("1"));
    EXPECT_TRUE(Commands::isAvailable(QLatin1String(PreferencesCommands::kPreferences)));

    // A second start: nothing is seeded again and the seller's values stay.
    store("minPrice", "7");
    Preferences::uninstall();
    EXPECT_FALSE(CommandHandlers::hasHandler(QLatin1String(PreferencesCommands::kPreferences)));
    Preferences::install();
    EXPECT_EQ(fetch(QStringLiteral("Condition")).size(), 9);
    EXPECT_EQ(fetch(QStringLiteral("ConditionNotes")).size(), 5);
    EXPECT_EQ(fetch(QStringLiteral("Category")).size(), 41);
    EXPECT_EQ(fetch(QStringLiteral("Note5")).size(), 3);
    EXPECT_EQ(setting("minPrice"), QStringLiteral("7"));
}

TEST_F(ConditionsSeed, ALostSettingsFileWithAKeptStoreAddsNoSecondSetOfConditions) {
    Preferences::install();
    ASSERT_EQ(fetch(QStringLiteral("Condition")).size(), 9);
    Preferences::uninstall();

    // The settings file goes; the store stays.
    for (const char* key : {"firstLaunch", "CalculatorType", "FirstPound", "AdditionalPound", "skuPrefix", "skuNumber",
                            "totalPrice", "quantity", "pricePerUnit", "minPrice", "maxPrice", "addexistingsku",
                            "ListPrice", "AlreadyMigrateNotes"}) {
        Settings::shared().remove(QLatin1String(key));
    }
    ASSERT_FALSE(Settings::shared().contains(QStringLiteral("firstLaunch")));
    Preferences::install();
    EXPECT_EQ(fetch(QStringLiteral("Condition")).size(), 9);
    EXPECT_EQ(fetch(QStringLiteral("ConditionNotes")).size(), 5);
    // The first settings are written again, and the seed is marked done.
    EXPECT_TRUE(Settings::shared().boolValue(QStringLiteral("firstLaunch")));
    EXPECT_EQ(setting("CalculatorType"), QStringLiteral("fba"));
    EXPECT_FALSE(context()->hasChanges());
}

TEST_F(ConditionsSeed, TheSeedIsMarkedDoneOnlyOnceItWasSaved) {
    // A save that fails: nothing is marked, nothing half-seeded waits.
    // (The window and its condition pane each try the seed at start-up.)
    fx.app->persistentStoreCoordinator()->failNextSaves(2, StoreError::kSaveFailed);
    Preferences::install();
    EXPECT_FALSE(Settings::shared().contains(QStringLiteral("firstLaunch")));
    EXPECT_TRUE(fetch(QStringLiteral("Condition")).isEmpty());
    EXPECT_TRUE(fetch(QStringLiteral("ConditionNotes")).isEmpty());
    Preferences::uninstall();

    // The next start seeds.
    Preferences::install();
    EXPECT_EQ(fetch(QStringLiteral("Condition")).size(), 9);
    EXPECT_TRUE(Settings::shared().boolValue(QStringLiteral("firstLaunch")));
}

TEST(ConditionsSeedClosedStore, AStoreThatDidNotOpenIsNotMarkedSeeded) {
    ScriptedAlerts alerts;
    QDir().mkpath(Paths::dataFolder());
    QFile garbage(QDir(Paths::dataFolder()).filePath(PersistentStore::kStoreFileName));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, '\x7f'));
    garbage.close();
    AppDelegate app;
    ASSERT_FALSE(app.managedObjectContext()->isOpen());
    OVConditionsController::seedFirstLaunch();
    EXPECT_FALSE(Settings::shared().contains(QStringLiteral("firstLaunch")));
}

TEST_F(ConditionsSeed, ThePreferencesCommandOpensTheWindowAndTheMainScreenRereadsAfterAClose) {
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    connectAccount(kUS);
    Preferences::install();
    QWidget mainScreen;
    modal.then([](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    });
    EXPECT_TRUE(CommandHandlers::trigger(QLatin1String(PreferencesCommands::kPreferences), &mainScreen));
    EXPECT_EQ(modal.opened(), (std::vector<QString>{QStringLiteral("settingsWindow")}));
    EXPECT_EQ(Preferences::controller()->mOrvantaController, &mainScreen);
    EXPECT_EQ(hooks, (std::vector<QString>{QLatin1String(PreferencesCommands::kReloadConditionNotes),
                                           QLatin1String(PreferencesCommands::kReloadSettings)}));
}

TEST_F(ConditionsSeed, LegacyNoteFilesAreMovedLineByLine) {
    // Categories exist and the files were never moved.
    NoteCategorySeed::createCategory();
    writeFile(Utilities::getNoteFile(1), "Clean copy.\r\nClean copy.\nSpine creased.");
    writeFile(Utilities::getNoteFile(2), "");
    writeFile(Utilities::getNoteFile(3), "Caf\xc3\xa9 stain.");
    writeFile(Utilities::getNoteFile(4), "Already here.\nNew line.");
    // A snippet already stored in column 4, under another category.
    StoreObject* existing = context()->insertNewObject(QStringLiteral("Note4"));
    existing->setValue(QStringLiteral("name"), QStringLiteral("Already here."));
    existing->setValue(QStringLiteral("catid"), 7);
    existing->setValue(QStringLiteral("ord"), 1);
    ASSERT_TRUE(context()->save());

    NoteCategorySeed::moveNoteFiles(false);

    // Each line-break character ends a line: "\r\n" leaves an empty line between.
    EXPECT_EQ(texts(fetch(QStringLiteral("Note1"), "ord"), "name"),
              (QStringList{"Clean copy.", "", "Clean copy.", "Spine creased."}));
    // An empty file gives one empty snippet.
    EXPECT_EQ(texts(fetch(QStringLiteral("Note2")), "name"), QStringList{QString()});
    // Bytes outside ASCII: nothing from that file, and the column counts as moved.
    EXPECT_TRUE(fetch(QStringLiteral("Note3")).isEmpty());
    // A line stored already is skipped; the added line keeps its line number.
    const QList<StoreObject*> column4 = fetch(QStringLiteral("Note4"), "ord");
    ASSERT_EQ(column4.size(), 2);
    EXPECT_EQ(column4[1]->value(QStringLiteral("name")).toString(), QStringLiteral("New line."));
    EXPECT_EQ(column4[1]->value(QStringLiteral("ord")).toInt(), 2);
    EXPECT_EQ(column4[1]->value(QStringLiteral("catid")).toInt(), 13);
    // Columns without a file get the built-in snippets.
    EXPECT_EQ(fetch(QStringLiteral("Note6")).size(), 4);
    EXPECT_EQ(setting("AlreadyMigrateNotes"), QStringLiteral("1"));
    // The files stay where they are.
    EXPECT_TRUE(QFile::exists(Utilities::getNoteFile(1)));

    // Moved: a later start reads nothing.
    writeFile(Utilities::getNoteFile(5), "Another line.");
    NoteCategorySeed::seedAtStartup();
    EXPECT_EQ(fetch(QStringLiteral("Note5")).size(), 3);
}

TEST_F(ConditionsSeed, AnEmptiedStoreIsSeededAgainWhateverTheSettingSays) {
    store("AlreadyMigrateNotes", "1");
    NoteCategorySeed::seedAtStartup();
    EXPECT_EQ(fetch(QStringLiteral("Category")).size(), 41);
    EXPECT_EQ(fetch(QStringLiteral("Note1")).size(), 4);
    // With categories present and the key set, nothing is read or written.
    for (StoreObject* row : fetch(QStringLiteral("Note1"))) context()->deleteObject(row);
    ASSERT_TRUE(context()->save());
    NoteCategorySeed::seedAtStartup();
    EXPECT_TRUE(fetch(QStringLiteral("Note1")).isEmpty());
    EXPECT_EQ(fetch(QStringLiteral("Category")).size(), 41);
}

TEST_F(ConditionsSeed, UpAndDownExchangeTextsOfNeighbouringRows) {
    OVConditionsNotesController& w = window();
    ASSERT_NE(w.conditionArrayController, nullptr);
    ASSERT_EQ(w.conditionArrayController->rowCount(), 9);

    // The third condition up: rows 2 and 3 exchange their codes, row 2 is
    // selected and the store is saved; the index values stay.
    w.conditionTable->selectRow(2);
    w.cmdConditionUp->click();
    QList<StoreObject*> conditions = fetch(QStringLiteral("Condition"), "index");
    EXPECT_EQ(texts(conditions, "message").mid(0, 3), (QStringList{"UsedLikeNew", "UsedGood", "UsedVeryGood"}));
    EXPECT_EQ(conditions[1]->value(QStringLiteral("index")).toInt(), 2);
    EXPECT_EQ(w.conditionTable->selectionModel()->selectedRows().first().row(), 1);
    EXPECT_FALSE(context()->hasChanges());

    // At the first row up does nothing; down is kept for the next save.
    w.conditionTable->selectRow(0);
    w.cmdConditionUp->click();
    EXPECT_FALSE(context()->hasChanges());
    w.cmdConditionDown->click();
    EXPECT_TRUE(context()->hasChanges());
    EXPECT_EQ(texts(fetch(QStringLiteral("Condition"), "index"), "message").mid(0, 2),
              (QStringList{"UsedGood", "UsedLikeNew"}));
    ASSERT_TRUE(context()->save());

    // The note list's down button (tag 677) moves the note with its condition.
    w.conditionNotesTable->selectRow(0);
    w.cmdNoteDown->click();
    QList<StoreObject*> notes = fetch(QStringLiteral("ConditionNotes"), "index");
    EXPECT_EQ(notes[1]->value(QStringLiteral("message")).toString(),
              QStringLiteral("Pages are clean with no markings. Ships direct from Amazon!"));
    EXPECT_EQ(notes[1]->value(QStringLiteral("associatedConditionMessage")).toString(), QStringLiteral("UsedVeryGood"));
    EXPECT_EQ(notes[0]->value(QStringLiteral("associatedConditionMessage")).toString(), QStringLiteral("UsedGood"));
    // The up button (tag 678) as well.
    w.cmdNoteUp->click();
    notes = fetch(QStringLiteral("ConditionNotes"), "index");
    EXPECT_EQ(notes[0]->value(QStringLiteral("associatedConditionMessage")).toString(), QStringLiteral("UsedVeryGood"));

    // A button with another tag on the same list moves only the text.
    QPushButton other;
    other.setProperty("tag", 5);
    w.conditionTable->selectRow(3);
    const QStringList before = texts(fetch(QStringLiteral("Condition"), "index"), "message");
    w.downButtonClicked(&other);
    const QStringList after = texts(fetch(QStringLiteral("Condition"), "index"), "message");
    EXPECT_EQ(after[3], before[4]);
    EXPECT_EQ(after[4], before[3]);
}

TEST_F(ConditionsSeed, DeleteRemovesTheSelectedConditionOnlyWhenOneIsSelected) {
    OVConditionsNotesController& w = window();
    w.conditionTable->clearSelection();
    w.cmdDeleteNote->click();
    EXPECT_EQ(fetch(QStringLiteral("Condition")).size(), 9);
    w.conditionTable->selectRow(8);
    w.cmdDeleteNote->click();
    const QList<StoreObject*> left = fetch(QStringLiteral("Condition"), "index");
    EXPECT_EQ(left.size(), 8);
    EXPECT_FALSE(texts(left, "message").contains(QStringLiteral("New")));
    EXPECT_EQ(w.conditionArrayController->rowCount(), 8);
}
