#pragma once
#include "catalog/RestrictionResult.h"

#include <QDialog>

class QLabel;
class QPushButton;

// Shows the marketplace's reason why the seller may not list an item, and
// lets the seller stop, go on anyway, or open the approval page. The caller
// sets `restriction` before the window is shown, runs it modally and reads
// isContinue().
class ShowListingRestriction : public QDialog {
    Q_OBJECT
public:
    explicit ShowListingRestriction(QWidget* parent = nullptr);

    Restriction restriction;

    bool isContinue() const { return m_isContinue; }

    QLabel* lblError() const { return m_lblError; }
    QPushButton* cmdRequest() const { return m_cmdRequest; }
    QPushButton* cmdStop() const { return m_cmdStop; }
    QPushButton* cmdContinue() const { return m_cmdContinue; }

public slots:
    void StopClicked();
    void ContinueClicked();
    void RequestClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void windowDidLoad();
    const RestrictReason* firstReason() const;

    QLabel* m_lblError = nullptr;
    QPushButton* m_cmdRequest = nullptr;
    QPushButton* m_cmdStop = nullptr;
    QPushButton* m_cmdContinue = nullptr;
    bool m_isContinue = false;
    bool m_loaded = false;
};
