#pragma once
#include <QDialog>

class QLabel;

// The plan-link dialog: shows the link that opens a batch's inbound plan on
// the seller site ("Inventory - Shipments - Send to Amazon"), where the
// seller finishes the plan. It stays above the other windows and has no
// result: the seller clicks the link (the default browser opens it) and
// closes the dialog with OK or from the title bar.
//
// Set the batch (setStaid) before it is shown, then run it modally
// (Modal::run). The title and the link are made when it is first shown
// (windowDidLoad). GUI thread.
class OVOpenSTA : public QDialog {
    Q_OBJECT
public:
    explicit OVOpenSTA(QWidget* parent = nullptr);

    void setStaid(const QString& staid) { m_staid = staid; }
    QString staid() const { return m_staid; }

    // Places and titles the window (the batch's name) and builds the link.
    void windowDidLoad();
    // Ends the modal run and closes the window; nothing else.
    void cmdOKClicked();

    static QString linkText() { return QStringLiteral("Inventory - Shipments - Send to Amazon"); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_staid;
    bool m_loaded = false;
    QLabel* lblHyperLink = nullptr;
};
