// The note column editor opened from the builder: the text it loads, how a
// save splits it into rows, what else it leaves alone, and a save the store
// refuses.
#include "NoteBuilderTestSupport.h"

#include "app/store/PersistentStore.h"
#include "preferences/NoteLines.h"
#include "preferences/OVEditNote.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace notetest;

namespace {

constexpr qint32 kBooks = OVNoteBuilder::kDefaultCategoryId;
constexpr qint32 kToys = 54;

}  // namespace

class NoteEditor : public NoteBuilderTest {
protected:
    // Opens the editor of a column from its edit button; `inside` runs while it is open.
    void edit(OVNoteBuilder& builder, int column, const std::function<void(OVEditNote&)>& inside) {
        modal.then([&](QDialog& dialog) { inside(dynamic_cast<OVEditNote&>(dialog)); });
        child<QPushButton>(builder, QStringLiteral("cmdBtt%1").arg(column).toLatin1().constData())->click();
    }
    static QPlainTextEdit* textOf(OVEditNote& editor) { return child<QPlainTextEdit>(editor, "txtNote"); }
    static void save(OVEditNote& editor) { child<QPushButton>(editor, "cmdSave")->click(); }
};

TEST(NoteLines, EveryLineBreakCharacterEndsALineOnItsOwn) {
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {QStringLiteral("one\r\ntwo"), {"one", "", "two"}},
        {QStringLiteral("a\u000Bb\u000Cc\rd\u0085e\u2028f\u2029g"), {"a", "b", "c", "d", "e", "f", "g"}},
        {QStringLiteral("\n"), {"", ""}},
        {QString(), {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(NoteLines::split(c.text), c.lines) << c.text.toStdString();
    // Joining leaves no line for empty snippets before the first one.
    EXPECT_EQ(NoteLines::join({"", "", "a", "", "b", ""}), QStringLiteral("a\n\nb\n"));
    EXPECT_EQ(NoteLines::join({"", ""}), QString());
}

TEST_F(NoteEditor, ASaveSplitsAtEveryLineBreakAndNumbersTheLines) {
    struct Case {
        const char* what;
        QString text;
        QStringList rows;
    };
    const Case cases[] = {
        {"line feeds", "one\ntwo\nthree", {"one", "two", "three"}},
        {"a final line feed gives a last, empty row", "one\ntwo\n", {"one", "two", ""}},
        {"the other breaks, each on its own",
         QStringLiteral("a\u000Bb\u000Cc\u0085d\u2028e\u2029f"),
         {"a", "b", "c", "d", "e", "f"}},
        {"blank lines and duplicates are kept", "same\n\nsame", {"same", "", "same"}},
        {"the empty text is one empty row", "", {""}},
    };
    OVNoteBuilder builder;
    builder.showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit(builder, 3, [&](OVEditNote& editor) {
            textOf(editor)->setPlainText(c.text);
            save(editor);
            EXPECT_FALSE(editor.isVisible());
        });
        EXPECT_EQ(storedNames(3, kBooks), c.rows);
        // ord runs 1, 2, 3 ... in line order.
        const QList<StoreObject*> rows = context()->fetch(
            FetchRequest(QStringLiteral("Note3")).where(Predicate::equal(QStringLiteral("catid"), kBooks)).sortedBy(QStringLiteral("ord")));
        for (qsizetype k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k]->value(QStringLiteral("ord")).toInt(), k + 1);
        // The builder shows a button for each non-empty line.
        QStringList buttons;
        for (const QString& row : c.rows) {
            if (!row.isEmpty()) buttons << row;
        }
        EXPECT_EQ(snippetTitles(builder, 3), buttons);
    }
    EXPECT_FALSE(context()->hasChanges());
}

