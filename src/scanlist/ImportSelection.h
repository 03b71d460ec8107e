#pragma once
// The Import command's first question: a list file, or a batch of product
// identifiers. A small modal window with two radio buttons (their tags 1 and
// 2), OK and Cancel; the caller reads selectedMode() once it has closed.
//
//   ImportSelection dialog(this);
//   Modal::run(dialog);
//   switch (dialog.selectedMode()) { case 1: ...; case 2: ...; default: cancelled }
#include <QDialog>

class QPushButton;
class QRadioButton;

class ImportSelection : public QDialog {
    Q_OBJECT
public:
    // The choices, as the radio buttons' tags carry them.
    enum Mode : qint64 { Cancelled = 0, FromListFile = 1, Batch = 2 };

    explicit ImportSelection(QWidget* parent = nullptr);

    // 0 = cancelled, 1 = a list file, 2 = a batch of identifiers.
    qint64 selectedMode() const { return m_selectedMode; }

    // Once, when the window is first shown: the list file chosen, centred.
    void windowDidLoad();
    // A radio button was chosen: its tag becomes the mode.
    void optClock(QRadioButton* sender);
    // Closes the window; the mode stays as chosen.
    void cmdOKClick();
    // Closes the window as cancelled (mode 0).
    void cmdCancelClick();

    // The tag of a radio button of this window (0 for any other).
    static qint64 tagOf(const QRadioButton* button);

protected:
    void showEvent(QShowEvent* event) override;
    // The title bar's close button and Escape cancel, as Cancel does.
    void reject() override;

private:
    qint64 m_selectedMode = FromListFile;
    bool m_loaded = false;
    QRadioButton* optFromExcel = nullptr;
    QRadioButton* optBatch = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};
