/*
 * Lets the user pick one of four export kinds and, on OK, asks for a file name and passes the main
 * screen's rows to the matching writer. Each radio button carries a numeric tag; a click copies it
 * to a static option that OK later switches on. That option is shared by the whole program, so
 * constructing or resetting a dialog puts it back to the list file. Reset runs at construction and
 * again on the first show, so a choice made in between is lost.
 */
#include "scanlist/OVExportController.h"

#include "app/Utilities.h"
#include "feeds/ListingFeedUtils.h"
#include "platform/FileDialogs.h"
#include "scanlist/OVScanListController.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const char* const kExportTagProperty = "tag";
// Shared by the combo items and Reset, which selects this entry by its text; it must stay one of
// the items for that to find it.
const QString kAmazonOwner = QStringLiteral("Amazon");
}  // namespace

qint64 OVExportController::s_selectedOption = OVExportController::ListFile;

OVExportController::OVExportController(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVExportController"));
    setWindowTitle(tr("Export"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    const struct {
        QRadioButton** button;
        const char* name;
        QString title;
        Option tag;
    } options[] = {
        {&optText, "optText", tr("List file"), ListFile},
        {&optAFN, "optAFN", tr("FBA listings feed"), FBAFeed},
        {&optMFN, "optMFN", tr("Merchant-fulfilled listings feed"), MerchantFeed},
        {&optSend2Amazon, "optSend2Amazon", tr("Send-to-Amazon template"), SendToAmazon},
    };
    // The table's order is the order on screen. Each button is also stored through its member
    // pointer, which Reset relies on for optText.
    for (const auto& option : options) {
        auto* button = new QRadioButton(option.title, this);
        button->setObjectName(QString::fromLatin1(option.name));
        button->setProperty(kExportTagProperty, qint64(option.tag));
        group->addButton(button);
        layout->addWidget(button);
        // The clicked signal does not fire on setChecked, so Reset has to set the option and the
        // owner boxes itself.
        connect(button, &QRadioButton::clicked, this, [this, button] { optClick(button); });
        *option.button = button;
    }

    auto* owners = new QFormLayout;
    const QStringList ownerItems = {kAmazonOwner, QStringLiteral("Seller")};
    cboDefaultPrep = new QComboBox(this);
    cboDefaultPrep->setObjectName(QStringLiteral("cboDefaultPrep"));
    cboDefaultPrep->addItems(ownerItems);
    cboDefaultLabelingOwner = new QComboBox(this);
    cboDefaultLabelingOwner->setObjectName(QStringLiteral("cboDefaultLabelingOwner"));
    cboDefaultLabelingOwner->addItems(ownerItems);
    owners->addRow(tr("Default prep owner:"), cboDefaultPrep);
    owners->addRow(tr("Default labeling owner:"), cboDefaultLabelingOwner);
    layout->addLayout(owners);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdCancelButton = new QPushButton(tr("Cancel"), this);
    cmdCancelButton->setObjectName(QStringLiteral("cmdCancel"));
    cmdOKButton = new QPushButton(tr("OK"), this);
    cmdOKButton->setObjectName(QStringLiteral("cmdOK"));
    cmdOKButton->setDefault(true);
    buttons->addWidget(cmdCancelButton);
    buttons->addWidget(cmdOKButton);
    layout->addLayout(buttons);
    connect(cmdOKButton, &QPushButton::clicked, this, &OVExportController::cmdOK);
    connect(cmdCancelButton, &QPushButton::clicked, this, &OVExportController::cmdCancel);

    // Last, because Reset touches optText and both owner boxes, which must exist by now.
    Reset();
}

// Answers 0 for a null button or one without the property. No option has that value, so cmdOK
// would write nothing for it.
qint64 OVExportController::tagOf(const QRadioButton* button) {
    return button ? button->property(kExportTagProperty).toLongLong() : 0;
}

// Only the first show centres and resets; later shows keep the window's place and the current
// choice.
void OVExportController::showEvent(QShowEvent* event) {
    if (!m_loaded) windowDidLoad();
    QDialog::showEvent(event);
}

void OVExportController::windowDidLoad() {
    m_loaded = true;
    // The middle of the screen by sizes alone: the screen's own origin is not added.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize area = screen->size();
        // A 500 x 300 dialog on a 1920 x 1080 screen goes to 960 - 250 = 710 and 540 - 150 = 390.
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    update();
    Reset();
}

void OVExportController::Reset() {
    s_selectedOption = ListFile;
    // The button group is exclusive, so checking this one unchecks the other three.
    optText->setChecked(true);
    for (QComboBox* box : {cboDefaultPrep, cboDefaultLabelingOwner}) {
        box->setCurrentText(kAmazonOwner);
        box->setEnabled(false);
    }
}

void OVExportController::optClick(QRadioButton* sender) {
    s_selectedOption = tagOf(sender);
    // Tag 4 enables both boxes; tags 1 to 3 disable them without changing their texts.
    const bool owners = s_selectedOption == SendToAmazon;
    cboDefaultPrep->setEnabled(owners);
    cboDefaultLabelingOwner->setEnabled(owners);
}

void OVExportController::cmdOK() {
    // The owners as shown now, enabled or not.
    const QString prepOwner = cboDefaultPrep->currentText();
    const QString labelingOwner = cboDefaultLabelingOwner->currentText();
    const QString path = FileDialogs::saveFile(this, tr("Export"), QDir::homePath(), QString(),
                                               QStringLiteral("Text files (*.txt)"), QStringLiteral("txt"));
    if (path.isEmpty()) return;  // the dialog stays open with its choices
    // The guarded pointer is null when no screen was set or the screen has been destroyed; the
    // write is then skipped.
    if (mMainScreen) {
        OVScanListController& screen = *mMainScreen;
        // Fetched after the save panel closes, so the rows are those of that moment. The
        // Send-to-Amazon branch does not use them.
        const QList<ScanListObject*> rows = screen.productsToList();
        switch (s_selectedOption) {
            case ListFile:
                screen.ExportFile_isFullPath_newProducts_replenishProducts(path, true, rows, nullptr);
                break;
            case FBAFeed:
                // Both listing feeds share one writer and differ only in the fulfilment value
                // passed to it.
                ListingFeedUtils::GetListingFeed_fulfillby_data(path, Utilities::getFulfillBy(true), rows);
                break;
            case MerchantFeed:
                ListingFeedUtils::GetListingFeed_fulfillby_data(path, Utilities::getFulfillBy(false), rows);
                break;
            case SendToAmazon:
                screen.exportSend2Amazon_DefaultPrepOwner_DefaultLabelingOwner_isFullPath(path, prepOwner,
                                                                                          labelingOwner, true);
                break;
            default:
                break;
        }
    }
    // Accepted means that a file name was given; the outcome of the write is not looked at here.
    done(QDialog::Accepted);
}

void OVExportController::cmdCancel() { done(QDialog::Rejected); }
