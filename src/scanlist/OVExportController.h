#pragma once
// The Export dialog of the main screen: the scan list's rows written as a
// list file, an FBA listings feed, a merchant-fulfilled listings feed or a
// Send-to-Amazon template. The dialog writes nothing itself: it asks for a
// file name and hands the rows to the writer of the chosen kind, which
// reports its own failures.
//
//   dialog.setMMainScreen(screen);
//   dialog.Reset();
//   Modal::run(dialog);
#include <QDialog>
#include <QPointer>

class OVScanListController;
class QComboBox;
class QPushButton;
class QRadioButton;

class OVExportController : public QDialog {
    Q_OBJECT
public:
    // The options, as the radio buttons' tags carry them.
    enum Option : qint64 { ListFile = 1, FBAFeed = 2, MerchantFeed = 3, SendToAmazon = 4 };

    explicit OVExportController(QWidget* parent = nullptr);

    void setMMainScreen(OVScanListController* screen) { mMainScreen = screen; }
    // The list file chosen; both owner boxes show "Amazon" and are disabled.
    void Reset();
    // A radio button was chosen: its tag becomes the option; the owner boxes
    // are enabled for the Send-to-Amazon template only (their texts stay).
    void optClick(QRadioButton* sender);
    // Reads the owner texts, asks for the file, and writes it by the chosen
    // option. A cancelled save panel leaves the dialog open.
    void cmdOK();
    void cmdCancel();

    // The chosen option: one value for the whole program.
    static qint64 selectedOption() { return s_selectedOption; }
    static qint64 tagOf(const QRadioButton* button);

    // Once, when the window is first shown: centred, then reset.
    void windowDidLoad();

protected:
    void showEvent(QShowEvent* event) override;

private:
    static qint64 s_selectedOption;
    bool m_loaded = false;
    QPointer<OVScanListController> mMainScreen;
    QRadioButton* optText = nullptr;
    QRadioButton* optAFN = nullptr;
    QRadioButton* optMFN = nullptr;
    QRadioButton* optSend2Amazon = nullptr;
    QComboBox* cboDefaultPrep = nullptr;
    QComboBox* cboDefaultLabelingOwner = nullptr;
    QPushButton* cmdOKButton = nullptr;
    QPushButton* cmdCancelButton = nullptr;
};
