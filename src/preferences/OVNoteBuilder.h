#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class OVEditNote;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// The condition-note builder: the seller composes a condition note by
// clicking snippets. A category combo chooses the product category; six
// columns show that category's snippets (rows of Note1 ... Note6) as
// buttons; each click adds or drops one snippet, and the note is the chosen
// snippets in click order joined by a blank. Ten condition buttons show and
// change the item condition (at most one on); a field takes the quantity.
//
// Two modes, chosen by the opener before showWindow():
// - main-screen mode (FromDetailedScreen false): a floating window that
//   stays open; Finish hands the note to mMainScreen;
// - detailed mode: run modally by the detailed listing window; Finish sets
//   FormClosedOK, SelectedNote and SelectedQuantity and ends the run, Close
//   (or the title bar, or Escape) ends it with FormClosedOK false.
//
// The window is set up at its first showWindow(); what it chose (category,
// columns, quantity, condition buttons) stays from one opening to the next,
// and the opener's Reset() clears the chosen snippets and the note.
// Main store context, GUI thread. Store failures are logged and shown.
class OVNoteBuilder : public QDialog {
    Q_OBJECT
public:
    explicit OVNoteBuilder(QWidget* parent = nullptr);
    ~OVNoteBuilder() override;

    // ---- properties the openers set and read
    // Main-screen mode: receives the note at each Finish (the main screen's
    // AssignNote). May be empty.
    std::function<void(const QString& note)> mMainScreen;
    QStringList SelectedNotes;         // the chosen snippets, in click order
    QString SelectedCondition;         // preselected by the opener; the clicked condition after a click
    QString SelectedNote;              // detailed mode: the note at Finish
    bool FromDetailedScreen = false;
    bool FormClosedOK = false;         // detailed mode: left with Finish
    qint32 SelectedQuantity = 0;       // detailed mode: the quantity at Finish

    // The category every seeded snippet belongs to; preselected.
    static constexpr int kDefaultCategoryId = 13;
    static constexpr int kColumns = 6;

    // ---- operations
    // Window set-up, once, at the first showWindow().
    void windowDidLoad();
    void loadNoteByCategory(qint32 catId);
    void loadSelectedConditions();
    void loadCateory();
    // The id of the first category of that exact name; 0 when none.
    qint32 getCatIdByName(const QString& name);
    // The category combo's selection changed: rebuilds the six columns; the
    // chosen snippets and the note stay.
    void comboBoxSelectionDidChange();
    // Shows the window (setting it up the first time) and preselects the
    // condition button of SelectedCondition when it is not empty. Does not
    // run it modally: the detailed opener runs it through Modal afterwards.
    void showWindow();
    // Clears the chosen snippets and the note and releases every snippet
    // button; category, quantity and condition buttons stay.
    void Reset();
    void resetBtts(int column);
    // Rebuilds one column's snippet buttons from the store.
    void LoadData_catId(int column, qint32 catId);
    void cmdCloseClick();
    void cmdFinishClick();
    void cmdResetClick();
    // A snippet button was clicked: chooses or drops its snippet.
    void BttClick(QPushButton* button);
    void cmdEdit1Client();
    void cmdEdit2Click();
    void cmdEdit3Click();
    void cmdEdit4Click();
    void cmdEdit5Click();
    void cmdEdit6Click();
    // Called by the column editor after a save: rebuilds that column.
    void SaveFile_catId(int column, qint32 catId);
    // Opens the column editor for the column and the chosen category (modal).
    void showEdit(int column);
    // A condition button was clicked (it has toggled already).
    void cmdConditionClick(QPushButton* button);
    // Switches the matching condition button on (letter case ignored) and
    // the other nine off; nothing for an unknown name. SelectedCondition
    // does not change.
    void selectCondition(const QString& name);

    bool isLoaded() const { return m_loaded; }
    // The ten condition names, in the order of the buttons.
    static const QStringList& conditionNames();

public slots:
    void reject() override;  // the title bar and Escape: Close

private:
    void buildWindow();
    QScrollArea* column(int index) const;  // 1 to 6
    QList<QPushButton*> conditionButtons() const;

    std::array<QScrollArea*, kColumns> m_views{};
    std::array<QPushButton*, kColumns> m_editButtons{};
    QComboBox* cboCategory = nullptr;
    QLineEdit* txtFinaltext = nullptr;
    QLineEdit* txtQuantity = nullptr;
    QScrollArea* lstList = nullptr;
    QPushButton* cmdFinush = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdReset = nullptr;
    QLabel* lblCategoryLabel = nullptr;
    QList<QPushButton*> m_conditionButtons;  // in the order of conditionNames()
    QPointer<OVEditNote> mEditNote;
    bool m_loaded = false;
};
