#pragma once
#include "listingmanager/FeedManagerRow.h"

#include <QDialog>

class QPushButton;

// Asks how a sent feed's items are sent again: back to the scan list (0),
// into a new workflow (1), or only the failed items (2); -1 when closed.
// Set the feed before it is shown; run it modally and read selectedAction.
class frmRelistOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmRelistOptions(QWidget* parent = nullptr);

    void setFeed(const FeedManagerRowPtr& feed) {
        m_feed = feed;
        windowDidLoad();
    }
    qint64 selectedAction() const { return m_selectedAction; }

    void windowDidLoad();
    void cmd2ListScreen();
    void cmdSend2NewWindow();
    void cmdFailedClicked();
    void cmdCloseClicked();
    void CloseMe();

    QPushButton* cmdFailed = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    FeedManagerRowPtr m_feed;
    qint64 m_selectedAction = -1;
};
