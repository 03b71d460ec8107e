#pragma once
#include "mftickets/MFTicketModels.h"

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The ticket label history: a small modal window that lists the seller's
// tickets as the ticket server holds them. The seller picks a search field
// (SKU, Ticket, ASIN, Title or Location, sent as shown), types a value and
// searches; the table shows each ticket's SKU, number and creation date.
// It only reads. The main screen makes one on first use and keeps it, so a
// second opening shows the last results.
//
// Dates come from the server in UTC ("yyyy-MM-dd'T'HH:mm:ss.SSS" or without
// the fraction; also with "Z" or an offset, and no zone means UTC) and are
// shown in the machine's time zone, "dd/MM/yyyy HH:mm" for a metric
// marketplace, else "MM/dd/yyyy HH:mm" — chosen once, when the window is
// first prepared.
//
// Closing from the title bar ends the modal run as the close button does.
// GUI thread only; the search waits for the server with the window drawn.
class TicketLabelHistory : public QDialog {
    Q_OBJECT
public:
    explicit TicketLabelHistory(QWidget* parent = nullptr);

    // Prepares the window once (first search field, centred, date formats),
    // then runs it modally until it is closed.
    int runModal();
    void windowDidLoad();

    void cmdSearchClick();
    // Searches and fills the table; with `confirmAll` an empty value asks
    // "Are you sure want to list all tickets?" first.
    void performSearch(bool confirmAll);
    QString convertDateString(const QString& serverDate) const;
    void cmdCloseClick();

    int numberOfRowsInTableView() const { return int(Data.size()); }
    // The text of a cell: "sku", "ticketnumber" or "date"; "" otherwise.
    QString tableView_viewForTableColumn_row(const QString& column, int row) const;

    const QList<ServerMFTicket>& data() const { return Data; }
    // The entries of the search-field list, in order.
    static QStringList searchFields();

    // Reads a server date (UTC unless it names its zone); invalid when neither form reads.
    static QDateTime readServerDate(const QString& text);

    void reject() override;

private:
    void reloadTable();

    QList<ServerMFTicket> Data;
    QString mSourceDateFormat;
    QString mDestDateFormat;
    bool m_loaded = false;

    QTableWidget* tbTable = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdClose = nullptr;
    QLineEdit* txtSearch = nullptr;
    QComboBox* cboSearchBy = nullptr;
    QLabel* lblStatus = nullptr;
};
