/*
 * Edits one shelf location, or adds one when its id is empty. runModal fills the fields from
 * shelfLocation on first use; Save checks them through isValid, which leaves the parsed numbers in
 * m_typedLimit, m_typedStart and m_typedBalance, and copies everything into the shelf. The shelf
 * then goes to MFTicketAPI first and to the local store second, and the dialog closes only when
 * both accept it. m_action tells the outcome: 1 for saved, 0 for cancelled.
 */
#include "mftickets/AddEditShelf.h"

#include "app/NSStringExtras.h"
#include "app/OVFormatter.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/MFTicketAPI.h"
#include "mftickets/ShelfLocationUtils.h"
#include "platform/CountText.h"
#include "platform/Dispatch.h"
#include "platform/Modal.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>
#include <optional>
#include <utility>

namespace {

QLineEdit* shelfField(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    return field;
}

// The stored shelf of that id in the main context, or null.
ShelfLocation* storedShelfWithId(const QString& id) {
    StoreContext* main = ShelfLocationUtils::mainContext();
    if (!main || id.isEmpty()) return nullptr;
    StoreError error;
    const QList<ShelfLocation*> found = main->fetchObjects<ShelfLocation>(
        ShelfLocation::fetchRequest().where(Predicate::equal(QStringLiteral("id"), id)).limit(1), &error);
    // value(0) gives null for an empty list, so a shelf that is not found needs no separate test.
    return found.value(0);
}

}  // namespace

AddEditShelf::AddEditShelf(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddEditShelf"));
    setModal(true);

    txtCode = shelfField("txtCode", this);
    txtName = shelfField("txtName", this);
    txtStorageLimit = shelfField("txtStorageLimit", this);
    txtStartAt = shelfField("txtStartAt", this);
    txtCurrentShelfCount = shelfField("txtCurrentShelfCount", this);
    txtCurrentTicket = shelfField("txtCurrentTicket", this);
    // Display only: the ticket counter is not taken from this field when saving but set to 0 for a
    // new shelf or read from the store.
    txtCurrentTicket->setReadOnly(true);
    chkActive = new QCheckBox(tr("Active"), this);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    cmdSave = new QPushButton(tr("Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setDefault(true);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(tr("Code:"), txtCode);
    form->addRow(tr("Name:"), txtName);
    form->addRow(tr("Storage limit:"), txtStorageLimit);
    form->addRow(tr("Start at:"), txtStartAt);
    form->addRow(tr("Current shelf count:"), txtCurrentShelfCount);
    form->addRow(tr("Current ticket:"), txtCurrentTicket);
    form->addRow(QString(), chkActive);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdSave);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSaveClicked(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClicked(); });
    Modal::keepReturnOnDefaultButton(*this);
}

// Fills the fields on the first run only, so shelfLocation has to be set before it; a later run
// keeps what the fields hold.
int AddEditShelf::runModal() {
    if (!m_loaded) windowDidLoad();
    return Modal::run(*this);
}

void AddEditShelf::windowDidLoad() {
    m_loaded = true;
    // 1. In the middle of its screen, its size kept.
    adjustSize();
    // Comes after adjustSize, because the position is worked out from the final width and height.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
    }
    // 2. Upper case, at most 15 and 125 characters.
    auto* codeFormatter = new OVFormatter(txtCode);
    codeFormatter->setMaximumLength(15);
    txtCode->setValidator(codeFormatter);
    auto* nameFormatter = new OVFormatter(txtName);
    nameFormatter->setMaximumLength(125);
    txtName->setValidator(nameFormatter);
    if (!shelfLocation) return;
    // 3.
    setWindowTitle(shelfLocation->id().isEmpty() ? tr("Add Shelf Location") : tr("Edit Shelf Location"));
    // 4.
    txtCode->setText(shelfLocation->code());
    txtName->setText(shelfLocation->name());
    txtStorageLimit->setText(QString::number(shelfLocation->maxcounter()));
    txtStartAt->setText(QString::number(shelfLocation->startat()));
    txtCurrentShelfCount->setText(QString::number(shelfLocation->balance()));
    // Kept as text to tell later whether the seller changed the count. Typing the same number
    // again counts as unchanged.
    m_loadedBalanceText = txtCurrentShelfCount->text();
    txtCurrentTicket->setText(QString::number(shelfLocation->currentcounter()));
    chkActive->setChecked(shelfLocation->isactive());
}