TEST_F(NoteEditor, LoadingDropsLeadingEmptyRowsAndKeepsLaterOnesAsBlankLines) {
    addSnippet(4, kToys, QString(), 1);
    addSnippet(4, kToys, QStringLiteral("first"), 2);
    addSnippet(4, kToys, QString(), 3);
    addSnippet(4, kToys, QStringLiteral("last"), 4);
    addSnippet(4, kToys, QString(), 5);
    saveStore();
    OVNoteBuilder builder;
    builder.showWindow();
    auto* category = child<QComboBox>(builder, "cboCategory");
    category->setCurrentIndex(category->findText(QStringLiteral("Toys & Games")));
    edit(builder, 4, [&](OVEditNote& editor) {
        EXPECT_EQ(textOf(editor)->toPlainText(), QStringLiteral("first\n\nlast\n"));
        editor.close();  // the title bar: nothing is saved
    });
    EXPECT_EQ(storedNames(4, kToys), (QStringList{"", "first", "", "last", ""}));
    EXPECT_EQ(modal.opened(), (std::vector<QString>{QStringLiteral("OVEditNote")}));
}

TEST_F(NoteEditor, ASaveReplacesOnlyThatColumnOfThatCategoryAndRebuildsOnlyThatColumn) {
    addSnippet(1, kToys, QStringLiteral("Toys stay"), 1);
    saveStore();
    const QStringList booksColumn2 = storedNames(2, kBooks);
    OVNoteBuilder builder;
    builder.showWindow();
    snippet(builder, 1, QStringLiteral("Book in good condition."))->click();
    QPushButton* column2Choice = snippet(builder, 2, QStringLiteral("Name or gift inscription inside book."));
    column2Choice->click();

    edit(builder, 1, [&](OVEditNote& editor) {
        EXPECT_EQ(editor.catId, kBooks);
        EXPECT_EQ(editor.ord, 1);
        textOf(editor)->setPlainText(QStringLiteral("Like new.\nBook in good condition."));
        save(editor);
    });
    EXPECT_EQ(storedNames(1, kBooks), (QStringList{"Like new.", "Book in good condition."}));
    EXPECT_EQ(storedNames(1, kToys), (QStringList{"Toys stay"}));
    EXPECT_EQ(storedNames(2, kBooks), booksColumn2);
    // Column 1 is rebuilt with its buttons released; the note keeps what was chosen.
    EXPECT_EQ(snippetTitles(builder, 1), (QStringList{"Like new.", "Book in good condition."}));
    EXPECT_FALSE(snippet(builder, 1, QStringLiteral("Book in good condition."))->isChecked());
    EXPECT_TRUE(column2Choice->isChecked());
    EXPECT_EQ(builder.SelectedNotes,
              (QStringList{"Book in good condition.", "Name or gift inscription inside book."}));
}

TEST_F(NoteEditor, AStoreThatRefusesTheSaveKeepsTheRowsAndTheEditorWithItsText) {
    const QStringList before = storedNames(5, kBooks);
    // Work of others waits in the main context for its next save.
    auto* pending = context()->insertNewObject<ScanListObject>();
    pending->setRowno(7);
    OVNoteBuilder builder;
    builder.showWindow();
    QPushButton* tight = snippet(builder, 5, QStringLiteral("Binding is tight."));
    tight->click();

    edit(builder, 5, [&](OVEditNote& editor) {
        textOf(editor)->setPlainText(QStringLiteral("Spine uncreased."));
        fx.app->persistentStoreCoordinator()->failNextSaves(1, StoreError::kSaveFailed);
        save(editor);
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(textOf(editor)->toPlainText(), QStringLiteral("Spine uncreased."));
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        // Nothing of this save waits in the main context; the others' work does.
        EXPECT_EQ(context()->insertedObjects(), (QList<StoreObject*>{pending}));
        EXPECT_TRUE(context()->deletedObjects().isEmpty());
        EXPECT_EQ(storedNames(5, kBooks), before);
        // The builder was not told: its column is as it was.
        EXPECT_TRUE(tight->isChecked());

        // A second Save goes through.
        save(editor);
        EXPECT_FALSE(editor.isVisible());
    });
    EXPECT_EQ(storedNames(5, kBooks), (QStringList{"Spine uncreased."}));
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(snippetTitles(builder, 5), (QStringList{"Spine uncreased."}));
}
