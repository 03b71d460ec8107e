#pragma once
#include "mftickets/MFSettingScreen.h"
#include "preferences/OVConditionsController.h"
#include "printing/PrinterSettingsForm.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class Settings;
class MinMaxSetting;
class PriceCombox;
class ctrPriceItem;
class ShippingAddressSetting;
class BackupPane;
class TicketLabelHistory;

// The preferences window: every setting that steers a scan, in panes of one
// tab view. Created once at start-up and run modally from the main screen's
// Preferences command. Its close command checks the entries in a fixed
// order, writes every setting, lets the main screen re-read them and ends
// the modal run; closing it from its title bar (or Escape) leaves without
// saving.
//
// Panes served by subsystems that are not part of this build (backup and
// restore, merchant-fulfilled tickets) are laid out with their controls
// disabled until their command becomes available (PreferencesCommands); so
// is the ticket test print of the printer pane.
class OVConditionsNotesController : public OVConditionsController, public MFSettingScreen_StateChanged {
    Q_OBJECT
public:
    using QObject::connect;

    explicit OVConditionsNotesController(QObject* parent = nullptr);
    ~OVConditionsNotesController() override;

    // Tab identifiers (the object names of the pages of tabMain and tabTicket).
    static constexpr const char* kTabAccount = "AmazonAccount";
    static constexpr const char* kTabTicket = "ticket";
    static constexpr const char* kTabTicketSimple = "simple";
    static constexpr const char* kTabTicketAdvanced = "advanced";

    // ---- objects
    QDialog* settingsWindow = nullptr;           // owned
    QPointer<QWidget> mOrvantaController;        // the main screen
    OVConditionsController* conditionController = nullptr;  // owns the pattern table
    MinMaxSetting* minMaxSetting = nullptr;
    ctrPriceItem* spBackupPrice = nullptr;
    ShippingAddressSetting* shippingAddressSetting = nullptr;  // in boxShippingAddres
    MFSettingScreen* MFSetting = nullptr;                      // in the ticket tab's "advanced" page
    std::unique_ptr<TicketLabelHistory> mTicketLabelHistory;   // made on the first search
    BackupPane* backupPane = nullptr;  // the backup pane's actions
    std::atomic<QWidget*> currentPopover{nullptr};

    // ---- general options
    QTabWidget* tabMain = nullptr;
    QCheckBox* chkShowKeepaGraph = nullptr;
    QComboBox* cboKeepGraphHeight = nullptr;
    QCheckBox* chkShowPrimeOfferOnly = nullptr;
    QRadioButton* optFirst = nullptr;
    QRadioButton* optBestSeller = nullptr;
    QRadioButton* optChoice = nullptr;
    QComboBox* cboShippingTemplate = nullptr;
    QLineEdit* txtHandlingDay = nullptr;
    QCheckBox* optUserScanLabelMode = nullptr;
    QCheckBox* optAutoPrintFNSKU = nullptr;
    QCheckBox* chkReplist = nullptr;
    QCheckBox* chkReplist_auto = nullptr;
    QComboBox* cboReplist_Fulfilledby = nullptr;
    QCheckBox* chkReplist_showAll = nullptr;
    QCheckBox* chkReplist_NotSendPrice = nullptr;
    QCheckBox* chkReplist_SearchFNSKU = nullptr;
    QCheckBox* chkReplist_PrintFNSKU = nullptr;
    QCheckBox* chkAllowEditConditionNote = nullptr;
    QCheckBox* chkAbbreviationSalesRank = nullptr;
    QCheckBox* chkDetailRejectNoRanking = nullptr;
    QLineEdit* lblDetailRanking = nullptr;
    QCheckBox* chkShowRestriction = nullptr;
    QCheckBox* chkShowFulfillbyAmazon = nullptr;
    QCheckBox* chkShowBatchAnalyticDetailedMode = nullptr;
    QCheckBox* chkShowConertLabelOption = nullptr;
    QCheckBox* chkPrintProductID = nullptr;
    QComboBox* cboTax = nullptr;
    QComboBox* cboCountrOfOrigin = nullptr;
    QCheckBox* chkAdjustQty = nullptr;
    QLabel* imgBoxHint = nullptr;
    QLabel* imgBoxBackupPrice = nullptr;
    QPushButton* cmdClose = nullptr;

    // ---- seller account
    QComboBox* cboAmazon = nullptr;
    QLineEdit* txtSellerID = nullptr;
    QPushButton* cmdConnect = nullptr;
    QPushButton* cmdReconnect = nullptr;
    QLabel* lblConnectionStatus = nullptr;
    QLabel* picMarketplace = nullptr;
    QPushButton* cmdWhereDoIFound = nullptr;
    QGroupBox* boxShippingAddres = nullptr;

