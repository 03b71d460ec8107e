#pragma once
// The ticket import dialog: loads the tickets of a tab-separated text file
// (TicketImportFile) straight into the ticket server, in groups of 50, with
// or without leave to overwrite the tickets the server holds already. The
// local shelves' counters then move past the imported numbers (and their
// balances by the tickets added), for the shelf-counter upload to send. Modal; `action` is 1 once an import ran to
// its end, 0 when the dialog was closed.
#include "mfwarehouse/TicketImportFile.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class BusyPanel;
class Tickets;

class MFImportTickets : public QDialog {
    Q_OBJECT
public:
    static constexpr int kGroupSize = 50;

    explicit MFImportTickets(QWidget* parent = nullptr);
    ~MFImportTickets() override;

    int action() const { return m_action; }

    void cmdSelectFileClicked();
    void cmdImportLicked();
    void cmdCloseClicked();
    void controlStatus(bool busy);

    // Title bar close: Close.
    void reject() override;

    // The closing note of an import where every ticket was taken.
    static QString successText();
    // The counter of a ticket number made for the shelf `shelfCode` (its code
    // followed by digits only), or -1 for a number of another form.
    static qint64 counterOf(const QString& ticketNumber, const QString& shelfCode);

    // Takes out of `lines` every line whose shelf location is not one the
    // seller has (a stored shelf's code, or in simple mode the ticket
    // prefix), and answers them, each named with its reason.
    static QList<TicketImportFile::Skipped> refuseLinesOfUnknownShelves(QList<TicketImportFile::Line>& lines);
    // What an import took of its file, closing its note: the lines read, the
    // tickets sent from them, and the lines skipped and refused by number,
    // each with its reason.
    static QString linesSummary(const TicketImportFile::Result& read, qint64 sent,
                                const QList<TicketImportFile::Skipped>& refused);
    // The closing note of an import whose last group's answer was lost.
    static QString unknownOutcomeText(const QString& failure, qint64 imported, qint64 lines);
    // The lines whose number another shelf's code also makes, named; "" when none.
    static QString otherShelfFormsNote(const QList<TicketImportFile::Line>& lines);

private:
    // Before a group is sent: its numbers held in the store, each shelf's
    // counter (and the simple counter, for numbers of its prefix) raised past
    // the group's numbers, saved. False when the store or the settings file
    // refused (shown): the group is not sent.
    static bool holdBeforeSending(const QList<Tickets*>& group);
    // The local shelves of the codes given: the current counter raised to the
    // highest imported counter, the balance moved by the tickets the server
    // holds more (or fewer), marked for the shelf-counter upload; saved.
    static void raiseShelfCounters(const QMap<QString, qint64>& highest, const QMap<QString, qint64>& added);

    int m_action = 0;
    QLineEdit* txtFile = nullptr;
    QPushButton* cmdSelectFile = nullptr;
    QCheckBox* chkOverwrite = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdClose = nullptr;
    BusyPanel* boxInprogress = nullptr;
};
