#include "scanlist/ImportSelection.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const char* const kTagProperty = "tag";
}  // namespace

ImportSelection::ImportSelection(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ImportSelection"));
    setWindowTitle(tr("Import"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    optFromExcel = new QRadioButton(tr("Import from a list file"), this);
    optFromExcel->setObjectName(QStringLiteral("optFromExcel"));
    optFromExcel->setProperty(kTagProperty, qint64(FromListFile));
    optBatch = new QRadioButton(tr("Import a batch of product IDs"), this);
    optBatch->setObjectName(QStringLiteral("optBatch"));
    optBatch->setProperty(kTagProperty, qint64(Batch));
    auto* group = new QButtonGroup(this);
    group->addButton(optFromExcel);
    group->addButton(optBatch);
    optFromExcel->setChecked(true);
    layout->addWidget(optFromExcel);
    layout->addWidget(optBatch);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdOK);
    layout->addLayout(buttons);

    for (QRadioButton* option : {optFromExcel, optBatch}) {
        connect(option, &QRadioButton::clicked, this, [this, option] { optClock(option); });
    }
    connect(cmdOK, &QPushButton::clicked, this, &ImportSelection::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &ImportSelection::cmdCancelClick);
}

qint64 ImportSelection::tagOf(const QRadioButton* button) {
    return button ? button->property(kTagProperty).toLongLong() : 0;
}

void ImportSelection::showEvent(QShowEvent* event) {
    if (!m_loaded) windowDidLoad();
    QDialog::showEvent(event);
}

void ImportSelection::windowDidLoad() {
    m_loaded = true;
    m_selectedMode = FromListFile;
    optFromExcel->setChecked(true);
    // The middle of the screen by sizes alone: the screen's own origin is not added.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize area = screen->size();
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    update();
}

void ImportSelection::optClock(QRadioButton* sender) { m_selectedMode = tagOf(sender); }

void ImportSelection::cmdOKClick() { done(QDialog::Accepted); }

void ImportSelection::cmdCancelClick() {
    m_selectedMode = Cancelled;
    done(QDialog::Rejected);
}

void ImportSelection::reject() { cmdCancelClick(); }
