/*
 * Asks for a number of labels in a modal dialog and hands it back through m_qty, which is both the
 * preset and the result. The caller sets the preset before runModal, because windowDidLoad copies
 * it into the field; Print then reads the field back into m_qty. Closing in another way goes
 * through reject, which clears it, so the caller need only test for a value above 0.
 */
#include "mftickets/AskPrintMF.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "platform/CountText.h"
#include "platform/Modal.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <optional>

AskPrintMF::AskPrintMF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AskPrintMF"));
    setWindowTitle(tr("Print MF Ticket"));
    setModal(true);

    auto* prompt = new QLabel(tr("Number of ticket labels to print:"), this);
    prompt->setObjectName(QStringLiteral("lblQty"));
    m_txtQty = new QLineEdit(this);
    m_txtQty->setObjectName(QStringLiteral("txtQty"));
    m_txtQty->setAlignment(Qt::AlignRight);
    m_cmdPrint = new QPushButton(tr("Print"), this);
    m_cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    m_cmdPrint->setDefault(true);
    m_cmdCancel = new QPushButton(tr("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // A button in a QDialog is auto-default unless told otherwise, and would take Return over from
    // Print while it has the focus.
    m_cmdCancel->setAutoDefault(false);

    auto* field = new QHBoxLayout;
    field->addWidget(prompt);
    field->addWidget(m_txtQty);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdCancel);
    buttons->addWidget(m_cmdPrint);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons);

    connect(m_cmdPrint, &QPushButton::clicked, this, [this] { cmdPrintClicked(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClicked(); });
    Modal::keepReturnOnDefaultButton(*this);
}

int AskPrintMF::runModal() {
    windowDidLoad();
    return Modal::run(*this);
}

void AskPrintMF::showEvent(QShowEvent* event) {
    // runModal has already filled the field; filling it again here would overwrite its text.
    if (!m_loaded) windowDidLoad();
    QDialog::showEvent(event);
}

void AskPrintMF::windowDidLoad() {
    m_loaded = true;
    // 1. In the middle of its screen, its size kept.
    adjustSize();
    // The screen's origin is added so that the window lands on its own screen: a 300 by 120 dialog
    // on a 1920 by 1080 screen at 0,0 moves to 810,480.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
    }
    // 2.
    if (m_txtQty) m_txtQty->setText(QString::asprintf("%d", int(m_qty)));
}

void AskPrintMF::cmdPrintClicked() {
    // 1. A count of labels; a text that is none is refused with its reason
    // and the dialog stays open with the text as typed.
    const QString text = m_txtQty ? Utilities::TrimString(m_txtQty->text()) : QString();
    // Cleared before reading, so a refused or empty text cannot leave the preset behind as the
    // answer.
    m_qty = 0;
    if (!text.isEmpty()) {
        const std::optional<qint64> typed = CountText::typed(text, CountText::kLargestCount);
        if (!typed) return;
        m_qty = qint32(*typed);
    }
    // 2.
    if (m_qty > 0) {
        accept();
        return;
    }
    // 3. The dialog stays open with the text as typed.
    Utilities::ShowMessage_title_isError(QStringLiteral("Please enter number of labels to print"),
                                         QStringLiteral("Invalid"), true);
}

void AskPrintMF::cmdCancelClicked() { reject(); }

void AskPrintMF::reject() {
    m_qty = 0;
    QDialog::reject();
}
