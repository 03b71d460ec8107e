#pragma once
#include <QDialog>
#include <QPointer>
#include <QList>

#include <optional>

class OVNoteBuilder;
class QPlainTextEdit;
class QPushButton;
class StoreObject;

// The note column editor: the snippets of one column of the note builder for
// one category, edited as plain text, one snippet per line. Save replaces
// that column's rows of that category (and nothing else) in one store
// transaction and has the builder rebuild the column; when the write fails,
// the stored rows stay as they were, nothing of the save is left pending in
// the main context, the error is shown and the editor stays open with its
// text. Closing from the title bar (or Escape) saves nothing.
// Run modally by OVNoteBuilder::showEdit; main store context, GUI thread.
class OVEditNote : public QDialog {
    Q_OBJECT
public:
    explicit OVEditNote(QWidget* parent = nullptr);

    qint32 ord = 0;    // the column, 1 to 6 (entity Note1 ... Note6)
    qint32 catId = 0;  // the category whose snippets are edited
    QPointer<OVNoteBuilder> mMainScreen;  // told after a save

    // Loads the text, once (the opener calls it before the modal run).
    void windowDidLoad();
    // Fills the text from the store: the rows of the column and category in
    // their order, a line feed before each once the text is not empty.
    void LoadData();
    // Save: replaces the rows, tells the builder and ends the modal run.
    void cmdSaveClick();
    // Marks the column's rows of the category deleted in the main context
    // (not saved); answers them, or nothing when the fetch failed (shown).
    std::optional<QList<StoreObject*>> deleteNote();
    // The title bar's close: ends the modal run without saving.
    bool windowShouldClose();

    QString text() const;

public slots:
    void reject() override;

private:
    QPlainTextEdit* m_textView = nullptr;  // in the scroll view txtNote
    QPushButton* cmdSave = nullptr;
    bool m_loaded = false;
};
