#pragma once
#include "listingmanager/FeedManagerRow.h"

#include <QWidget>

class QPushButton;

// The action cell of one active plan: continue it (in the program when a
// local batch holds the plan, else on the seller site), cancel it, or show
// its items. Each button sends its key with a copy of the row.
class ActiveWorkFlowCell : public QWidget {
    Q_OBJECT
public:
    explicit ActiveWorkFlowCell(QWidget* parent = nullptr);

    FeedManagerRowPtr feed;
    FeedDelegate* feedfunction_delegate = nullptr;

    void showData();
    void cmdOKClicked();
    void cmdDeleteClicked();
    void cmdViewDetailClicked();
    QString OKMode() const { return m_okMode; }

    QPushButton* cmdOK = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdViewDetail = nullptr;

private:
    void send(const QString& key);
    QString m_okMode;
};
