/*
 * Imports tickets from a tab-separated text file into the ticket server through a modal dialog. An
 * import reads the whole file, drops lines of unknown shelves, then sends the rest in groups of
 * kGroupSize. Before each group leaves, its numbers are held in the local store and the counters
 * raised past them, so that a lost answer does not lead a new ticket to repeat a number; after the
 * groups, the shelves' balances are moved by what the server took. One closing message reports the
 * outcome, and m_action tells the caller that an import ran.
 */
#include "mfwarehouse/MFImportTickets.h"

#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "mfwarehouse/TicketImportFile.h"
#include "platform/BusyPanel.h"
#include "mftickets/MFTicketAPI.h"
#include "mftickets/MFTicketSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketNumbersHeld.h"
#include "app/store/StoreContext.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/Modal.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// Time for the event loop after the dialog goes busy, so the panel is drawn before the reading and
// sending keep this thread occupied.
constexpr int kImportDrawPauseMs = 500;
const QString kImportTitle = QStringLiteral("Import Ticket");
}  // namespace

MFImportTickets::MFImportTickets(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MFImportTickets"));
    setWindowTitle(tr("Import Tickets"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(tr("File:"), this));
    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    cmdSelectFile = new QPushButton(tr("Select..."), this);
    cmdSelectFile->setObjectName(QStringLiteral("cmdSelectFile"));
    // Qt makes push buttons in a dialog auto-default: with the focus here, Return would open the
    // file picker instead of starting the import.
    cmdSelectFile->setAutoDefault(false);
    fileRow->addWidget(txtFile, 1);
    fileRow->addWidget(cmdSelectFile);
    layout->addLayout(fileRow);
    chkOverwrite = new QCheckBox(tr("Overwrite tickets that already exist"), this);
    chkOverwrite->setObjectName(QStringLiteral("chkOverwrite"));
    layout->addWidget(chkOverwrite);
    boxInprogress = new BusyPanel(this);
    layout->addWidget(boxInprogress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdClose = new QPushButton(tr("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdImport = new QPushButton(tr("Import"), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdImport->setDefault(true);
    buttons->addWidget(cmdClose);
    buttons->addWidget(cmdImport);
    layout->addLayout(buttons);
    connect(cmdSelectFile, &QPushButton::clicked, this, [this] { cmdSelectFileClicked(); });
    connect(cmdImport, &QPushButton::clicked, this, [this] { cmdImportLicked(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClicked(); });
    Modal::keepReturnOnDefaultButton(*this);
    controlStatus(false);
}

MFImportTickets::~MFImportTickets() = default;

void MFImportTickets::controlStatus(bool busy) {
    boxInprogress->setBusy(busy);
    cmdSelectFile->setEnabled(!busy);
    cmdImport->setEnabled(!busy);
    cmdClose->setEnabled(!busy);
}

void MFImportTickets::cmdSelectFileClicked() {
    const QString path =
        FileDialogs::openFile(this, QStringLiteral("Select a Text File"), QString(), QStringLiteral("Text files (*.txt)"));
    if (!path.isEmpty()) txtFile->setText(path);
}

void MFImportTickets::cmdCloseClicked() {
    m_action = 0;
    // done() is called rather than reject(), because reject() is overridden to come back here and
    // would recurse without end.
    done(QDialog::Rejected);
}

void MFImportTickets::reject() { cmdCloseClicked(); }

QString MFImportTickets::successText() {
    return QStringLiteral("Tickets has been imported into the server successfully.") + QStringLiteral("\n\nNotes:\n") +
           QStringLiteral("- The 'Current Shelf Count #' in locations were updated\n") +
           QStringLiteral("- The 'Current Ticket #' of each location was raised to the highest ticket number imported "
                          "for it, so new tickets never repeat an imported number\n") +
           QStringLiteral("- The updated counters are sent to the server");
}

// The number must start with the code exactly, and the rest must be 1 to 18 plain digits. With
// shelf A, A000012 gives 12, while A, AB7 and B12 give -1. Leading zeros vanish, so A12 and
// A000012 share one counter value.
qint64 MFImportTickets::counterOf(const QString& ticketNumber, const QString& shelfCode) {
    if (shelfCode.isEmpty() || !ticketNumber.startsWith(shelfCode)) return -1;
    const QString digits = ticketNumber.mid(shelfCode.size());
    // Eighteen nines still fit in a qint64, so toLongLong() cannot overflow; 19 digits could.
    if (digits.isEmpty() || digits.size() > 18) return -1;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    }
    return digits.toLongLong();
}

// Splits the list in place: known lines are moved to `kept`, the others leave their line number
// and a reason in `refused`, both in file order. Codes are compared exactly, so a code in another
// letter case is refused.
QList<TicketImportFile::Skipped> MFImportTickets::refuseLinesOfUnknownShelves(QList<TicketImportFile::Line>& lines) {
    QSet<QString> held;
    for (const ShelfLocation* shelf : ShelfLocationUtils::getShelfLocations()) held.insert(shelf->code());
    if (PrintTicketUtils::isSingleMode()) held.insert(MFTicketSettings().prefix());
    QList<TicketImportFile::Skipped> refused;
    QList<TicketImportFile::Line> kept;
    for (TicketImportFile::Line& line : lines) {
        if (!line.locationid.isEmpty() && held.contains(line.locationid)) {
            kept.append(std::move(line));
            continue;
        }
        refused.append({line.lineNumber, line.locationid.isEmpty()
                                             ? QStringLiteral("no shelf location")
                                             : QStringLiteral("the shelf location %1 is not one of yours").arg(line.locationid)});
    }
    lines = std::move(kept);
    return refused;
}

QString MFImportTickets::linesSummary(const TicketImportFile::Result& read, qint64 sent,
                                      const QList<TicketImportFile::Skipped>& refused) {
    QStringList text;
    text << QStringLiteral("Lines read after the header: %1; tickets taken from them: %2.").arg(read.linesRead).arg(sent);
    // Adds a blank line, a counted title and one row per line, or nothing at all for an empty
    // list, so an import that left no line out closes with the first line alone.
    const auto named = [&text](const QString& title, const QList<TicketImportFile::Skipped>& lines) {
        if (lines.isEmpty()) return;
        text << QString() << title.arg(lines.size());
        for (const TicketImportFile::Skipped& line : lines) {
            // The reason is put in last: it may quote the file, and a percent sign followed by a
            // digit in it would otherwise be taken for a placeholder.
            text << QStringLiteral("Line %1: %2").arg(line.lineNumber).arg(line.reason);
        }
    };
    named(QStringLiteral("Lines skipped: %1"), read.skipped);
    named(QStringLiteral("Lines refused: %1"), refused);
    return text.join(QLatin1Char('\n'));
}

// Runs after the groups, with what the server is known to hold. holdBeforeSending() has already
// raised the counters of the groups sent, so in an ordinary run only the balances change here.
void MFImportTickets::raiseShelfCounters(const QMap<QString, qint64>& highest, const QMap<QString, qint64>& added) {
    StoreContext* main = ShelfLocationUtils::mainContext();
    if (!main) return;
    // A shelf can be in one map alone: a ticket moved away gives its old shelf an entry in `added`
    // and none in `highest`. The union of the keys catches both.
    QSet<QString> codes;
    for (auto it = highest.cbegin(); it != highest.cend(); ++it) codes.insert(it.key());
    for (auto it = added.cbegin(); it != added.cend(); ++it) codes.insert(it.key());
    bool changed = false;
    for (const QString& code : codes) {
        ShelfLocation* shelf = ShelfLocationUtils::getShelfLocationByCode_context(code, main);
        if (!shelf) continue;  // a shelf this program does not know
        bool raised = false;
        const qint64 top = highest.value(code, -1);
        if (top > shelf->currentcounter()) {
            shelf->setCurrentcounter(top);
            raised = true;
        }
        const qint64 by = added.value(code, 0);
        if (by != 0) {
            // The balance is not let below zero: with 3 on the shelf and 5 tickets moved away, 3 -
            // 5 becomes 0.
            shelf->setBalance(std::max<qint64>(0, shelf->balance() + by));
            raised = true;
        }
        if (raised) {
            // The shelf-counter upload sends them.
            shelf->setCountingchanged(true);
            changed = true;
        }
    }
    if (!changed) return;
    StoreError error;
    if (!main->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) Utilities::LogError_showMsg(error.toString(), true);
}

// Collects the group per shelf, holds the numbers, raises the shelf counters, then the simple
// counter, and saves the store last in one go. A false answer stops the whole import, since send()
// then does not call the server.
bool MFImportTickets::holdBeforeSending(const QList<Tickets*>& group) {
    StoreContext* main = ShelfLocationUtils::mainContext();
    if (!main) return true;
    QMap<QString, QMap<QString, QString>> numbers;  // code -> number -> the SKU of its line
    QMap<QString, qint64> highest;
    for (const Tickets* t : group) {
        const QString number = t->ticket_number();
        const QString code = t->locationid();
        numbers[code].insert(number, t->sku());
        const qint64 counter = counterOf(number, code);
        if (counter >= 0 && counter > highest.value(code, -1)) highest.insert(code, counter);
    }
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        TicketNumbersHeld::hold(main, it.value(), it.key(), TicketNumbersHeld::kTicketImport);
    }
    for (auto it = highest.cbegin(); it != highest.cend(); ++it) {
        ShelfLocation* shelf = ShelfLocationUtils::getShelfLocationByCode_context(it.key(), main);
        // Counters only go up here: at 57, a group whose highest number is 40 changes nothing.
        if (!shelf || it.value() <= shelf->currentcounter()) continue;
        shelf->setCurrentcounter(it.value());
        // The shelf-counter upload sends it.
        shelf->setCountingchanged(true);
    }
    // The simple mode's counter, past the imported numbers of its prefix.
    MFTicketSettings simple;
    const QString prefix = simple.prefix();
    // A stored counter that is no count is replaced by the highest number
    // imported, never compared as its leading digits.
    const CountText::Read counter = simple.startAt();
    // All three must hold before the settings are touched: a prefix is set, this group has numbers
    // of it, and the stored counter is unreadable or lower. A stored 40 with T57 imported under
    // prefix T passes 57 on; a stored 60 is left alone.
    if (!prefix.isEmpty() && highest.contains(prefix) && (!counter.ok() || highest.value(prefix) > counter.value) &&
        !PrintTicketUtils::UpdateSimpleTicketCounter(highest.value(prefix))) {
        return false;  // shown
    }
    if (!main->hasChanges()) return true;
    StoreError error;
    if (main->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) return true;
    Utilities::LogError_showMsg(error.toString(), true);
    return false;
}

// The count given as imported leaves out the last group, since send() returns on a failure before
// it counts that group's tickets.
QString MFImportTickets::unknownOutcomeText(const QString& failure, qint64 imported, qint64 lines) {
    return QStringLiteral("%1\n\nThe server's answer was lost: whether it stored the tickets of the last group sent "
                          "is unknown. %2 of %3 tickets are known to be imported. The numbers sent are kept, and the "
                          "counters were raised past them, so no new ticket repeats one of them; search the inventory "
                          "map to see what the server holds before importing again.")
        .arg(failure)
        .arg(imported)
        .arg(lines);
}

QString MFImportTickets::otherShelfFormsNote(const QList<TicketImportFile::Line>& lines) {
    // Another shelf's forms depend on the width: one that is no count is named instead.
    QString unreadableWidth;
    const std::optional<int> readWidth = PrintTicketUtils::ticketNumberWidth(&unreadableWidth);
    if (!readWidth) return unreadableWidth;
    const int width = *readWidth;
    QStringList named;
    QHash<QString, std::shared_ptr<TicketNumbersHeld::OtherForms>> forms;
    for (const TicketImportFile::Line& line : lines) {
        // One OtherForms is built per shelf and reused for its later lines; operator[] puts an
        // empty pointer in for a shelf met first.
        auto& of = forms[line.locationid];
        if (!of) of = std::make_shared<TicketNumbersHeld::OtherForms>(line.locationid, nullptr);
        const QString other = of->codeOf(line.ticket_number, width);
        if (other.isEmpty()) continue;
        named.append(QStringLiteral("%1 (shelf %2) is also a number of %3").arg(line.ticket_number, line.locationid, other));
    }
    if (named.isEmpty()) return QString();
    return QStringLiteral("Ticket numbers that another shelf's code also makes (new tickets pass over them):\n") +
           named.join(QLatin1Char('\n'));
}

// Runs the import from the file to the closing message on the calling thread. A file the reader
// turns down leaves the dialog open for another one; once sending has started, a failed group ends
// the sending but still leads to the closing message.
void MFImportTickets::cmdImportLicked() {
    const QString path = txtFile->text();
    if (path.isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please select a text-tab-separated file to import"),
                                             QStringLiteral("Invalid"), true);
        txtFile->setFocus();
        return;
    }
    try {
        boxInprogress->setStatus(QStringLiteral("Importing ..."));
        // The buttons go off before events are pumped, so a second click on Import cannot start
        // another run inside this one.
        controlStatus(true);
        Dispatch::pumpFor(kImportDrawPauseMs);

        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            controlStatus(false);
            return;
        }
        const TicketImportFile::Result read = TicketImportFile::read(file.readAll());
        if (read.problem != TicketImportFile::Problem::None) {
            controlStatus(false);
            Utilities::ShowMessage_title_isError(TicketImportFile::message(read.problem, path),
                                                 read.problem == TicketImportFile::Problem::NotUtf8 ? kImportTitle
                                                                                                     : QStringLiteral("Invalid"),
                                                 true);
            return;
        }

        // The lines of shelves the seller does not have are refused.
        QList<TicketImportFile::Line> lines = read.lines;
        // `lines` is a copy for this call to shorten; `read` stays whole, as the summary at the
        // end needs it.
        const QList<TicketImportFile::Skipped> refusedLines = refuseLinesOfUnknownShelves(lines);

        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        const bool overwrite = chkOverwrite->isChecked();
        const QDateTime importTime = Clock::instance().now();
        // Where the server holds the numbers it has already: a ticket that
        // replaces one of them moves it rather than adding one to a shelf.
        QHash<QString, QString> heldAt;
        // Without overwrite the server turns down numbers it holds, so no ticket can move and the
        // map starts empty. An empty search value asks for all tickets; if the search fails, the
        // tickets taken are counted as new.
        if (overwrite) {
            const std::optional<SearchTicketsResult> all =
                api.searchTickets_searchValue(QStringLiteral("Ticket"), QString());
            if (all && all->status.isEmpty()) {
                for (const ServerMFTicket& t : all->tickets) {
                    heldAt.insert(t.ticket_number.value_or(QString()), t.locationid.value_or(QString()));
                }
            }
        }
        int imported = 0;
        int refusedIds = 0;
        QString refusal;  // the server's text for a group it refused
        // Per shelf code: the highest counter among the numbers the server
        // holds now, and how many tickets it holds more than before.
        QMap<QString, qint64> highest;
        QMap<QString, qint64> added;
        std::vector<std::unique_ptr<Tickets>> pending;
        bool outcomeUnknown = false;  // a group's answer was lost
        bool notHeld = false;         // the store refused to hold a group's numbers (shown)
        // Sends `pending` as one group. True means the server answered and the counts are updated;
        // on false `pending` is left as it was, and `refusal` or `notHeld` tells why.
        auto send = [&]() -> bool {
            QList<Tickets*> group;
            for (const auto& t : pending) group.append(t.get());
            // Before the group leaves, its numbers are held and the counters
            // raised past them, in the store: whatever becomes of the answer
            // (or of the program), no new ticket repeats one of them.
            if (!holdBeforeSending(group)) {
                notHeld = true;
                return false;
            }
            const SaveTicketResult result = api.SaveTickets_overwrite(group, overwrite);
            if (!result.status.isEmpty()) {
                refusal = result.status;
                outcomeUnknown = result.outcomeUnknown;
                return false;
            }
            // The ids the server lists were not stored: it holds their numbers already.
            const QSet<QString> notTaken(result.errorids.begin(), result.errorids.end());
            for (const auto& t : pending) {
                const QString number = t->ticket_number();
                const QString code = t->locationid();
                if (notTaken.contains(t->id())) {
                    ++refusedIds;
                } else {
                    ++imported;
                    // Number A12, held at shelf A and imported for shelf B, gives A -1 and B +1.
                    // Held at B already, it changes no balance, as it is only replaced.
                    const auto before = heldAt.constFind(number);
                    if (before == heldAt.cend()) {
                        added[code] += 1;
                    } else if (*before != code) {
                        added[*before] -= 1;
                        added[code] += 1;
                    }
                    // Later lines see this ticket as held, so a number that comes twice in the
                    // file is not counted twice.
                    heldAt.insert(number, code);
                }
                // Refused tickets count here too: the server holds their numbers, and the counter
                // has to pass those as well.
                const qint64 counter = counterOf(number, code);
                if (counter >= 0 && counter > highest.value(code, -1)) highest.insert(code, counter);
            }
            pending.clear();
            return true;
        };
        // With groups of 50, 120 lines leave as 50 and 50 in this loop and 20 after it; 100 lines
        // leave nothing for the last call. A failed group breaks the loop, so the lines after it
        // are not sent.
        for (const TicketImportFile::Line& line : lines) {
            auto ticket = std::make_unique<Tickets>();
            ticket->setId(Utilities::getNewId());
            ticket->setGenerated_date(importTime);
            ticket->setLocationid(line.locationid);
            ticket->setSku(line.sku);
            ticket->setAsin(line.asin);
            ticket->setTicket_number(line.ticket_number);
            ticket->setProductname(line.productname);
            ticket->setCondition(line.condition);
            pending.push_back(std::move(ticket));
            if (int(pending.size()) >= kGroupSize && !send()) break;
        }
        // After a failure `pending` still has the failed group, which must not be sent again here.
        if (refusal.isEmpty() && !notHeld && !pending.empty()) send();
        // The shelves' counters move past the imported numbers, so no new
        // ticket repeats one of them.
        raiseShelfCounters(highest, added);

        controlStatus(false);
        QString message;
        // The order of the cases counts: a lost answer also fills `refusal`, so outcomeUnknown is
        // tested before it.
        if (lines.isEmpty()) {
            message = QStringLiteral("No ticket to import");
        } else if (notHeld) {
            message = QStringLiteral("%1 of %2 tickets were imported. The rest were not sent: their numbers could not "
                                     "be kept in the store.")
                          .arg(imported)
                          .arg(lines.size());
        } else if (outcomeUnknown) {
            message = unknownOutcomeText(refusal, imported, lines.size());
        } else if (!refusal.isEmpty()) {
            message = QStringLiteral("%1\n\n%2 of %3 tickets were imported before the server refused the rest.")
                          .arg(refusal, QString::number(imported), QString::number(lines.size()));
        } else if (refusedIds > 0) {
            message = QStringLiteral("%1 of %2 tickets were imported into the server. The server refused %3 tickets "
                                     "whose numbers it holds already (tick the overwrite box to replace them).")
                          .arg(imported)
                          .arg(lines.size())
                          .arg(refusedIds);
        } else {
            message = successText();
        }
        const QString forms = otherShelfFormsNote(lines);
        if (!forms.isEmpty()) message += QStringLiteral("\n\n") + forms;
        message += QStringLiteral("\n\n") + linesSummary(read, qint64(lines.size()), refusedLines);
        Utilities::ShowMessage_title_isError(message, kImportTitle, true);
        // Set also when the server refused part way: earlier groups may be stored, so the caller's
        // list needs a new search.
        m_action = 1;
        done(QDialog::Accepted);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    controlStatus(false);
}
