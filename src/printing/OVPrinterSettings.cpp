#include "printing/OVPrinterSettings.h"

#include "platform/Commands.h"
#include "printing/BoxIDHint.h"
#include "printing/PrintingCommands.h"
#include "printing/PrintingSettings.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kPrinterMissing = QStringLiteral("Please select a print to test");

QComboBox* settingsCombo(const char* name, bool editable, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(editable);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(220);
    return combo;
}

QPushButton* settingsButton(const QString& title, const char* name, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

OVPrinterSettings::OVPrinterSettings(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVPrinterSettings"));
    setWindowTitle(tr("Printer Settings"));
    buildWindow();
    windowDidLoad();
}

OVPrinterSettings::~OVPrinterSettings() { mouseExited(); }

void OVPrinterSettings::buildWindow() {
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Printer"), this), 0, 1);
    grid->addWidget(new QLabel(tr("Label"), this), 0, 2);
    struct Row {
        QString title;
        QComboBox** printer;
        const char* printerName;
        QComboBox** label;
        const char* labelName;
        const char* test;
        void (OVPrinterSettings::*action)();
    };
    const Row rows[] = {
        {tr("FNSKU label"), &m_cboFNSKUPrinter, "cboFNSKUPrinter", &m_cboFNSKULabel, "cboFNSKULabel", "cmdTestFNSKU",
         &OVPrinterSettings::cmdTestFNSKU},
        {tr("2D box-content label"), &m_cbo2DPrinter, "cbo2DPrinter", &m_cbo2DLabel, "cbo2DLabel", nullptr, nullptr},
        {tr("Ticket label"), &m_cboTicketPrinter, "cboTicketPrinter", &m_cboTicketLabel, "cboTicketLabel",
         "cmdTestTicket", &OVPrinterSettings::cmdTestTicket},
        {tr("Box ID label"), &m_cboBoxIDPrinter, "cboBoxIDPrinter", &m_cboBoxIDLabel, "cboBoxIDLabel", "cmdTestBoxId",
         &OVPrinterSettings::cmdTestBoxId},
    };
    int r = 1;
    for (const Row& row : rows) {
        grid->addWidget(new QLabel(row.title, this), r, 0);
        *row.printer = settingsCombo(row.printerName, false, this);
        *row.label = settingsCombo(row.labelName, true, this);
        grid->addWidget(*row.printer, r, 1);
        grid->addWidget(*row.label, r, 2);
        if (row.test) {
            QPushButton* test = settingsButton(tr("Test Print"), row.test, this);
            grid->addWidget(test, r, 3);
            connect(test, &QPushButton::clicked, this, row.action);
        }
        ++r;
    }
    m_imgHint = new QLabel(this);
    m_imgHint->setObjectName(QStringLiteral("imgHint"));
    m_imgHint->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(18, 18));
    m_imgHint->setAttribute(Qt::WA_Hover);
    m_imgHint->installEventFilter(this);
    grid->addWidget(m_imgHint, 4, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    // The ticket test follows the ticket labels' availability.
    if (auto* ticketTest = findChild<QPushButton*>(QStringLiteral("cmdTestTicket"))) {
        const QString command = QLatin1String(PrintingCommands::kTicketLabels);
        Commands::controlStatus(ticketTest, command, false);
        connect(&Commands::instance(), &Commands::changed, ticketTest, [ticketTest, command](const QString& changed) {
            if (changed == command) Commands::controlStatus(ticketTest, command, false);
        });
    }

    QPushButton* save = settingsButton(tr("Save"), "cmdSave", this);
    QPushButton* close = settingsButton(tr("Close"), "cmdClose", this);
    connect(save, &QPushButton::clicked, this, &OVPrinterSettings::cmdSaveClicked);
    connect(close, &QPushButton::clicked, this, &OVPrinterSettings::cmdCloseClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(save);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    m_form.setCombos(PrinterSettingsForm::Kind::FNSKU, m_cboFNSKUPrinter, m_cboFNSKULabel);
    m_form.setCombos(PrinterSettingsForm::Kind::BoxContent, m_cbo2DPrinter, m_cbo2DLabel);
    m_form.setCombos(PrinterSettingsForm::Kind::Ticket, m_cboTicketPrinter, m_cboTicketLabel);
    m_form.setCombos(PrinterSettingsForm::Kind::BoxId, m_cboBoxIDPrinter, m_cboBoxIDLabel);
    adjustSize();
}

void OVPrinterSettings::windowDidLoad() {
    // Above ordinary windows, centred on the whole of its screen.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect frame = screen->geometry();
        move(frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2);
    }
    loadSetings();
}

void OVPrinterSettings::loadSetings() { m_form.load(); }

void OVPrinterSettings::cmdSaveClicked() {
    m_form.save();
    PrintingSettings().sync();
    accept();
}

void OVPrinterSettings::cmdCloseClicked() { reject(); }

void OVPrinterSettings::cmdTestFNSKU() {
    m_form.testPrint(PrinterSettingsForm::Kind::FNSKU, this, kPrinterMissing);
}

void OVPrinterSettings::cmdTestTicket() {
    m_form.testPrint(PrinterSettingsForm::Kind::Ticket, this, kPrinterMissing);
}

void OVPrinterSettings::cmdTestBoxId() {
    m_form.testPrint(PrinterSettingsForm::Kind::BoxId, this, kPrinterMissing);
}

bool OVPrinterSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_imgHint) {
        if (event->type() == QEvent::Enter) mouseEntered();
        if (event->type() == QEvent::Leave) mouseExited();
    }
    return QDialog::eventFilter(watched, event);
}

void OVPrinterSettings::mouseEntered() {
    mouseExited();
    m_currentPopover = new BoxIDHint(m_imgHint);
    m_currentPopover->showAbove(m_imgHint);
}

void OVPrinterSettings::mouseExited() {
    if (m_currentPopover) {
        m_currentPopover->close();
        m_currentPopover->deleteLater();
    }
    m_currentPopover = nullptr;
}
