#pragma once
#include <QDialog>

// The label-output choice of the Create Workflow window's Print button: run
// it modally and read selectedAction: 1 a 30-up sheet (cmd30Up), 2 the label
// printer (cmdLabelPrinter), 0 cancel (cmdCancel, or closed from its title
// bar). Floating, centred.
class OVStartNewBatch_PrintLabel : public QDialog {
    Q_OBJECT
public:
    explicit OVStartNewBatch_PrintLabel(QWidget* parent = nullptr);

    qint64 selectedAction() const { return m_selectedAction; }

    void windowDidLoad();
    void cmd30Up();
    void cmdLabelPrinter();
    void cmdCancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    qint64 m_selectedAction = 0;
};