    // ---- pricing
    QRadioButton* optFBACalculator = nullptr;
    QRadioButton* optMerchantCalculator = nullptr;
    QLineEdit* txtFirstPound = nullptr;
    QLineEdit* txtAdditionalPound = nullptr;
    QLabel* lblFirstPound = nullptr;
    QLabel* lblAdditionalPound = nullptr;
    QCheckBox* chkUsePercentage = nullptr;
    QLineEdit* txtMarkupPercentage = nullptr;
    QCheckBox* chkShowExtended = nullptr;
    QComboBox* cboExtended1 = nullptr;
    QComboBox* cboExtended2 = nullptr;
    QComboBox* cboExtended3 = nullptr;
    QGroupBox* boxBackupPrice = nullptr;
    PriceCombox* cboBackupPrice = nullptr;
    QLabel* lblBackupPrice = nullptr;
    QGroupBox* boxMinMax = nullptr;

    // ---- conditions
    QPushButton* cmdConditionUp = nullptr;
    QPushButton* cmdConditionDown = nullptr;
    QPushButton* cmdDeleteNote = nullptr;
    QPushButton* cmdNoteUp = nullptr;
    QPushButton* cmdNoteDown = nullptr;

    // ---- printers
    QComboBox* cboFNSKUPrinter = nullptr;
    QComboBox* cboFNSKULabel = nullptr;
    QComboBox* cbo2DPrinter = nullptr;
    QComboBox* cbo2DLabel = nullptr;
    QComboBox* cboTicketPrinter = nullptr;
    QComboBox* cboTicketLabel = nullptr;
    QComboBox* cboBoxIDPrinter = nullptr;
    QComboBox* cboBoxIDLabel = nullptr;
    QComboBox* cboProductIDPrinter = nullptr;
    QComboBox* cboProductIDLabel = nullptr;

    // ---- panes of other subsystems (laid out, disabled until available)
    QComboBox* cboBackupDestination = nullptr;
    QLineEdit* txtBackupFileName = nullptr;
    QPushButton* cmdSelectBackupFile = nullptr;
    QLineEdit* lblRestoreFileName = nullptr;
    QTabWidget* tabTicket = nullptr;
    QCheckBox* chkMFPrintTicket = nullptr;
    QLineEdit* txtMFPrefix = nullptr;
    QLineEdit* txtMFSequenceLenght = nullptr;
    QLineEdit* txtMFStartAt = nullptr;
    QCheckBox* chkMFAutoPrint = nullptr;
    QCheckBox* chkMFPrintPreview = nullptr;
    QPushButton* cmdMFSearch = nullptr;

    // ---- life cycle
    void awakeFromNib() override;
    // Loads every setting the window edits and runs it modally; returns when
    // the window has closed.
    void didClickShowSettings();
    // The open steps before the window runs: every control loaded from the settings.
    void loadWindow();
    // loadWindow but the shipping templates' list (a marketplace call).
    void loadShownSettings();
    // The close command: checks, saves, lets the main screen re-read and closes.
    void didClickCloseButton() override;
    void Save();
    // Save but the account: every setting the window shows, as it shows it
    // (the ship-from address when `withAddress`).
    void saveShownSettings(Settings& s, bool withAddress);
    // At start-up every value the window would show and store on Close is
    // stored when nothing is stored under its key yet (a first start, or a
    // key a later version added), so that the program reads what the window
    // shows and a first Close with no edit changes no stored value. A stored
    // value is never changed here.
    void storeShownDefaults();
    // Stores the window's edits as Close does, once they pass its checks
    // (the account connection aside: a backup needs none), and has the main
    // screen take them in. False, with the check's message shown, when they
    // do not pass. A backup runs it first, so the archive holds what the
    // window shows.
    bool storeEditsBeforeBackup();
    OVConditionsController* patternOwner() override { return conditionController ? conditionController : this; }

    // ---- general options
    void loadShippingAddress();
    void LoadTaxList();
    void loadCountryOfOrigin();
    void loadShippingTemplates();
    bool validateShippingTemplate();
    // The checks the edits pass before they are stored (ship-from address in
    // FBA mode, shipping template, the address service while the account
    // tab is in front, ticket settings, minimum and maximum rules).
    bool editsPassChecks();
    void didClickDeleteNoteButton();
    void multiOptClick(QAbstractButton* sender);
    void chkScanLabelMode_Click();
    void chkReplishmentChanged();
    void chkReplistAutoChanged();
    void chkShowKeepa_CheckedChanged();
    // Hover over a hint image ("boxid" or "backupprice").
    void mouseEntered(const QString& id);
    void mouseExited();

    // ---- seller account
    QString selectedMarketPlace() const;
    void LoadMWSData();
    void cboAmazonChanged();
    void controlStatus();
    void ControlStatuses(bool connected);
    void connect();
    void reConnect();
    void ConnectMode(bool reconnect);
    void TestMode();
    bool isOK();
    bool isMWSAccountOK();
    bool saveMWSAccount();
    void WhereDoIFound();
    // True when the marketplace's stored account has a refresh token.
    static bool isConnected(const QString& marketplaceName);