// Checks the fields from top to bottom and stops at the first bad one, which gets the focus. The
// typed members are complete only when this returns true, so they must not be used after a
// refusal.
bool AddEditShelf::isValid() {
    // A null message means the reason has already been shown, so only the focus moves. It returns
    // false so that a check can refuse in one statement.
    const auto refuse = [](QLineEdit* field, const char* message) {
        if (message) Utilities::ShowMessage_title_isError(QLatin1String(message), QStringLiteral("Invalid"), true);
        field->setFocus();
        return false;
    };
    for (const auto& [field, message] : {std::pair{txtCode, "Please enter Shelf Location code"},
                                         std::pair{txtName, "Please enter Shelf Location Name"}}) {
        // Trimmed first, so a code or name of nothing but spaces counts as empty; saving trims
        // again.
        if (Utilities::TrimString(field->text()).isEmpty()) return refuse(field, message);
    }
    // Counts above 0: an empty field or 0 asks for the value, any other
    // text that is no count is refused by the count reader with its reason.
    struct Count {
        QLineEdit* field;
        const char* message;
        qint64* value;
    };
    // One loop serves both numbers, each with its own message and target: " 25 " in the storage
    // limit is trimmed and stored as 25 in m_typedLimit, while 0 brings the field's message.
    for (const Count& count : {Count{txtStorageLimit, "Please enter Storage Limit", &m_typedLimit},
                               Count{txtStartAt, "Please enter Start at", &m_typedStart}}) {
        const QString text = Utilities::TrimString(count.field->text());
        if (text.isEmpty()) return refuse(count.field, count.message);
        const std::optional<qint64> typed = CountText::typed(text, CountText::kLargestCount);
        if (!typed) return refuse(count.field, nullptr);
        if (*typed <= 0) return refuse(count.field, count.message);
        *count.value = *typed;
    }
    // The shelf count, 0 or more, when the seller changed it.
    m_typedBalance = shelfLocation ? shelfLocation->balance() : 0;
    // An untouched count is not parsed again; the shelf's own balance, set above, stands. A
    // changed one has to pass the count reader, and here 0 is allowed.
    if (txtCurrentShelfCount->text() != m_loadedBalanceText) {
        const std::optional<qint64> typed =
            CountText::typed(Utilities::TrimString(txtCurrentShelfCount->text()), CountText::kLargestCount);
        if (!typed) return refuse(txtCurrentShelfCount, nullptr);
        m_typedBalance = *typed;
    }
    return true;
}

// Without a shelf there is nothing to save, matching windowDidLoad, which then leaves the fields
// empty. The shelf object is changed before anything is sent, so it already holds the typed values
// if a later step refuses.
void AddEditShelf::cmdSaveClicked() {
    if (!shelfLocation) return;
    // 1.
    if (!isValid()) return;
    try {
        ShelfLocation* shelf = shelfLocation;
        // 2.
        shelf->setCode(Utilities::TrimString(txtCode->text()));
        shelf->setName(Utilities::TrimString(txtName->text()));
        shelf->setMaxcounter(m_typedLimit);
        shelf->setStartat(m_typedStart);
        shelf->setBalance(m_typedBalance);
        shelf->setIsactive(chkActive->isChecked());
        shelf->setCountingchanged(true);
        // 3. A new shelf; an edit takes the counter and the order the store
        // holds now, which numbering may have moved since the list was loaded.
        const bool added = NSString::isNullOrEmpty(shelf->id());
        // Remembered before an id is assigned, because afterwards the id no longer tells an
        // addition from an edit, and the refusal branch below needs to know.
        if (added) {
            shelf->setId(Utilities::getNewId());
            shelf->setCurrentcounter(0);
        } else if (const ShelfLocation* stored = storedShelfWithId(shelf->id())) {
            // If the list was loaded at counter 40 and numbering has reached 43, sending 40 would
            // turn the counter back. The balance follows the same idea: loaded as 12 and now 15 in
            // the store, it is saved as 15 if untouched, but as 20 if the seller typed 20.
            shelf->setCurrentcounter(stored->currentcounter());
            shelf->setOrd(stored->ord());
            // The count the store holds now, unless the seller typed one.
            if (txtCurrentShelfCount->text() == m_loadedBalanceText) shelf->setBalance(stored->balance());
        }
        // 4.
        lblStatus->setText(tr("Saving the shelf location..."));
        // Disabled before events are pumped, so a second click handled meanwhile cannot start
        // another save; the pump gives the status text a chance to appear before the request.
        cmdSave->setEnabled(false);
        Dispatch::pumpFor(100);
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        const UpdateLocationResult result = api.Save(*shelf);
        // Reset before the result is looked at, so a refused save leaves the dialog ready for
        // another try. The catch below repeats this, because an exception skips these lines.
        lblStatus->clear();
        cmdSave->setEnabled(true);
        // 5. Refused: an addition stays an addition.
        if (!result.status.isEmpty()) {
            // Takes back the id assigned above: with an empty id the next Save is treated as an
            // addition again and gets a new id and a counter of 0.
            if (added) shelf->setId(QString(QLatin1String("")));
            Utilities::ShowMessage_title_isError(result.status, QStringLiteral("Error"), true);
            return;
        }
        // 6. The local store shows its own failure; the dialog then stays open.
        if (!ShelfLocationUtils::Save(shelf)) return;
        // The stored shelf keeps its mark, so the counter loop sends its counters too.
        shelf->setCountingchanged(false);
        // Set before accept, so the outcome is in place when the modal run ends.
        m_action = 1;
        accept();
        Dispatch::pumpFor(100);
    } catch (const std::exception& e) {
        lblStatus->clear();
        cmdSave->setEnabled(true);
        Utilities::LogException_showMsg(e, true);
    }
}

// Calls the base class by name: a plain reject() would reach the override below, which calls this
// method again without end.
void AddEditShelf::cmdCancelClicked() {
    m_action = 0;
    QDialog::reject();
    Dispatch::pumpFor(100);
}

// Escape and the window's close button arrive here in Qt, so they set m_action to 0 just as the
// Cancel button does.
void AddEditShelf::reject() { cmdCancelClicked(); }
