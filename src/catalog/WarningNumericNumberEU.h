#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;

// The warning about how numbers are written for the European marketplaces.
// The caller runs InitMe() before each showing, then runs it modally; OK
// stores the state of chkDoNotShow in "NumericEUWarning" ("1" or "0").
class WarningNumericNumberEU : public QDialog {
    Q_OBJECT
public:
    explicit WarningNumericNumberEU(QWidget* parent = nullptr);

    // Ticks chkDoNotShow when "NumericEUWarning" is "1", else clears it.
    void InitMe();

    QCheckBox* chkDoNotShow() const { return m_chkDoNotShow; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdShowInstruction() const { return m_cmdShowInstruction; }

    // The maker's instruction page for the European marketplaces.
    static QUrl instructionPage();

public slots:
    void OkClicked();
    void ShowInstructionClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void windowDidLoad();

    QCheckBox* m_chkDoNotShow = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdShowInstruction = nullptr;
    bool m_loaded = false;
};