    // ---- pricing
    void FBAClick();
    void MerchantClick();
    void changePoundCaption(const QString& marketplaceName);
    void chkUseMarkupPercentage();
    static void loadExtended(QComboBox* comboBox);
    void loadExtendedSettings();
    void chkShowExtended_CheckedChanged();
    void saveExtended(Settings& defaults);
    void InitBackupPrice();
    void placePriceControl();
    void loadSavedPriceMode();
    void ControlPrice();
    void cboPriceBackupChanged() { ControlPrice(); }
    void saveBackupPrice();
    void placeMinMaxSetting();
    void loadMinMaxSetting(Settings& defaults);
    void saveMinMaxSetting(Settings& defaults);
    bool validateMinMaxSetting() const;

    // ---- ship-from form
    void placeShippingAddressSetting();
    void LoadShippingAddressSetting(Settings& defaults);
    void SaveShippingAddressSetting(Settings& defaults);
    // The completeness check of the form (shows its own message).
    bool ValidateShippingAddress();
    // The address check against the validation service: true when the
    // address may be kept.
    bool validateAddressOnGoogle();
    // After a successful connection: the silent refresh of an empty address book.
    void rebuildAddress();

    // ---- printers: the printer and label size of each label kind, and the
    // test prints (PrinterSettingsForm); the printer-missing message here is
    // "Please select a printer to test".
    void loadPrinterSettingTab();
    void savePrinterSettingTab();
    void TestPrintFNSKU();
    void cmdTestProductIdClicked();
    void testPrintBoxId();
    void testPrintTicket();
    // ---- backup and restore (BackupPane)
    void cboBackupDestinationChanged();
    void SelectBackupFile();
    void doBackUpClick();
    void doBackupLocal();
    void backupGoogleDrive();
    void cmdSelectRestoreFile();
    void cmdRestoreFileClick();

    // ---- tickets: the simple controls here, the advanced page of the ticket subsystem
    // Places the advanced page (MFSettingScreen) in the "advanced" page of
    // tabTicket, with this window as its delegate; nothing without that page.
    void placeMFSetting();
    void loadMFSetting(Settings& defaults);
    void saveMFSetting(Settings& defaults);
    // The simple page's search: the ticket label history, modal.
    void cmdMFSearchClicked();
    bool validateTicketSetting();
    void hasTicketNumberInSKU();
    // Enables or disables the simple-mode controls (prefix, sequence length,
    // start, search, automatic print, preview).
    void controlMFSimpleModeState(bool enabled);
    // The simple controls follow the print-tickets check box.
    void chkMFPrintTicketClicked(bool checked);
    // The advanced ticket page reports its mode: the print-tickets check box
    // is enabled only while advanced mode is off; the simple controls only
    // while that box is enabled and ticked.
    void MFAvancedModeStateChanged(bool advanced) override;
    // When the window opens: the check box and the simple controls by the
    // ticket mode (advanced: both off; simple: both on; neither: the box only).
    void applyTicketModeToSimpleControls();

    // Selects the page of `tabs` whose object name is `identifier`.
    static void selectTab(QTabWidget* tabs, const QString& identifier);
    static QString selectedTab(const QTabWidget* tabs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildAccountPage();
    QWidget* buildGeneralPage();
    QWidget* buildPricingPage();
    QWidget* buildConditionsPage();
    QWidget* buildSKUPage();
    QWidget* buildPrintersPage();
    QWidget* buildTicketPage();
    QWidget* buildBackupPage();
    // Controls of a pane served by another subsystem follow the
    // availability of its command (enabled once it is registered).
    void followCommand(QWidget* pane, const char* command);
    // Settings that the control edits directly: loaded with `read` when the
    // window opens, stored with `write` at each edit.
    void bindText(QComboBox* comboBox, std::function<QString()> read, std::function<void(const QString&)> write);
    void bindText(QLineEdit* field, std::function<QString()> read, std::function<void(const QString&)> write);
    void bindCheck(QCheckBox* box, std::function<bool()> read, std::function<void(bool)> write);
    // The same with a settings class's accessor pair (`S` is made for each read and write).
    template <class S, class Control>
    void bindText(Control* control, QString (S::*get)() const, void (S::*set)(const QString&)) {
        bindText(control, [get] { return (S().*get)(); }, [set](const QString& text) {
            S settings;
            (settings.*set)(text);
        });
    }
    template <class S>
    void bindCheck(QCheckBox* box, bool (S::*get)() const, void (S::*set)(bool)) {
        bindCheck(box, [get] { return (S().*get)(); }, [set](bool on) {
            S settings;
            (settings.*set)(on);
        });
    }
    void loadBoundControls();

    QList<std::function<void()>> m_boundLoaders;
    PrinterSettingsForm m_printerForm;
};
