/*
 * Shows and stores the ticket settings and keeps a list of shelves, edited through AddEditShelf
 * and mirrored between the ticket server and the local store. loadSetting fills the controls and,
 * in advanced mode, starts a delayed loadShelfList, which merges the server's shelves with the
 * stored ones, replaces both the store and `locations`, and redraws the table. Table rows match
 * `locations` by index, so a change to that list has to be followed by reloadTable. Pauses can let
 * other events run, so shelves are looked up again by id or code afterwards instead of being held
 * by pointer.
 */
#include "mftickets/MFSettingScreen.h"

#include "app/Settings.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/AddEditShelf.h"
#include "mftickets/MFTicketAPI.h"
#include "mftickets/MFTicketSettings.h"
#include "mftickets/ShelfLocationUtils.h"
#include "platform/CountText.h"
#include "platform/Dispatch.h"
#include "platform/SteadyWindows.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <set>
#include <tuple>

namespace {

constexpr auto kLoadDelay = std::chrono::milliseconds(2000);
constexpr int kRunLoopTurnMs = 200;

// Each pair is a column's identifier and its title, in display order. reloadTable picks the cell
// text by identifier, so an entry it has no branch for gives an empty cell, and the constructor
// stretches column 2 by number, so moving the name means changing that index too.
const char* const kShelfColumns[][2] = {{"active", "Active"},        {"code", "Code"},
                                        {"name", "Name"},            {"maxcounter", "Storage Limit"},
                                        {"startat", "Start At"},     {"currentcounter", "Current Ticket"},
                                        {"balance", "Shelf Count"}};

// Carries over the fields the editor can change. The id, order, current counter and its unsent
// mark stay as listed, because the list may have been loaded again while the editor was open and
// then hold a newer counter than the copy.
void copyEditedShelf(ShelfLocation* to, const ShelfLocation* from) {
    to->setCode(from->code());
    to->setName(from->name());
    to->setMaxcounter(from->maxcounter());
    to->setStartat(from->startat());
    to->setIsactive(from->isactive());
    to->setBalance(from->balance());
}

}  // namespace

MFSettingScreen::MFSettingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MFSettingScreen"));
    customView = new QWidget(this);
    customView->setObjectName(QStringLiteral("customView"));

    chkUseMFTicket = new QCheckBox(tr("Use advanced MF tickets (shelf locations)"), customView);
    chkUseMFTicket->setObjectName(QStringLiteral("chkUseMFTicket"));
    txtSequence = new QLineEdit(customView);
    txtSequence->setObjectName(QStringLiteral("txtSequence"));
    txtSequence->setMaximumWidth(60);
    chkAutoPrint = new QCheckBox(tr("Print tickets automatically"), customView);
    chkAutoPrint->setObjectName(QStringLiteral("chkAutoPrint"));
    chkShowPrintPreview = new QCheckBox(tr("Preview ticket prints"), customView);
    chkShowPrintPreview->setObjectName(QStringLiteral("chkShowPrintPreview"));
    tbShelfLocation = new QTableWidget(0, int(std::size(kShelfColumns)), customView);
    tbShelfLocation->setObjectName(QStringLiteral("tbShelfLocation"));
    QStringList titles;
    for (const auto& column : kShelfColumns) titles << tr(column[1]);
    tbShelfLocation->setHorizontalHeaderLabels(titles);
    tbShelfLocation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbShelfLocation->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbShelfLocation->setSelectionMode(QAbstractItemView::SingleSelection);
    tbShelfLocation->verticalHeader()->hide();
    tbShelfLocation->setWordWrap(false);
    QHeaderView* header = tbShelfLocation->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);  // the name takes the room left
    cmAdd = new QPushButton(tr("Add"), customView);
    cmAdd->setObjectName(QStringLiteral("cmAdd"));
    cmdEdit = new QPushButton(tr("Edit"), customView);
    cmdEdit->setObjectName(QStringLiteral("cmdEdit"));
    cmdDelete = new QPushButton(tr("Delete"), customView);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    txtLoadingStatus = new QLabel(tr("Loading shelf locations..."), customView);
    txtLoadingStatus->setObjectName(QStringLiteral("txtLoadingStatus"));

    auto* form = new QFormLayout;
    form->addRow(chkUseMFTicket);
    form->addRow(tr("Ticket number digits:"), txtSequence);
    form->addRow(chkAutoPrint);
    form->addRow(chkShowPrintPreview);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(txtLoadingStatus, 1);
    buttons->addWidget(cmAdd);
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdDelete);
    auto* content = new QVBoxLayout(customView);
    content->addLayout(form);
    content->addWidget(tbShelfLocation, 1);
    content->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(customView);

    // clicked is sent for the user's clicks but not for setChecked, so filling the box in
    // loadSetting does not start a load at once.
    connect(chkUseMFTicket, &QCheckBox::clicked, this, [this] { chkUseTicketClicked(); });
    connect(cmAdd, &QPushButton::clicked, this, [this] { cmdAddClicked(); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] { cmdEditClicked(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDeleteClicjed(); });
    connect(tbShelfLocation, &QTableWidget::cellDoubleClicked, this, [this] { cmdEditClicked(); });
    txtLoadingStatus->hide();
}

