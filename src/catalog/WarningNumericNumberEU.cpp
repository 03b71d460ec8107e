#include "catalog/WarningNumericNumberEU.h"

#include "platform/Modal.h"

#include "catalog/CatalogSettings.h"
#include "catalog/CenterWindow.h"
#include "platform/Browser.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

WarningNumericNumberEU::WarningNumericNumberEU(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WarningNumericNumberEU"));
    setWindowTitle(QStringLiteral("Number Format Warning"));

    auto* text = new QLabel(
        QStringLiteral("You are working with a European marketplace. Please type every price and number with a "
                       "point as the decimal separator (12.50, not 12,50). A comma is read as a thousands "
                       "separator, so 12,50 would be taken as 1250."),
        this);
    text->setObjectName(QStringLiteral("lblWarning"));
    text->setWordWrap(true);
    m_chkDoNotShow = new QCheckBox(QStringLiteral("Do not show this warning again"), this);
    m_chkDoNotShow->setObjectName(QStringLiteral("chkDoNotShow"));
    // Kept as the seller ticks it, however the warning is then closed.
    connect(m_chkDoNotShow, &QCheckBox::clicked, this, [](bool on) { CatalogSettings().setNumericEUWarning(on); });
    m_cmdShowInstruction = new QPushButton(QStringLiteral("Show Instructions"), this);
    m_cmdShowInstruction->setObjectName(QStringLiteral("cmdShowInstruction"));
    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_chkDoNotShow);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdShowInstruction);
    buttons->addWidget(m_cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text, 1);
    layout->addLayout(buttons);
    resize(480, 180);

    connect(m_cmdOK, &QPushButton::clicked, this, &WarningNumericNumberEU::OkClicked);
    connect(m_cmdShowInstruction, &QPushButton::clicked, this, &WarningNumericNumberEU::ShowInstructionClicked);
    // Return presses the default button whichever button has the focus (a
    // scanner's Return never lands on another one).
    Modal::keepReturnOnDefaultButton(*this);
}

void WarningNumericNumberEU::showEvent(QShowEvent* event) {
    if (!m_loaded) windowDidLoad();
    QDialog::showEvent(event);
}

void WarningNumericNumberEU::windowDidLoad() {
    m_loaded = true;
    centerWindowOnScreen(this);
}

void WarningNumericNumberEU::InitMe() {
    m_chkDoNotShow->setChecked(CatalogSettings().numericEUWarning());
}

void WarningNumericNumberEU::OkClicked() {
    CatalogSettings settings;
    settings.setNumericEUWarning(m_chkDoNotShow->isChecked());
    settings.sync();
    accept();
}

QUrl WarningNumericNumberEU::instructionPage() {
    return QUrl(CatalogSettings().makerWebsiteURL() + QStringLiteral("/Europe"));
}

void WarningNumericNumberEU::ShowInstructionClicked() { Browser::open(instructionPage()); }
