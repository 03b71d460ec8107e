#include "support/SavePanelDriver.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

SavePanelDriver::SavePanelDriver(QString folder, QString name) : m_folder(std::move(folder)), m_name(std::move(name)) {
    FileDialogs::install(&m_gui);
    m_poll.setInterval(10);
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // The program asks through its own alerts; this one is the toolkit's.
            ADD_FAILURE() << "a question outside the program's alerts: " << box->text().toStdString();
            box->reject();
            return;
        }
        auto* panel = qobject_cast<QFileDialog*>(modal);
        if (!panel || panel == m_current) return;
        m_current = panel;
        QObject::connect(panel, &QObject::destroyed, &m_poll, [this] { m_current = nullptr; });
        ++m_opened;
        // Worked from a call of its own: the poll must go on meanwhile, for
        // a window the panel opens in turn (a timer does not fire inside its
        // own slot).
        QTimer::singleShot(0, panel, [this, panel] { work(*panel); });
    });
    m_poll.start();
}

SavePanelDriver::~SavePanelDriver() { FileDialogs::install(nullptr); }

void SavePanelDriver::work(QFileDialog& panel) {
    m_title = panel.windowTitle();
    EXPECT_EQ(panel.acceptMode(), QFileDialog::AcceptSave);
    panel.setDirectory(m_folder);
    auto* field = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = panel.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!field || !buttons) {
        ADD_FAILURE() << "not Qt's own save panel";
        panel.reject();
        return;
    }
    // The seller types into the panel's name field, which has the focus.
    panel.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
    field->setFocus();
    EXPECT_TRUE(field->hasFocus());
    field->clear();
    QTest::keyClicks(field, m_name);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    if (!save) save = buttons->button(QDialogButtonBox::Open);
    EXPECT_TRUE(save && save->isEnabled());
    if (save) save->click();
    m_stayedOpen = panel.isVisible();
    if (m_stayedOpen) buttons->button(QDialogButtonBox::Cancel)->click();
}