MFSettingScreen::~MFSettingScreen() = default;

MFSettingScreen* MFSettingScreen::initWithFrame(const QRect& frame, QWidget* parent) {
    auto* page = new MFSettingScreen(parent);
    page->setGeometry(frame);
    return page;
}

QStringList MFSettingScreen::columnIdentifiers() {
    QStringList ids;
    for (const auto& column : kShelfColumns) ids << QLatin1String(column[0]);
    return ids;
}

StoreContext* MFSettingScreen::getManagedObject() const { return ShelfLocationUtils::mainContext(); }

// ---------------------------------------------------------------- settings

namespace {

// Whether `text` reads as a counter width the numbering takes.
bool isWidth(const QString& text) {
    const CountText::Read read = CountText::read(text.trimmed(), MFTicketSettings::kMostDigits);
    return read.ok() && read.value > 0;
}

}  // namespace

void MFSettingScreen::loadSetting(Settings& defaults) {
    const MFTicketSettings settings(defaults);
    // 1.
    hasLoadShelfList = false;
    // 2.
    const bool advanced = settings.useMFTicket();
    chkUseMFTicket->setChecked(advanced);
    // 3.
    const QString width = settings.sequenceLenghtText();
    // A stored width that is unreadable, 0 or above the bound is shown as 3.
    txtSequence->setText(isWidth(width) ? width : QStringLiteral("3"));
    // 4.
    chkAutoPrint->setChecked(advanced && settings.autoPrint());
    // Both print options show as off while advanced mode is off, whatever is stored, and
    // saveSetting then stores them as off.
    chkShowPrintPreview->setChecked(advanced && settings.printPreview());
    // 5.
    controlState();
    // 6. Two seconds later on the clock, on the GUI thread.
    if (advanced && !hasLoadShelfList) {
        // The page may be destroyed during the delay. The guarded pointer turns null then, and it
        // is tested both before the wait for steady windows and before the load.
        QPointer<MFSettingScreen> page(this);
        Dispatch::after(kLoadDelay, [page] {
            Dispatch::asyncMain([page] {
                // Not under an open shelf editor or question: the list they
                // stand on is replaced once they have closed.
                if (page) {
                    SteadyWindows::whenSteady(page, [page] {
                        if (page) page->loadShelfList();
                    });
                }
            });
        });
    }
}

