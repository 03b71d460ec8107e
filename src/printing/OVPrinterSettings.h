#pragma once
#include "printing/BoxIDHint.h"
#include "printing/PrinterSettingsForm.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;

// The printer settings window: for FNSKU, two-dimensional box-content,
// ticket and box-id labels, the printer and the label size, with test prints
// of three of them. A floating window, centred on its screen, run modally by
// its openers (Modal::run); it loads its settings when it is made.
//
// Save stores the eight settings as the combos show them (BoxPrinter,
// BoxContentBoxLabel, LablePrinter, FNSKULabel, TKPrinter, TKLabelSize,
// BoxIDPrinter, BoxIDLabel), writes them to disk and closes the window
// (accepted); Close, or closing from the title bar, stores nothing.
// Outlets (object names): cboFNSKUPrinter, cboFNSKULabel, cbo2DPrinter,
// cbo2DLabel, cboTicketPrinter, cboTicketLabel, cboBoxIDPrinter,
// cboBoxIDLabel, imgHint, and the buttons cmdTestFNSKU, cmdTestTicket,
// cmdTestBoxId, cmdSave, cmdClose.
class OVPrinterSettings : public QDialog {
    Q_OBJECT
public:
    explicit OVPrinterSettings(QWidget* parent = nullptr);
    ~OVPrinterSettings() override;

    void windowDidLoad();
    void loadSetings();
    void cmdSaveClicked();
    void cmdCloseClicked();
    void cmdTestFNSKU();
    void cmdTestTicket();
    void cmdTestBoxId();
    // The pointer entered or left the hint picture.
    void mouseEntered();
    void mouseExited();

    // The hint on screen, or null.
    QWidget* currentPopover() const { return m_currentPopover; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();

    PrinterSettingsForm m_form;
    QComboBox* m_cboFNSKUPrinter = nullptr;
    QComboBox* m_cboFNSKULabel = nullptr;
    QComboBox* m_cbo2DPrinter = nullptr;
    QComboBox* m_cbo2DLabel = nullptr;
    QComboBox* m_cboTicketPrinter = nullptr;
    QComboBox* m_cboTicketLabel = nullptr;
    QComboBox* m_cboBoxIDPrinter = nullptr;
    QComboBox* m_cboBoxIDLabel = nullptr;
    QLabel* m_imgHint = nullptr;
    QPointer<BoxIDHint> m_currentPopover;
};
