#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The completion dialog of a new workflow: says that the workflow exists and
// asks where to go on. Set the name before it is shown; run it modally and
// read selectedAction: 1 finish on the seller site (cmdExit), 2 continue in
// the program (cmdContinue); 0 when closed otherwise. Floating, centred.
class OVStartNewBatch_DONE : public QDialog {
    Q_OBJECT
public:
    explicit OVStartNewBatch_DONE(QWidget* parent = nullptr);

    void setStaname(const QString& name) { m_staname = name; }
    QString staname() const { return m_staname; }
    qint32 selectedAction() const { return m_selectedAction; }

    void windowDidLoad();
    void cmdExit();
    void cmdContinue();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lblHeader = nullptr;
    QString m_staname;
    qint32 m_selectedAction = 0;
};