// Stores what the controls hold without asking isValid, so a caller that wants the user told of a
// bad width checks that first. A width that cannot be used becomes 3, and a usable one is written
// from the number read, not from the typed text.
bool MFSettingScreen::saveSetting(Settings& defaults) {
    const bool advanced = chkUseMFTicket->isChecked();
    const CountText::Read width = CountText::read(txtSequence->text().trimmed(), MFTicketSettings::kMostDigits);
    MFTicketSettings settings(defaults);
    settings.setUseMFTicket(advanced);
    settings.setSequenceLenghtText(width.ok() && width.value > 0 ? QString::number(width.value) : QStringLiteral("3"));
    settings.setAutoPrint(advanced && chkAutoPrint->isChecked());
    settings.setPrintPreview(advanced && chkShowPrintPreview->isChecked());
    return true;
}

bool MFSettingScreen::isValid() {
    // With advanced mode off the width field is disabled, so its content must not hold the user
    // up.
    if (!chkUseMFTicket->isChecked()) return true;
    // A width is a count within its bound: "3abc" is refused, not read as 3.
    const QString refusal = MFTicketSettings::typedCountRefusal(
        Utilities::TrimString(txtSequence->text()), MFTicketSettings::kMostDigits,
        QStringLiteral("Please enter MF Ticket Sequence Lenght"));
    if (refusal.isEmpty()) return true;
    Utilities::ShowMessage_title_isError(refusal, QStringLiteral("MF Ticket"), true);
    return false;
}

void MFSettingScreen::chkUseTicketClicked() {
    if (chkUseMFTicket->isChecked()) {
        if (!isWidth(txtSequence->text())) txtSequence->setText(QStringLiteral("3"));
        // isLoading matters because loadShelfList runs events: a click arriving during a load must
        // not start another one inside it. controlState comes last, as the load switches the table
        // on by itself and the box may have been changed meanwhile.
        if (!hasLoadShelfList && !isLoading) loadShelfList();
    }
    controlState();
}

void MFSettingScreen::controlState() {
    const bool advanced = chkUseMFTicket->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{txtSequence, chkAutoPrint, chkShowPrintPreview,
                                                            tbShelfLocation, cmAdd, cmdEdit, cmdDelete}) {
        control->setEnabled(advanced);
    }
    // Told also when loadSetting fills the page, not only when the mode changes.
    if (stagechangedelegate) stagechangedelegate->MFAvancedModeStateChanged(advanced);
}

// ---------------------------------------------------------------- the shelf list

