#pragma once
// The Import IDs window: a pasted or loaded list of product identifiers
// (ISBN, EAN, UPC, ASIN) looked up in the marketplace catalog, priced by the
// main screen's rules, optionally checked for listing restrictions and
// matched with the seller's existing listings, then imported into the scan
// list in one step. The main screen makes one per use, sets the five
// properties and runs it modally; the window ends its modal run itself
// (Close, Cancel, or a finished import).
//
// The lookup runs as one background job per Process click (ImportIDLookup);
// the list lives in ImportIDRecords, shared with the job; the table shows a
// snapshot taken at each reload. The import is ImportIDImporter's.
#include "importids/ImportIDLookup.h"
#include "importids/ImportIDRecords.h"
#include "platform/SharedFlag.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class BackgroundJob;
class Condition;
class Item;
class ListingAPI;
class ImportIDTableModel;
class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class ScanPricingHost;
class ShelfLocation;

class ImportIDController : public QDialog {
    Q_OBJECT
public:
    explicit ImportIDController(QWidget* parent = nullptr);
    ~ImportIDController() override;

    // ---- set by the main screen before the window runs
    void setMCondition(Condition* condition) { mCondition = condition; }
    void setMSelectedNote(const QString& note) { mSelectedNote = note; }
    void setShelfLocation(ShelfLocation* location) { shelfLocation = location; }
    // The screen whose price rules and offer switches the lookup uses (null:
    // the default rules, no offers asked).
    void setMMainScreen(ScanPricingHost* screen) { mMainScreen = screen; }
    void setIsFBA(bool isFBA) { this->isFBA = isFBA; }

    // ---- load and state
    // The listing client, an empty list, the restriction column hidden, the
    // idle state, the "replist_sku" column only with automatic replenishment.
    void windowDidLoad();
    // The setting "ReplenishmentAuto" is present and true.
    static bool isUseReplishment_auto();
    // Idle (false) or busy (true): Process only while idle, Stop only while
    // busy, the progress panel only while busy.
    void ControlState(bool busy);
    bool isBusy() const { return m_busy; }

    // ---- adding identifiers
    void cmdFromClipboardClick();
    void cmdFromfileClick();
    static QString getMatchPartern();
    // Normalises the identifier and appends a new record.
    void AddNewID(const QString& identifier);
    // An edited identifier cell: the record of `row` takes the text as typed.
    void handleGridEdit(int row, const QString& text);

    // ---- the lookup
    void cmdProcessClick();
    // The steps of the job (its thread); each forwards to the job's lookup.
    void findProducts();
    void dofindProducts(const QStringList& identifiers);
    void FillData(const Item& item);
    void ProcessPrices();
    void calculatePriceAndMinMax_prices(const QList<ItemOfferRequest>& requests, const QList<PriceValues>& prices);
    void checkRestriction();
    void CheckReplishment();
    void CheckReplishmentByASINS(const QStringList& asins);
    // The progress line (a synchronous hop to the GUI thread from elsewhere).
    void showProgress(const QString& text);

    // ---- list and window commands
    void cmdStopClick();
    void cmdRemoveRowClick();
    void cmdClearClick();
    void cmdCloseClick();
    void chkShowRestrictionClicked();
    void showHideRestriction(bool show);
    // The import of the found records into the scan list: the rows after the
    // highest stored one, saved once (with retry); a failed save is shown in
    // place of the confirmation sound and its rows wait for the next save.
    void cmdImportClick();
    // The number of scan-list rows stored; 0 when they cannot be counted.
    static quint32 getRowCount();

    // ---- the table's data
    int numberOfRowsInTableView() const;
    // The text of a column's cell ("" for an unknown column or row).
    QString tableView_viewForTableColumn_row(const QString& columnIdentifier, int row) const;
    // "MM/dd/yyyy"
    static QString mFormaterUS() { return QStringLiteral("MM/dd/yyyy"); }

    // The list as it stands (a copy).
    QList<OVProductDetails> records() const { return m_records->snapshot(); }
    // Reloads the table from the list (GUI thread).
    void reloadTable();

protected:
    // The title-bar close box and Escape close the window like Cancel, but
    // not while a lookup runs.
    void reject() override;

private:
    void buildWindow();
    ImportIDLookup* lookup() const { return m_lookup.get(); }
    ImportIDListingMatch listingMatch() const;
    QString conditionMessage() const;

    // Properties of the main screen.
    QPointer<Condition> mCondition;
    QString mSelectedNote;
    QPointer<ShelfLocation> shelfLocation;
    ScanPricingHost* mMainScreen = nullptr;
    bool isFBA = false;

    // Controls (object names as named here).
    QTableView* tbList = nullptr;
    QPushButton* cmdFromClipboard = nullptr;
    QPushButton* cmdFromFile = nullptr;
    QPushButton* cmdProcess = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdRemoveRow = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdImportThisResult = nullptr;
    QPushButton* cmdCancel = nullptr;
    QCheckBox* chkHeader = nullptr;
    QCheckBox* chkShowRestriction = nullptr;
    QFrame* pnProgress = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* lblProcess = nullptr;

    ImportIDTableModel* m_model = nullptr;
    std::shared_ptr<ImportIDRecords> m_records;
    std::shared_ptr<ListingAPI> m_listingAPI;
    SharedFlag m_stop{false};
    bool m_busy = false;
    bool m_restrictionsAtStart = false;
    std::shared_ptr<ImportIDLookup> m_lookup;
    class JobHost;
    std::shared_ptr<JobHost> m_host;
    // Last member: destroyed first, so the job ends before what it uses.
    std::unique_ptr<BackgroundJob> m_job;
};
