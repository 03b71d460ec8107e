#pragma once
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class Settings;
class MFTicketAPI;
class ShelfLocation;
class StoreContext;

// Told of every change of the advanced ticket mode (the preferences window).
class MFSettingScreen_StateChanged {
public:
    virtual ~MFSettingScreen_StateChanged() = default;
    virtual void MFAvancedModeStateChanged(bool advanced) = 0;
};

// The settings page of the advanced ticket mode, placed by the preferences
// window in its ticket pane: the mode itself, the width of a ticket
// number's counter, automatic printing and preview of tickets, and the shelf
// locations, loaded from the ticket server and kept as the local shelf list,
// added and edited through the shelf editor and deleted on the server and
// locally.
//
// Settings (texts):  MF_UseMFTicket     "1" ticked, else "0"; only "1" ticks
//                    MF_SequenceLenght  the width's leading number when above
//                                       0, else "3"; shown "3" when missing,
//                                       empty or below 1
//                    MF_AutoPrint,      "1" only when the advanced mode and
//                    MF_PrintPreview    the box are both ticked
//
// Load states: not loaded (creation, every loadSetting), loading, loaded (a
// successful load). Ticking the mode loads at once when not loaded and not
// loading; loadSetting with the mode on loads 2 s later on the clock. A load
// replaces the list and the local shelves with the server's (an empty list
// included); a local shelf whose counters were not sent yet keeps the larger
// counter, its balance and its mark, so no number is issued twice. A failed
// load shows its text titled "Shelf Location" and changes nothing. GUI
// thread only; server calls wait with the page drawn.
class MFSettingScreen : public QWidget {
    Q_OBJECT
public:
    explicit MFSettingScreen(QWidget* parent = nullptr);
    ~MFSettingScreen() override;
    // Builds the page into `parent` with the frame's size; the loading notice hidden.
    static MFSettingScreen* initWithFrame(const QRect& frame, QWidget* parent);

    void setStagechangedelegate(MFSettingScreen_StateChanged* delegate) { stagechangedelegate = delegate; }

    void loadSetting(Settings& defaults);
    bool saveSetting(Settings& defaults);
    bool isValid();

    void chkUseTicketClicked();
    void cmdAddClicked();
    void cmdEditClicked();
    void cmdDeleteClicjed();
    void loadShelfList();
    void controlState();
    // A new unattached shelf: empty id, code and name, limit 999999, start 1,
    // balance and counter 0, active, ord = the listed shelves + 1.
    std::unique_ptr<ShelfLocation> addNewShelf() const;
    StoreContext* getManagedObject() const;

    const std::vector<std::unique_ptr<ShelfLocation>>& shelves() const { return locations; }
    bool hasLoadedShelfList() const { return hasLoadShelfList; }
    bool loading() const { return isLoading; }

    // The table's column identifiers, in order.
    static QStringList columnIdentifiers();

private:
    void reloadTable();
    int selectedRow() const;
    // The listed shelf with `id` (by `code` when it has none), or null.
    ShelfLocation* listedShelf(const QString& id, const QString& code) const;
    // The tickets the shelf of `code` holds: those the ticket server lists
    // on it and those of the outbox drawn for it that the server does not
    // list yet, each number once. Nothing (with `failure` set) when the
    // server's list could not be read.
    static std::optional<qint64> ticketsOnShelf(MFTicketAPI& api, const QString& code, QString* failure);

    std::vector<std::unique_ptr<ShelfLocation>> locations;
    QCheckBox* chkUseMFTicket = nullptr;
    QLineEdit* txtSequence = nullptr;
    QCheckBox* chkAutoPrint = nullptr;
    QCheckBox* chkShowPrintPreview = nullptr;
    QTableWidget* tbShelfLocation = nullptr;
    QPushButton* cmAdd = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QLabel* txtLoadingStatus = nullptr;
    QWidget* customView = nullptr;
    bool hasLoadShelfList = false;
    bool isLoading = false;
    MFSettingScreen_StateChanged* stagechangedelegate = nullptr;
};
