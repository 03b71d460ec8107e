/*
 * Edits the measures of one box and stores them in its Boxes row. The opener sets packingGroupId
 * and box first; the first show then fills the fields, remembered measures before stored ones, so
 * the stored ones win. Completing checks the fields, saves through UpdateBox, which turns to Add
 * when no row exists, and after a successful save marks the box record and remembers the
 * dimensions if asked. The buttons and reject close through closeWith, which records the outcome
 * in action for the opener.
 */
#include "boxpacking/OVBox.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/Decimal.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "boxpacking/PackingSettings.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr double kPoundsToKilograms = 0.453592;

// Null while there is no AppDelegate. The callers test for it: the two show methods then leave the
// dialog as it is, and Add and UpdateBox report false.
StoreContext* boxDialogContext() {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->managedObjectContext() : nullptr;
}

}  // namespace

OVBox::OVBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVBox"));
    setWindowTitle(QStringLiteral("Box"));
    auto* column = new QVBoxLayout(this);
    lblBoxId = new QLabel(this);
    lblBoxId->setObjectName(QStringLiteral("lblBoxId"));
    QFont big = lblBoxId->font();
    big.setPointSizeF(big.pointSizeF() + 6);
    big.setBold(true);
    lblBoxId->setFont(big);
    lblBoxId->setAlignment(Qt::AlignCenter);
    column->addWidget(lblBoxId);
    auto* form = new QFormLayout;
    const auto field = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        // Routes the key presses of each measure field through eventFilter, where Enter is
        // handled.
        edit->installEventFilter(this);
        return edit;
    };
    const auto caption = [this](const char* name, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    lblLength = caption("lblLength", QStringLiteral("Length (in):"));
    lblWidth = caption("lblWidth", QStringLiteral("Width (in):"));
    lblheight = caption("lblheight", QStringLiteral("Height (in):"));
    lblWeight = caption("lblWeight", QStringLiteral("Weight (lb):"));
    txtLength = field("txtLength");
    txtWidth = field("txtWidth");
    txtHeight = field("txtHeight");
    txtWeight = field("txtWeight");
    txtWeight->setProperty("identifier", QStringLiteral("weight"));
    form->addRow(lblLength, txtLength);
    form->addRow(lblWidth, txtWidth);
    form->addRow(lblheight, txtHeight);
    form->addRow(lblWeight, txtWeight);
    column->addLayout(form);
    chkRemember = new QCheckBox(QStringLiteral("Remember dimensions for the next box"), this);
    chkRemember->setObjectName(QStringLiteral("chkRemember"));
    chkPrintBox = new QCheckBox(QStringLiteral("Print box ID label"), this);
    chkPrintBox->setObjectName(QStringLiteral("chkPrintBox"));
    column->addWidget(chkRemember);
    column->addWidget(chkPrintBox);
    // The seller's choices are kept as they are made, also when the box is
    // not completed; the remembered measures stay those of a completed box.
    connect(chkPrintBox, &QCheckBox::clicked, this, [](bool on) { PackingSettings::setPrintBoxId(on); });
    // clicked comes from the user's action and not from setChecked, so windowDidLoad can set both
    // check boxes without writing the settings back.
    connect(chkRemember, &QCheckBox::clicked, this, [](bool on) { PackingSettings::setRememberDimension(on); });
    auto* buttons = new QHBoxLayout;
    cmdDelete = new QPushButton(QStringLiteral("Delete Box"), this);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdComplete = new QPushButton(QStringLiteral("Complete"), this);
    cmdComplete->setObjectName(QStringLiteral("cmdComplete"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
    // of them, Delete Box included.
    for (QPushButton* b : {cmdDelete, cmdCancel, cmdComplete}) b->setAutoDefault(false);
    buttons->addWidget(cmdDelete);
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdComplete);
    column->addLayout(buttons);
    connect(cmdComplete, &QPushButton::clicked, this, [this] { cmdCompleteBoxClicked(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDeleteBoxComplete(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClicked(); });
}

double OVBox::fieldNumber(const QString& text) {
    const QString t = text.trimmed();
    const QLocale locale;
    bool ok = false;
    double value = locale.toDouble(t, &ok);
    if (ok) return value;
    // The longest leading part that reads as a number.
    for (qsizetype n = t.size() - 1; n > 0; --n) {
        // Drops one character at a time from the end, so in an English locale "12.5 in" gives
        // 12.5. Text with no leading number, such as "abc", and empty text fall through to 0,
        // which the completion check refuses.
        value = locale.toDouble(t.left(n), &ok);
        if (ok) return value;
    }
    return 0;
}

// In a US English locale 1234.5 is shown as "1,234.50"; fieldNumber reads that back because it
// uses the same default locale.
QString OVBox::shownNumber(double value) { return QLocale().toString(value, 'f', 2); }

// asprintf ignores the user's locale, so the decimal sign is a point and there are no group
// separators: 1234.5 gives "1234.50" and 12.346 gives "12.35".
QString OVBox::storedNumber(double value) { return QString::asprintf("%.02f", value); }

void OVBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Loading again on a later show would overwrite what was typed, so it is done once per dialog
    // object.
    if (!m_loaded) {
        m_loaded = true;
        windowDidLoad();
    }
}

void OVBox::windowDidLoad() {
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.width() / 2 - width() / 2, s.height() / 2 - height() / 2);
    }
    chkPrintBox->setChecked(PackingSettings::printBoxId());
    if (PackingSettings::rememberDimension()) {
        chkRemember->setChecked(true);
        const auto restore = [](const QString& stored, QLineEdit* into) {
            bool ok = false;
            // Read in the C locale because storedNumber wrote it that way. A value that is
            // missing, unreadable, zero or negative leaves the field empty.
            const double value = QLocale::c().toDouble(stored.trimmed(), &ok);
            if (ok && value > 0) into->setText(shownNumber(value));
        };
        restore(PackingSettings::rememberDimensionW(), txtWidth);
        restore(PackingSettings::rememberDimensionL(), txtLength);
        restore(PackingSettings::rememberDimensionH(), txtHeight);
    } else {
        chkRemember->setChecked(false);
    }
    // Cleared before showData, which sets it when the box already has a row.
    isExist = false;
    // Only the captions change. The numbers in the fields are not converted between units; they
    // are taken to be in the unit the caption names.
    if (Utilities::isEUMetric()) {
        lblWeight->setText(QStringLiteral("Weight (kg):"));
        lblLength->setText(QStringLiteral("Length (cm):"));
        lblWidth->setText(QStringLiteral("Width (cm):"));
        lblheight->setText(QStringLiteral("Height (cm):"));
    }
    showPackingGroup();
    // Must follow the restore above: a stored row overwrites the remembered measures, while a box
    // without a row keeps them as its starting values.
    showData();
    (chkRemember->isChecked() ? txtWeight : txtLength)->setFocus();
}

