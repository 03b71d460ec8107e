#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// The ticket quantity prompt: how many ticket labels to print for one row.
//
//   AskPrintMF ask(window);
//   ask.setQty(rowQuantity);
//   ask.runModal();            // through the Modal seam
//   if (ask.qty() > 0) ...     // 0 after Cancel or the title bar's close
//
// Print takes the field's count (the count reader's, at most the largest
// count): a text that is no count is refused with the reader's reason, an
// empty field or 0 shows "Please enter number of labels to print"
// ("Invalid"); either way the dialog stays open with the text as typed.
class AskPrintMF : public QDialog {
    Q_OBJECT
public:
    explicit AskPrintMF(QWidget* parent = nullptr);

    void setQty(qint32 value) { m_qty = value; }
    qint32 qty() const { return m_qty; }

    // Shows the preset and runs the dialog modally; answers its result code.
    int runModal();
    // Centres the window on its screen and shows the quantity ("%d").
    void windowDidLoad();
    void cmdPrintClicked();
    void cmdCancelClicked();

    QLineEdit* txtQty() const { return m_txtQty; }
    void setTxtQty(QLineEdit* field) { m_txtQty = field; }

    // Closing other than by Print (the title bar, Escape) answers 0, as Cancel does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    qint32 m_qty = 0;
    bool m_loaded = false;
    QLineEdit* m_txtQty = nullptr;
    QPushButton* m_cmdPrint = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};
