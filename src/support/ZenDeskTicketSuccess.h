#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The small modal window that confirms a created help-desk ticket with its
// number, and offers three links: the maker's help centre, community group
// and video channel (addresses from HelpDeskSettings). Closing it ends its
// modal run; the support-ticket window then closes as well.
//
//   ZenDeskTicketSuccess success(ticketWindow);
//   success.ticketid = id;
//   success.runModal();
class ZenDeskTicketSuccess : public QDialog {
    Q_OBJECT
public:
    explicit ZenDeskTicketSuccess(QWidget* parent = nullptr);

    // The id of the created ticket, set before the window loads.
    QString ticketid;

    // Fills the window and runs it modally on top (Modal); returns when it has closed.
    int runModal();
    // Centres the window and fills the confirmation and the three links.
    void windowDidLoad();
    void orvantaURL();
    void facebookURl();
    void youtubeURL();
    // Ends the modal run and closes the window.
    void cmdCancelClick();

private:
    QLabel* lblTicket = nullptr;
    QLabel* lblOrvantaWeb = nullptr;
    QLabel* lblFaceBook = nullptr;
    QLabel* lblYoutube = nullptr;
    QPushButton* cmdCancel = nullptr;
};
