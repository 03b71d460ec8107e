/*
 * Asks for a name and leaves the outcome in two members: the action is 1 with the trimmed name
 * after OK, and -1 after Cancel. The constructor builds the controls and sets the starting state;
 * the setters can then adjust name and title before the dialog is shown. An empty name keeps the
 * dialog open, and one that is too long is shortened without a message.
 */
#include "sta/frmChangeSTAName.h"

#include "app/Utilities.h"
#include "platform/Modal.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

frmChangeSTAName::frmChangeSTAName(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmChangeSTAName"));
    setWindowTitle(tr("Workflow Name"));
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, &frmChangeSTAName::OKClicked);
    connect(cancel, &QPushButton::clicked, this, &frmChangeSTAName::cancelClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Name:"), this));
    layout->addWidget(txtName);
    layout->addLayout(buttons);
    Modal::keepReturnOnDefaultButton(*this);
    resize(420, 120);
    // Has to follow the creation of txtName, which it fills.
    windowDidLoad();
}

void frmChangeSTAName::setStaName(const QString& name) {
    m_staName = name;
    txtName->setText(name);
}

void frmChangeSTAName::setIsClone(bool clone) {
    m_isClone = clone;
    if (clone) setWindowTitle(QStringLiteral("Clone Batch"));
}

void frmChangeSTAName::showEvent(QShowEvent* event) {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect frame = screen->geometry();
        // Adding the frame's origin keeps the dialog on its own screen. At 420 by 120 on a 1920 by
        // 1080 screen starting at x 1920, y 0, it moves to 2670, 480.
        move(frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2);
    }
    QDialog::showEvent(event);
}

void frmChangeSTAName::windowDidLoad() {
    m_selectedAction = -1;
    txtName->setText(m_staName);
}

void frmChangeSTAName::OKClicked() {
    QString name = Utilities::TrimString(txtName->text());
    if (name.isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please enter batch name or click Cancel to close"),
                                             QStringLiteral("Invalid"), true);
        return;
    }
    // size() counts UTF-16 units, so one visible character may take several.
    if (name.size() > kMaxNameLength) {
        // Cut where a character ends: never inside a surrogate pair or
        // between a letter and its combining marks.
        qsizetype cut = kMaxNameLength;
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
        characters.setPosition(cut);
        if (!characters.isAtBoundary()) {
            // If a letter is the last unit within the limit and its accent the first beyond it,
            // the cut moves back before the letter.
            const qsizetype previous = characters.toPreviousBoundary();
            // One character longer than the whole limit keeps its whole code points.
            cut = previous > 0 ? previous : (name.at(cut - 1).isHighSurrogate() ? cut - 1 : cut);
        }
        name.truncate(cut);
    }
    // Both results are stored before done() ends the dialog, so they are ready when the opener
    // continues.
    m_selectedAction = 1;
    m_staName = name;
    done(QDialog::Accepted);
}

void frmChangeSTAName::cancelClicked() {
    m_selectedAction = -1;
    done(QDialog::Rejected);
}