void MFSettingScreen::loadShelfList() {
    // The shelves whose counters were not sent yet, read before anything can
    // run: the counter loop may send them and clear their marks while the
    // list is on its way, and the list can still be older than what it sent.
    std::set<QString> unsentBefore;
    for (ShelfLocation* local : ShelfLocationUtils::getShelfLocations()) {
        if (local->countingchanged()) unsentBefore.insert(local->id());
    }
    // 1.
    isLoading = true;
    txtLoadingStatus->show();
    tbShelfLocation->setEnabled(false);
    // Gives the label time to be drawn before the server call. A counter may move in this time, so
    // the stored shelves are read once more after the reply.
    Dispatch::pumpFor(kRunLoopTurnMs);
    try {
        // 3.
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        GetShelfLocationResult result = api.getShelfLocations();
        if (!result.error.isEmpty()) {
            // 4. Nothing changes.
            Utilities::ShowMessage_title_isError(result.error, QStringLiteral("Shelf Location"), false);
        } else {
            // 5. Counters numbering moved and the counter loop had not sent
            // when the load began stay: the larger counter, the local
            // balance, the mark (sending them once more does no harm).
            // A counter never moves back: a server copy behind the stored
            // counter keeps the stored one.
            std::map<QString, std::tuple<qint64, qint64>> unsent;
            std::map<QString, qint64> reached;
            for (ShelfLocation* local : ShelfLocationUtils::getShelfLocations()) {
                reached[local->id()] = std::max(reached[local->id()], local->currentcounter());
                if (local->countingchanged() || unsentBefore.count(local->id()) > 0) {
                    unsent[local->id()] = {local->currentcounter(), local->balance()};
                }
            }
            for (const std::unique_ptr<ShelfLocation>& shelf : result.locations) {
                // For example, the server has counter 40 and balance 10. A stored 45 with balance
                // 12 and no mark gives 45, marked, with balance 10; with a mark it gives 45 and
                // balance 12. A marked stored 38 leaves the counter at 40 but still brings its own
                // balance and the mark.
                if (const auto local = reached.find(shelf->id());
                    local != reached.end() && local->second > shelf->currentcounter()) {
                    // The counter loop takes the stored counter to the server.
                    shelf->setCurrentcounter(local->second);
                    shelf->setCountingchanged(true);
                }
                const auto it = unsent.find(shelf->id());
                if (it == unsent.end()) continue;
                const auto [counter, balance] = it->second;
                shelf->setCurrentcounter(std::max<qint64>(shelf->currentcounter(), counter));
                shelf->setBalance(balance);
                shelf->setCountingchanged(true);
            }
            locations = std::move(result.locations);
            // The stored shelves are dropped only now that the reply is good and what is needed of
            // them lies as plain values in the maps. Shelves the server no longer lists disappear
            // here.
            ShelfLocationUtils::emptyShelfList();
            for (const std::unique_ptr<ShelfLocation>& shelf : locations) ShelfLocationUtils::Save(shelf.get());
            // Set only after a good reply, so after a failure the next tick of the box tries the
            // load again.
            hasLoadShelfList = true;
            reloadTable();
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    // 6.
    txtLoadingStatus->hide();
    // A server error and a caught exception come through here too; otherwise isLoading would stay
    // set and block later loads from the box.
    tbShelfLocation->setEnabled(true);
    isLoading = false;
}

// Makes a record with starting values for the editor; it is not in the list yet. The empty id
// marks it as an addition, and the order puts it last: with 4 shelves listed it gets 5.
std::unique_ptr<ShelfLocation> MFSettingScreen::addNewShelf() const {
    auto shelf = std::make_unique<ShelfLocation>();
    shelf->setId(QString(QLatin1String("")));
    shelf->setCode(QString(QLatin1String("")));
    shelf->setName(QString(QLatin1String("")));
    shelf->setMaxcounter(999999);
    shelf->setStartat(1);
    shelf->setBalance(0);
    shelf->setCurrentcounter(0);
    shelf->setIsactive(true);
    shelf->setOrd(qint64(locations.size()) + 1);
    return shelf;
}

void MFSettingScreen::cmdAddClicked() {
    std::unique_ptr<ShelfLocation> shelf = addNewShelf();
    // The editor only borrows the record. It goes into the list when the editor reports 1 and is
    // otherwise freed on return; moving the unique_ptr leaves the object where it is, so the
    // editor's pointer still holds.
    AddEditShelf editor(window());
    editor.setShelfLocation(shelf.get());
    editor.runModal();
    Dispatch::pumpFor(kRunLoopTurnMs);
    if (editor.action() != 1) return;
    locations.push_back(std::move(shelf));
    reloadTable();
}

void MFSettingScreen::cmdEditClicked() {
    const int row = selectedRow();
    if (row < 0) return;
    const ShelfLocation* listed = locations[size_t(row)].get();
    const QString id = listed->id();
    const QString code = listed->code();
    // The editor works on a copy, so a cancelled edit leaves the listed shelf untouched. The order
    // set by addNewShelf is not replaced here and is not copied back to the list either.
    std::unique_ptr<ShelfLocation> copy = addNewShelf();
    copy->setId(listed->id());
    copy->setCode(listed->code());
    copy->setName(listed->name());
    copy->setMaxcounter(listed->maxcounter());
    copy->setStartat(listed->startat());
    copy->setBalance(listed->balance());
    copy->setCurrentcounter(listed->currentcounter());
    copy->setIsactive(listed->isactive());
    listed = nullptr;  // the list may be loaded anew while the editor is open
    AddEditShelf editor(window());
    editor.setShelfLocation(copy.get());
    editor.runModal();
    Dispatch::pumpFor(kRunLoopTurnMs);
    if (editor.action() != 1) return;
    // Found by the id and code from before the edit, since the copy's code may have changed by
    // now. A shelf gone from the list is not put back.
    if (ShelfLocation* shown = listedShelf(id, code)) copyEditedShelf(shown, copy.get());
    reloadTable();
}

// Works in a fixed order: the question, the count of tickets, the server, the store, the list. A
// step that fails or is declined ends the run, so the shelf stays listed until server and store
// have both let it go.
void MFSettingScreen::cmdDeleteClicjed() {
    const int row = selectedRow();
    if (row < 0) return;
    const QString id = locations[size_t(row)]->id();
    const QString code = locations[size_t(row)]->code();
    if (Utilities::AskYesNo_title_isWarning(
            QStringLiteral("Are you sure want to delete the shelf location '%1'?").arg(code),
            QStringLiteral("Delete Shelf Location"), true) != 1000) {
        return;
    }
    txtLoadingStatus->setText(tr("Deleting the shelf location..."));
    txtLoadingStatus->show();
    Dispatch::pumpFor(100);
    // The shelf as listed now: the question may have outlived the list it was asked from.
    ShelfLocation* shelf = listedShelf(id, code);
    if (!shelf) {
        txtLoadingStatus->hide();
        txtLoadingStatus->setText(tr("Loading shelf locations..."));
        reloadTable();
        return;
    }
    MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
    // A shelf that still holds tickets stays until they are moved: its
    // tickets would name a shelf that no longer exists.
    QString failure;
    const std::optional<qint64> held = ticketsOnShelf(api, code, &failure);
    // A count that failed blocks the deletion just as a count above 0 does; only a known 0 goes
    // on.
    if (!held || *held > 0) {
        txtLoadingStatus->hide();
        txtLoadingStatus->setText(tr("Loading shelf locations..."));
        Utilities::ShowMessage_title_isError(
            held ? QStringLiteral("The shelf location '%1' still holds %2 tickets. Move them to another shelf location "
                                  "before deleting it.")
                       .arg(code)
                       .arg(*held)
                 : QStringLiteral("The tickets of the shelf location '%1' could not be counted, so it was not "
                                  "deleted:\n%2")
                       .arg(code, failure),
            QStringLiteral("Delete Shelf Location"), true);
        return;
    }
    // The list may have been replaced during the count, so the earlier pointer is not used again.
    shelf = listedShelf(id, code);
    if (!shelf) {
        txtLoadingStatus->hide();
        txtLoadingStatus->setText(tr("Loading shelf locations..."));
        reloadTable();
        return;
    }
    const UpdateLocationResult result = api.DeleteLocation(*shelf);
    txtLoadingStatus->hide();
    txtLoadingStatus->setText(tr("Loading shelf locations..."));
    if (!result.status.isEmpty()) {
        Utilities::ShowMessage_title_isError(result.status, QStringLiteral("Error"), true);
        return;
    }
    shelf = listedShelf(id, code);
    if (!shelf || !ShelfLocationUtils::Delete(shelf)) return;
    for (auto it = locations.begin(); it != locations.end(); ++it) {
        if (it->get() == shelf) {
            // Erasing frees the shelf, so `shelf` must not be used after this, and the loop has to
            // stop because the iterator is no longer valid.
            locations.erase(it);
            break;
        }
    }
    reloadTable();
}

// Collects the distinct ticket numbers on the shelf from the server and the local store, so a
// ticket in both counts once: 101 and 102 on the server with 102 and 103 stored give 3. An empty
// result means that one of the two could not be read, with the reason in `failure` if given, and
// must not be taken for 0.
std::optional<qint64> MFSettingScreen::ticketsOnShelf(MFTicketAPI& api, const QString& code, QString* failure) {
    const std::optional<SearchTicketsResult> found = api.searchTickets_searchValue(QStringLiteral("location"), code);
    if (!found || !found->status.isEmpty()) {
        if (failure) *failure = found ? found->status : MFTicketAPI::unreadableReplyText();
        return std::nullopt;
    }
    QSet<QString> numbers;
    for (const ServerMFTicket& ticket : found->tickets) {
        // A ticket without a location is taken to be on the shelf searched for, and one that names
        // another shelf is left out. Tickets without a number share one entry, so several count as
        // one, but not as 0.
        if (ticket.locationid.value_or(code) == code) numbers.insert(ticket.ticket_number.value_or(QString()));
    }
    if (StoreContext* main = ShelfLocationUtils::mainContext()) {
        StoreError error;
        const QList<Tickets*> outbox = main->fetchObjects<Tickets>(
            Tickets::fetchRequest().where(Predicate::equal(QStringLiteral("locationid"), code)), &error);
        if (!error.isNull()) {
            if (failure) *failure = error.toString();
            return std::nullopt;
        }
        for (const Tickets* ticket : outbox) numbers.insert(ticket->ticket_number());
    }
    return qint64(numbers.size());
}

// Looks by id, and by code only when the id is empty. The pointer belongs to `locations` and holds
// until that shelf is erased or the list is loaded again; null means it is no longer listed.
ShelfLocation* MFSettingScreen::listedShelf(const QString& id, const QString& code) const {
    for (const std::unique_ptr<ShelfLocation>& shelf : locations) {
        if (!id.isEmpty() ? shelf->id() == id : shelf->code() == code) return shelf.get();
    }
    return nullptr;
}

int MFSettingScreen::selectedRow() const {
    const QList<QTableWidgetSelectionRange> ranges = tbShelfLocation->selectedRanges();
    if (ranges.isEmpty()) return -1;
    const int row = ranges.first().topRow();
    // The table can have more rows than the list between a change of `locations` and reloadTable,
    // so a row past the end counts as no selection: row 4 with 4 shelves left gives -1.
    return row >= 0 && row < int(locations.size()) ? row : -1;
}

void MFSettingScreen::reloadTable() {
    // The selection is kept by row number, not by shelf: after row 2 of 5 is deleted, the shelf
    // that moved up into row 2 is selected.
    const int selected = selectedRow();
    tbShelfLocation->clearContents();
    tbShelfLocation->setRowCount(int(locations.size()));
    const QColor normal = palette().color(QPalette::Text);
    for (int row = 0; row < int(locations.size()); ++row) {
        const ShelfLocation* shelf = locations[size_t(row)].get();
        for (int c = 0; c < int(std::size(kShelfColumns)); ++c) {
            const QString id = QLatin1String(kShelfColumns[c][0]);
            auto* item = new QTableWidgetItem;
            // Without the user-checkable flag the box in the active column only shows the state
            // and cannot be ticked.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (id == QLatin1String("active")) {
                item->setCheckState(shelf->isactive() ? Qt::Checked : Qt::Unchecked);
            } else {
                QString text;
                if (id == QLatin1String("code")) text = shelf->code();
                else if (id == QLatin1String("name")) text = shelf->name();
                else if (id == QLatin1String("maxcounter")) text = QString::number(shelf->maxcounter());
                else if (id == QLatin1String("startat")) text = QString::number(shelf->startat());
                else if (id == QLatin1String("currentcounter")) text = QString::number(shelf->currentcounter());
                else if (id == QLatin1String("balance")) text = QString::number(shelf->balance());
                item->setText(text);
                item->setForeground(shelf->isactive() ? normal : QColor(Qt::red));
            }
            tbShelfLocation->setItem(row, c, item);
        }
    }
    if (selected >= 0 && selected < int(locations.size())) tbShelfLocation->selectRow(selected);
}