void OVBox::showPackingGroup() {
    StoreContext* context = boxDialogContext();
    if (!context || !box) return;
    StoreError error;
    const QList<PackingGroups*> rows = context->fetchObjects<PackingGroups>(
        PackingGroups::fetchRequest().where(Predicate::equal(QStringLiteral("packinggroupid"), packingGroupId)), &error);
    if (!error.isNull()) {
        Log::write(QStringLiteral("Save error, %1").arg(error.toString()));
        return;
    }
    if (rows.isEmpty()) return;
    // A group whose ord is 2 and box number 5 read "P2 / B5". When the fetch fails or finds no
    // group, the method has returned before this and the label stays empty.
    lblBoxId->setText(QStringLiteral("P%1 / B%2").arg(rows.first()->ord()).arg(box->BoxNumber()));
}

void OVBox::showData() {
    StoreContext* context = boxDialogContext();
    if (!context || !box) return;
    StoreError error;
    const QList<Boxes*> rows = context->fetchObjects<Boxes>(
        Boxes::fetchRequest().where(Predicate::equal(QStringLiteral("packinggroupid"), packingGroupId) &&
                                    Predicate::equal(QStringLiteral("box"), box->BoxNumber())),
        &error);
    if (!error.isNull()) {
        // Shown: the fields do not hold the stored measures. Completing the
        // box looks for its row again, so no second row is added.
        Utilities::LogError_showMsg(error.toString(), true);
        return;
    }
    for (const Boxes* row : rows) Log::write(QStringLiteral("Box %1").arg(row->box()));
    if (rows.isEmpty()) return;
    isExist = true;
    // If several rows match, the first one is shown; UpdateBox likewise writes to the first row of
    // the same query.
    const Boxes* row = rows.first();
    txtLength->setText(shownNumber(row->lenght().toDouble()));
    txtWidth->setText(shownNumber(row->width().toDouble()));
    txtHeight->setText(shownNumber(row->height().toDouble()));
    txtWeight->setText(shownNumber(row->weight().toDouble()));
}

