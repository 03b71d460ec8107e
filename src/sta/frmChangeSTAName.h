#pragma once
#include <QDialog>

class QLineEdit;

// Asks for a workflow batch's name: the listing manager's rename, and the
// clone of a sent feed into a new workflow (clone mode, titled "Clone
// Batch"). Set the initial name before it is shown; run it modally and read
// selectedAction (1 OK with a name, -1 cancelled) and staName (trimmed, at
// most 40 UTF-16 units, cut where a character ends).
class frmChangeSTAName : public QDialog {
    Q_OBJECT
public:
    explicit frmChangeSTAName(QWidget* parent = nullptr);

    static constexpr int kMaxNameLength = 40;

    void setStaName(const QString& name);
    void setIsClone(bool clone);
    QString staName() const { return m_staName; }
    qint64 selectedAction() const { return m_selectedAction; }

    void windowDidLoad();
    void OKClicked();
    void cancelClicked();

    QLineEdit* txtName = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_staName;
    qint64 m_selectedAction = -1;
    bool m_isClone = false;
};
