/*
 * A message dialog that copies its title, text and flags into the widgets once, at its first show.
 * The setters only store values; showEvent() calls windowDidLoad(), which applies them, so values
 * set after that first show do not reach the window. Both buttons end the dialog with accept(), so
 * the result code does not tell them apart and the caller has to read goback() afterwards.
 */
#include "app/OVMessage.h"

#include "platform/Modal.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

OVMessage::OVMessage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVMessage"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);  // floating above normal windows
    resize(520, 320);

    m_pic = new QLabel(this);
    m_pic->setObjectName(QStringLiteral("pic"));
    m_pic->setFixedSize(64, 64);
    m_pic->setScaledContents(true);

    m_txtMsg = new QTextEdit(this);
    m_txtMsg->setObjectName(QStringLiteral("txtMsg"));
    m_txtMsg->setReadOnly(true);

    m_cmdGoBack = new QPushButton(QStringLiteral("Go back"), this);
    m_cmdGoBack->setObjectName(QStringLiteral("cmdGoBack"));
    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Return goes to this button, so a stray Return confirms and never means "Go back".
    m_cmdOK->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(m_pic, 0, Qt::AlignTop);
    top->addWidget(m_txtMsg, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdGoBack);
    buttons->addWidget(m_cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(m_cmdOK, &QPushButton::clicked, this, &OVMessage::cmdOKClicked);
    connect(m_cmdGoBack, &QPushButton::clicked, this, &OVMessage::cmdGoBack);
    // Return presses the default button whichever button has the focus (a
    // scanner's Return never lands on another one).
    Modal::keepReturnOnDefaultButton(*this);
}

void OVMessage::showEvent(QShowEvent* event) {
    // The check comes before the base call so that text, picture and buttons are in place when the
    // window appears. A hidden and reshown dialog keeps its position and contents.
    if (!m_loaded) windowDidLoad();
    QDialog::showEvent(event);
}

void OVMessage::windowDidLoad() {
    m_loaded = true;
    // With no screen at all the move is skipped and the window system places the dialog.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        move(s.width() / 2 - width() / 2, s.height() / 2 - height() / 2);
    }
    // Closing the dialog in another way, such as with Escape, runs neither button slot, so
    // goback() then stays false.
    m_goback = false;
    setWindowTitle(m_title);
    m_cmdGoBack->setVisible(m_allowGoBack);
    // Plain text, so "<" or "&" in a message shows as typed instead of being read as markup.
    m_txtMsg->setPlainText(m_msg);
    if (m_iswarning) {
        // The ":/" path is looked up among the compiled-in resources, which must be registered by
        // then; otherwise the pixmap is null and the label stays blank.
        m_pic->setPixmap(QPixmap(QStringLiteral(":/images/warning.png")));
    } else {
        // The label keeps its fixed 64 x 64 size, so the text starts at the same place with or
        // without a picture.
        m_pic->clear();
    }
}

void OVMessage::cmdOKClicked() {
    m_goback = false;
    accept();
}

void OVMessage::cmdGoBack() {
    m_goback = true;
    accept();
}