// Runs from the Complete button and from Enter in the weight field. The order is check, confirm,
// save, then update the box record and settings, so a refusal or a failed save leaves the dialog
// open with the record untouched and the typed values still in place.
void OVBox::cmdCompleteBoxClicked() {
    try {
        struct Check {
            QLineEdit* field;
            const char* message;
        };
        // Checked in the order of the form, stopping at the first bad field, which gets the focus.
        // Empty text, "abc", 0 and negative numbers fail alike, as fieldNumber gives no value
        // above 0 for them.
        for (const Check& check : {Check{txtLength, "Length is required"}, Check{txtWidth, "Width is required"},
                                   Check{txtHeight, "Height is required"}, Check{txtWeight, "Weight is required"}}) {
            if (fieldNumber(check.field->text()) > 0) continue;
            Utilities::ShowMessage_title_isError(QString::fromLatin1(check.message), QStringLiteral("Invalid"), true);
            check.field->setFocus();
            return;
        }
        const bool metric = Utilities::isEUMetric();
        // box->weight() is in pounds, so a metric marketplace needs it converted before comparing:
        // 10 lb become 4.53592 kg. An entry of 4.5 then raises the question below, while 4.54
        // passes. Without a box the product weight is 0 and no question comes.
        const double product = double(box ? box->weight() : 0.0f) * (metric ? kPoundsToKilograms : 1.0);
        const QString unit = metric ? QStringLiteral("KG") : QStringLiteral("LB");
        const double entered = fieldNumber(txtWeight->text());
        if (entered < product) {
            const QString question = QStringLiteral("Total weight of product is %1 %2").arg(shownNumber(product), unit) +
                                     QStringLiteral("\nYou enter box weight: %1 %2").arg(shownNumber(entered), unit) +
                                     QStringLiteral("\n\nAre you sure it is correct?");
            // Any answer other than the first button goes back to the weight field with nothing
            // saved.
            if (Utilities::AskYesNo_title_isWarning(question, QStringLiteral("Weight Warning"), true) != kAlertFirstButton) {
                txtWeight->setFocus();
                return;
            }
        }
        // The box's row is looked for at this moment (the one read at the
        // opening may have failed): found, it is updated; not there, added.
        if (!UpdateBox()) return;
        // Changed only after the save succeeded, so the record held by the opener does not say
        // completed while the store lacks the row.
        if (box) {
            box->setIscompleted(true);
            box->setBoxWeight(fieldNumber(txtWeight->text()));
        }
        isPrintBoxId = chkPrintBox->isChecked();
        PackingSettings::setPrintBoxId(chkPrintBox->isChecked());
        PackingSettings::setRememberDimension(chkRemember->isChecked());
        // The dimensions are passed as width, length, height, not in the length-first order of the
        // form. The weight is not remembered, which is why windowDidLoad puts the focus on it when
        // remembering is on.
        if (chkRemember->isChecked()) {
            PackingSettings::setRememberedDimensions(storedNumber(fieldNumber(txtWidth->text())),
                                                     storedNumber(fieldNumber(txtLength->text())),
                                                     storedNumber(fieldNumber(txtHeight->text())));
        }
        closeWith(1);
    } catch (const std::exception& e) {
        // The exception is stopped here because this runs as a slot, and Qt does not support
        // exceptions passing through its event loop. The dialog stays open if it was not yet
        // closed.
        Utilities::LogException_showMsg(e, true);
    }
}

