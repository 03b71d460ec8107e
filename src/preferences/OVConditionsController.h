#pragma once
#include "app/store/Predicate.h"
#include "preferences/SKuPatternData.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class QComboBox;
class QDate;
class QLabel;
class QLineEdit;
class QMimeData;
class QTableView;
class QWidget;
class MyPatternCell;
class PatternTable;
class StoreContext;
class StoreTableModel;

// The base controller of the preferences window, and the owner of the SKU
// pattern editor. It orders the two lists the window edits (the item
// conditions and the saved condition notes), seeds conditions, condition
// notes and default settings on the first launch, and keeps the pattern
// rows, the stored pattern ("SKUPattern", "SKUSeparator") and its sample SKU
// in step.
//
// The preferences window controller (OVConditionsNotesController) is a
// specialisation; it also holds a plain instance of this class that owns
// the pattern table. Outlets are set by whoever builds the window, before
// awakeFromNib() runs.
class OVConditionsController : public QObject {
    Q_OBJECT
public:
    explicit OVConditionsController(QObject* parent = nullptr);
    ~OVConditionsController() override;

    // The tags of the condition-note list's down and up buttons.
    static constexpr int kNoteDownTag = 677;
    static constexpr int kNoteUpTag = 678;
    // Whatever a generated SKU may hold, the sample warns above this length.
    static constexpr int kMaxSKULength = 40;

    // ---- outlets
    QPointer<QWidget> mainWindow;
    // The condition list; its selection is the one the up, down and delete
    // buttons act on (the condition-note list has its own, reached by the
    // tags of its buttons).
    StoreTableModel* conditionArrayController = nullptr;
    QPointer<QTableView> conditionTable;
    StoreTableModel* conditionNotesArrayController = nullptr;
    QPointer<QTableView> conditionNotesTable;
    QList<SortDescriptor> sortDescriptor;
    QPointer<PatternTable> tbPattern;
    QPointer<QComboBox> cboSeparator;
    std::optional<QList<SKuPatternRef>> PatternList;
    QPointer<QLineEdit> txtSKUPattern;
    QPointer<QLineEdit> lblSKUPreview;
    QPointer<QLabel> lblSKuWarning;
    QPointer<QLabel> lblSTAWatchVideo;

    // ---- start-up
    virtual void awakeFromNib();
    void STAWatchVideo();
    // Writes the first-launch defaults from "skuPrefix" to "ListPrice".
    static void configureCommonDefaultsValues();
    // Conditions, condition notes and settings of a first launch; runs when
    // the settings hold nothing under "firstLaunch".
    static void seedFirstLaunch();

    // ---- the two lists
    // Builds the two list models on the main store context, sorted by index.
    void bindConditionLists(StoreContext* context);
    void upButtonClicked(QWidget* sender);
    void downButtonClicked(QWidget* sender);
    virtual void didClickCloseButton();

    // ---- SKU pattern editor
    // The object whose pattern rows and fields the pattern operations use.
    virtual OVConditionsController* patternOwner() { return this; }
    void LoadExistingPattern();
    void refreshSKUPattern() { BuildPattern(QString()); }
    void BuildPattern(const QString& separator);
    void BuildPreview(const QString& separator);
    void cmdAddPatternClicked(QWidget* sender);
    void cmdRemovePatternClick(QWidget* sender);
    // The separator combo box's choice changed.
    void comboBoxSelectionDidChange();
    void updateTable();

    // Table data source and delegate of tbPattern.
    int numberOfRowsInTableView() const;
    SKuPatternRef tableView_objectValueForTableColumn_row(int row) const;
    MyPatternCell* tableView_viewForTableColumn_row(const QString& column, int row);
    static int tableView_heightOfRow(int row);
    bool tableView_writeRowsWithIndexes_toPasteboard(const QList<int>& rows, QMimeData* pasteboard);
    static bool tableView_validateDrop_proposedRow_proposedDropOperation(int row);
    bool tableView_acceptDrop_row_dropOperation(const QMimeData* pasteboard, int row, bool fromPatternTable);

    // The stored form of a row ("[TEXT:%@]", "[SEQUENCE:%d]", "[%@]").
    static QString storedForm(const SKuPatternData& row);
    // The sample of a row for the preview; `today` is the current date.
    static QString previewSample(const SKuPatternData& row, const QDate& today);
    // The tokens the token combo box offers.
    static QStringList patternTokens();

protected:
    // The row of the pattern table that holds `view`; -1 when none.
    int patternRowOf(QWidget* view) const;
    // Fills the pattern table from PatternList.
    void reloadPatternTable();

private:
    StoreTableModel* arrayControllerFor(QWidget* sender) const;
    QTableView* tableFor(QWidget* sender) const;
    void moveRow(QWidget* sender, int step, bool save);
};
