/*
 * Runs the search window: builds its widgets, asks the ticket server for matching tickets and
 * lists them in a table. Data holds the rows and reloadTable copies them into the table, so it has
 * to run after each change to Data. windowDidLoad must come before the first search, since it
 * chooses the format the dates are shown in; runModal and performSearch both see to that through
 * m_loaded.
 */
#include "mftickets/TicketLabelHistory.h"

#include "app/Utilities.h"
#include "mftickets/MFTicketAPI.h"
#include "platform/Dispatch.h"
#include "platform/Modal.h"

#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include <exception>

namespace {

// The table's columns: identifier and title.
const char* const kHistoryColumns[][2] = {{"sku", "SKU"}, {"ticketnumber", "Ticket"}, {"date", "Date"}};

}  // namespace

TicketLabelHistory::TicketLabelHistory(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TicketLabelHistory"));
    setWindowTitle(tr("Ticket Label History"));
    setModal(true);
    resize(620, 420);

    auto* searchBy = new QLabel(tr("Search by:"), this);
    cboSearchBy = new QComboBox(this);
    cboSearchBy->setObjectName(QStringLiteral("cboSearchBy"));
    cboSearchBy->addItems(searchFields());
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    cmdSearch = new QPushButton(tr("Search"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdSearch->setDefault(true);
    tbTable = new QTableWidget(0, 3, this);
    tbTable->setObjectName(QStringLiteral("tbTable"));
    QStringList titles;
    for (const auto& column : kHistoryColumns) titles << tr(column[1]);
    tbTable->setHorizontalHeaderLabels(titles);
    tbTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tbTable->setColumnWidth(1, 150);
    tbTable->setColumnWidth(2, 150);
    tbTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbTable->verticalHeader()->hide();
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    cmdClose = new QPushButton(tr("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Close would
    // take the Return key from Search while it has the focus.
    cmdClose->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(searchBy);
    top->addWidget(cboSearchBy);
    top->addWidget(txtSearch, 1);
    top->addWidget(cmdSearch);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tbTable, 1);
    layout->addLayout(bottom);

    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearchClick(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClick(); });
    Modal::keepReturnOnDefaultButton(*this);
}

QStringList TicketLabelHistory::searchFields() {
    return {QStringLiteral("SKU"), QStringLiteral("Ticket"), QStringLiteral("ASIN"), QStringLiteral("Title"),
            QStringLiteral("Location")};
}

int TicketLabelHistory::runModal() {
    // Only the first opening resets the window; later ones keep the rows and the chosen search
    // field.
    if (!m_loaded) windowDidLoad();
    return Modal::run(*this);
}

void TicketLabelHistory::windowDidLoad() {
    m_loaded = true;
    // 1.
    Data.clear();
    reloadTable();
    // 2.
    cboSearchBy->setCurrentIndex(0);
    // 3. In the middle of its screen, its size kept.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // The screen's origin is added because a second screen need not start at 0. On a 1920 x
        // 1080 screen at 0,0 a 620 x 420 window goes to 960 - 310 = 650 and 540 - 210 = 330.
        const QRect area = screen->geometry();
        move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
    }
    // 4., 5. Chosen once for the life of the window.
    mSourceDateFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");
    mDestDateFormat = Utilities::isEUMetric() ? QStringLiteral("dd/MM/yyyy HH:mm") : QStringLiteral("MM/dd/yyyy HH:mm");
}

void TicketLabelHistory::cmdSearchClick() { performSearch(true); }

void TicketLabelHistory::performSearch(bool confirmAll) {
    if (!m_loaded) windowDidLoad();
    // 1. The value as typed (blanks are a value).
    const QString value = txtSearch->text();
    const QString field = cboSearchBy->currentText();
    // 2.
    if (confirmAll && value.isEmpty()) {
        // Any answer but 1000 leaves before the status, the button or the rows are touched.
        if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to list all tickets?"),
                                                QStringLiteral("Search MF Tickets"), true) != 1000) {
            return;
        }
    }
    // 3.
    lblStatus->setText(tr("Searching tickets..."));
    // Disabled before events are pumped, so that a second click or Return cannot start another
    // search inside this one; it is enabled again at the end, after a caught exception too.
    cmdSearch->setEnabled(false);
    Dispatch::pumpFor(100);
    try {
        // 4.
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        std::optional<SearchTicketsResult> result = api.searchTickets_searchValue(field, value);
        // A non-empty status is the server's refusal. No result at all takes the other branch and
        // empties the table.
        if (result && !result->status.isEmpty()) {
            // 5. The former rows stay.
            Utilities::ShowMessage_title_isError(result->status, QStringLiteral("Error"), true);
        } else {
            // 6.
            Data.clear();
            if (result) Data = result->tickets;
            for (ServerMFTicket& ticket : Data) {
                // Converted in place: from here on generated_date is the display text in local
                // time and must not be converted a second time. A missing date becomes an empty
                // text.
                ticket.generated_date = ticket.generated_date ? convertDateString(*ticket.generated_date) : QString();
            }
            reloadTable();
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    lblStatus->clear();
    cmdSearch->setEnabled(true);
}

QDateTime TicketLabelHistory::readServerDate(const QString& text) {
    if (text.isEmpty()) return QDateTime();
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid()) return QDateTime();
    // A time that names no zone is UTC.
    static const QRegularExpression zoned(QStringLiteral("T.*(Z|[+-]\\d{2}(:?\\d{2})?)$"));
    // Qt reads a time without a zone as local, so the same clock reading is relabelled as UTC, not
    // shifted: 2024-03-05T14:07:00 becomes 14:07 UTC, while 2024-03-05T14:07:00+02:00 matches and
    // stays 12:07 UTC. The T in the pattern keeps the -05 that ends a bare date from passing for
    // an offset.
    if (!zoned.match(text).hasMatch()) date = QDateTime(date.date(), date.time(), QTimeZone::utc());
    return date;
}

QString TicketLabelHistory::convertDateString(const QString& serverDate) const {
    // 1.-4.
    const QDateTime date = readServerDate(serverDate);
    if (!date.isValid()) return QString(QLatin1String(""));
    // With the month-first format, 14:07 UTC on 5 March 2024 shows as 03/05/2024 09:07 on a
    // machine five hours behind UTC.
    return QLocale::c().toString(date.toLocalTime(), mDestDateFormat);
}

void TicketLabelHistory::cmdCloseClick() { done(QDialog::Rejected); }

// Escape and the title bar's close button reach the dialog through here.
void TicketLabelHistory::reject() { done(QDialog::Rejected); }

QString TicketLabelHistory::tableView_viewForTableColumn_row(const QString& column, int row) const {
    // A row outside Data gives a blank text rather than reading past the list.
    if (row < 0 || row >= Data.size()) return QString();
    const ServerMFTicket& ticket = Data[row];
    if (column == QLatin1String("sku")) return ticket.sku.value_or(QString());
    if (column == QLatin1String("ticketnumber")) return ticket.ticket_number.value_or(QString());
    if (column == QLatin1String("date")) return ticket.generated_date.value_or(QString());
    return QString();
}

void TicketLabelHistory::reloadTable() {
    // Setting the count first drops surplus rows; setItem then owns each new item and deletes the
    // one it replaces.
    tbTable->setRowCount(numberOfRowsInTableView());
    for (int row = 0; row < numberOfRowsInTableView(); ++row) {
        for (int c = 0; c < 3; ++c) {
            tbTable->setItem(row, c,
                             new QTableWidgetItem(tableView_viewForTableColumn_row(QLatin1String(kHistoryColumns[c][0]), row)));
        }
    }
}