// Asks and reports, but deletes nothing itself: action 2 tells the opener that the user agreed.
// Declining leaves the dialog open.
void OVBox::cmdDeleteBoxComplete() {
    try {
        const qint64 number = box ? box->BoxNumber() : 0;
        if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to delete Box %1?").arg(number),
                                                QStringLiteral("Delete Box"), true) != kAlertFirstButton) {
            return;
        }
        closeWith(2);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVBox::cmdCancelClicked() { closeWith(0); }

// Escape and the title bar end here through QDialog. Going through closeWith sets action to 0, so
// a value from an earlier run cannot remain.
void OVBox::reject() { closeWith(0); }

// action is set before done, since done ends the modal run and the opener may read it straight
// after. Completion (1) and deletion (2) both give Accepted, so the dialog code alone does not
// tell them apart.
void OVBox::closeWith(qint32 result) {
    action = result;
    done(result == 0 ? QDialog::Rejected : QDialog::Accepted);
    // Events are handled for 100 ms before this returns, so other handlers can run before the
    // calling click handler finishes.
    Dispatch::pumpFor(100);
}

// Each number passes through storedNumber on its way to Decimal, so the row gets the two-decimal
// value and no binary remainder: a typed 12.346 is stored as 12.35. The caller still has to save
// the context.
void OVBox::writeMeasures(Boxes* row) {
    row->setLenght(Decimal::fromString(storedNumber(fieldNumber(txtLength->text()))));
    row->setWidth(Decimal::fromString(storedNumber(fieldNumber(txtWidth->text()))));
    row->setHeight(Decimal::fromString(storedNumber(fieldNumber(txtHeight->text()))));
    row->setWeight(Decimal::fromString(storedNumber(fieldNumber(txtWeight->text()))));
    row->setCompleted(true);
}

// Called from UpdateBox after its query found no row; it does not look for duplicates itself. The
// new row is in the context from insertNewObject on, which is why a failed save has to roll it
// back.
bool OVBox::Add() {
    StoreContext* context = boxDialogContext();
    if (!context || !box) return false;
    auto* row = context->insertNewObject<Boxes>();
    row->setPackinggroupid(packingGroupId);
    row->setBox(box->BoxNumber());
    writeMeasures(row);
    StoreError error;
    if (context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) return true;
    Utilities::LogError_showMsg(error.toString(), true);
    // Nothing half-stored: the next try adds the row again.
    context->rollbackObjects({row});
    return false;
}

// Updates the row of this pack group and box number, or adds it. False means nothing was stored,
// and cmdCompleteBoxClicked then keeps the dialog open. A failed query must not lead to Add, as
// the row may exist and would be doubled.
bool OVBox::UpdateBox() {
    StoreContext* context = boxDialogContext();
    if (!context || !box) return false;
    StoreError error;
    const QList<Boxes*> rows = context->fetchObjects<Boxes>(
        Boxes::fetchRequest().where(Predicate::equal(QStringLiteral("packinggroupid"), packingGroupId) &&
                                    Predicate::equal(QStringLiteral("box"), box->BoxNumber())),
        &error);
    if (!error.isNull()) {
        Utilities::ShowMessage_title_isError(error.toString(), QStringLiteral("Error"), true);
        return false;
    }
    if (rows.isEmpty()) return Add();
    Boxes* row = rows.first();
    writeMeasures(row);
    StoreError saveError;
    if (context->saveWithRetry_maxRetries_delay(&saveError, 3, 1.0)) return true;
    Utilities::LogError_showMsg(saveError.toString(), true);
    // The measures not stored are not left for the next save of anything else.
    context->rollbackObjects({row});
    return false;
}

// Sees the events of the four measure fields before they do. Enter in the weight field completes
// the box; in the other three it is swallowed. Other keys and events go on to the field as usual.
bool OVBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key_Return is the main keyboard's key and Key_Enter the one on the number pad; both
        // count.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Log::write(QStringLiteral("Enter key pressed in NSTextField"));
            if (watched == txtWeight) cmdCompleteBoxClicked();
            return true;  // Enter never reaches a default button
        }
    }
    return QDialog::eventFilter(watched, event);
}
