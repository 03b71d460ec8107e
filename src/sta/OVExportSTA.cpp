/*
 * Runs the dialog that exports one pack group, either to a text list it writes itself or by
 * handing a chosen spreadsheet's path back to the caller. The constructor only builds the
 * controls; the first show calls windowDidLoad(), which reads the batch and pack group set by then
 * and works out whether units are still to be scanned. controlMode() shows the controls that suit
 * the chosen option, and cmdOKClicked() either goes through exportExcel() to doExport() or stores
 * the path. The outcome is left in m_selectedOption for the caller.
 */
#include "sta/OVExportSTA.h"

#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "catalog/CenterWindow.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "scanlist/ListFileWriter.h"
#include "sta/PackGroupList.h"
#include "platform/LinkLabel.h"
#include "sta/STALinks.h"
#include "sta/STASettings.h"
#include "sta/STAUtilities.h"

#include <QButtonGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

OVExportSTA::OVExportSTA(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVExportSTA"));
    auto label = [this](const char* name, const QString& text = QString()) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        return l;
    };
    lblSelectOptionTitle = label("lblSelectOptionTitle");
    optOrvanta = new QRadioButton(tr("Orvanta box list (tab-separated text file, one column per box)"), this);
    optOrvanta->setObjectName(QStringLiteral("optOrvanta"));
    optSTA = new QRadioButton(tr("Amazon box content spreadsheet (.xlsx)"), this);
    optSTA->setObjectName(QStringLiteral("optSTA"));
    // The two options act as a pair; the own list is the one chosen on opening.
    auto* options = new QButtonGroup(this);
    options->addButton(optOrvanta);
    options->addButton(optSTA);
    optOrvanta->setChecked(true);
    connect(optSTA, &QRadioButton::clicked, this, &OVExportSTA::optSTAClicked);
    connect(optOrvanta, &QRadioButton::clicked, this, &OVExportSTA::optOrvantaClicked);

    lbl1 = label("lbl1", tr("1. Open the workflow on Seller Central and download the box content spreadsheet "
                            "(\"Export to spreadsheet\") of this pack group."));
    lbl2 = label("lbl2", tr("2. Select the downloaded file below: Orvanta fills in the boxes you packed. "
                            "Then upload the spreadsheet on Seller Central."));
    // Created empty: the links and the refusal text are filled in by windowDidLoad(), once the
    // setters have supplied the batch and pack group.
    lblOpenSTA = label("lblOpenSTA");
    lblHelp = label("lblHelp");
    lblInvalid = label("lblInvalid");
    lblInvalid->setStyleSheet(QStringLiteral("color: #c00000;"));
    cmdSelect = new QPushButton(tr("Select File..."), this);
    cmdSelect->setObjectName(QStringLiteral("cmdSelect"));
    connect(cmdSelect, &QPushButton::clicked, this, &OVExportSTA::cmdSelectFile);
    lblFile = label("lblFile");
    lblFile->setTextInteractionFlags(Qt::TextSelectableByMouse);

    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &OVExportSTA::cmdOKClicked);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdCancel, &QPushButton::clicked, this, &OVExportSTA::cmdCancelClicked);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(cmdSelect);
    fileRow->addWidget(lblFile, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSelectOptionTitle);
    layout->addWidget(optOrvanta);
    layout->addWidget(optSTA);
    layout->addWidget(lbl1);
    layout->addWidget(lbl2);
    layout->addWidget(lblOpenSTA);
    layout->addWidget(lblHelp);
    layout->addWidget(lblInvalid);
    layout->addLayout(fileRow);
    layout->addStretch(1);
    layout->addLayout(buttons);
    Modal::keepReturnOnDefaultButton(*this);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(560, 340);
}

void OVExportSTA::showEvent(QShowEvent* event) {
    if (!m_loaded) {
        // Set before the call, so that a second show does not run the set-up again and wipe the
        // option and file already chosen.
        m_loaded = true;
        windowDidLoad();
    }
    QDialog::showEvent(event);
}

// ============================================================================ set-up and layout

void OVExportSTA::windowDidLoad() {
    m_selectedOption = 0;
    m_selectedExcelFileName = QString();
    const QString groupName = m_shipment ? m_shipment->ShipmentName : QString();
    // A name lookup that throws is shown, and the set-up goes on with the title as it was. The
    // title matters later too: exportExcel() builds the suggested file name from it.
    try {
        setWindowTitle(STAUtilities::getSTAName(m_staid));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    lblSelectOptionTitle->setText(QStringLiteral("Please select an export option: %1").arg(groupName));
    centerWindowOnScreen(this);

    m_allowExportSTA = true;
    // With 40 units and 37 scanned, 3 are pending and the spreadsheet export is refused; 40 of 40,
    // or more scanned than planned, gives zero or less and allows it. Without a pack group the
    // count is 0, which also allows it.
    const qint64 pending = m_shipment ? m_shipment->Units() - m_shipment->Scanned() : 0;
    if (pending <= 0) {
        lblInvalid->setVisible(false);
    } else {
        m_allowExportSTA = false;
        lblInvalid->setText(
            QStringLiteral("Cannot export because there are some pending products (%1) need to be scanned in the '%2'")
                .arg(pending)
                .arg(groupName) +
            QStringLiteral("\n\nPlease scan all products in this pack group"));
        // The visibility set in this branch lasts only until controlMode(1) below, which hides
        // these controls for the own list. What remains is the text and m_allowExportSTA, used
        // when the seller switches to the spreadsheet.
        lblInvalid->setVisible(true);
        cmdSelect->setVisible(false);
        lblFile->setVisible(false);
    }
    openSTA();
    openHelp();
    lblFile->setText(noFileText());
    controlMode(1);
}

void OVExportSTA::openSTA() {
    try {
        showLinkLabel(lblOpenSTA, QStringLiteral("Click here to open the STA"), STALinks::planAddress(m_staid));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVExportSTA::openHelp() {
    showLinkLabel(lblHelp, QStringLiteral("Click here if you need help?"), STASettings().exportPackListHelpURL());
}

void OVExportSTA::optSTAClicked() {
    // In an exclusive group Qt ignores unchecking the checked button; it is setChecked(true) that
    // moves the choice. setChecked() emits no clicked signal, so a direct call has to switch the
    // controls itself.
    optOrvanta->setChecked(false);
    optSTA->setChecked(true);
    controlMode(0);
}

void OVExportSTA::optOrvantaClicked() {
    optSTA->setChecked(false);
    optOrvanta->setChecked(true);
    controlMode(1);
}

// The refusal text and the file picker exclude each other: in mode 0 with units pending the seller
// sees why the export is refused, and with none pending the button and the file name. Mode 1, or
// any value but 0, hides all seven controls.
void OVExportSTA::controlMode(int mode) {
    const bool sheet = mode == 0;
    for (QWidget* w : {static_cast<QWidget*>(lbl1), static_cast<QWidget*>(lbl2), static_cast<QWidget*>(lblOpenSTA),
                       static_cast<QWidget*>(lblHelp)}) {
        w->setVisible(sheet);
    }
    lblInvalid->setVisible(sheet && !m_allowExportSTA);
    cmdSelect->setVisible(sheet && m_allowExportSTA);
    lblFile->setVisible(sheet && m_allowExportSTA);
}

// ============================================================================ buttons

void OVExportSTA::cmdSelectFile() {
    try {
        const QString path = FileDialogs::openFile(this, tr("Select the box content spreadsheet"), QDir::homePath(),
                                                   QStringLiteral("Excel workbooks (*.xlsx)"));
        // An empty path means nothing was picked, and the earlier choice stays.
        if (!path.isEmpty()) lblFile->setText(path);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVExportSTA::cmdOKClicked() {
    // Tested before the pending units, so the own list can be exported while the pack group is
    // only partly scanned. exportExcel() closes the dialog itself, or leaves it open when no path
    // is given.
    if (optOrvanta->isChecked()) {
        m_selectedOption = 0;
        exportExcel();
        return;
    }
    if (!m_allowExportSTA) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please scan all items in the pack group to export"),
                                             QStringLiteral("Invalid"), true);
        return;
    }
    const QString file = lblFile->text();
    // Until OK the label is the only place that holds the picked path, so its placeholder must be
    // told apart from a path; windowDidLoad() and this test share noFileText() for that.
    if (file.isEmpty() || file == noFileText()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please select the Excel file you downloaded from Amazon"),
                                             QStringLiteral("Invalid"), true);
        return;
    }
    m_selectedExcelFileName = file;
    m_selectedOption = 1;
    done(QDialog::Accepted);
}

void OVExportSTA::cmdCancelClicked() {
    m_selectedOption = -1;
    done(QDialog::Rejected);
}

// QDialog's own version would close the dialog but leave m_selectedOption at 0, which the caller
// reads as the own list. done() does not call reject(), so there is no loop.
void OVExportSTA::reject() {
    // Escape and the title bar's close are Cancel.
    cmdCancelClicked();
}

// ============================================================================ the own list

void OVExportSTA::exportExcel() {
    QString path;
    try {
        const QString title = m_shipment ? m_shipment->ShipmentName : QString();
        // A title such as "Lot 1/2" is suggested as "Lot 1_2.txt", since a slash would be taken as
        // a folder.
        path = FileDialogs::saveFile(this, title, QDir::homePath(), sanitizeFileName(windowTitle()) + QStringLiteral(".txt"),
                                     QStringLiteral("Text files (*.txt)"), QStringLiteral("txt"));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return;
    }
    if (path.isEmpty()) return;  // the dialog stays open
    doExport(path);
    done(QDialog::Accepted);
}

bool OVExportSTA::doExport(const QString& path) {
    const QString groupId = m_shipment ? m_shipment->ShipmentID : QString();
    QStringList itemSkus;
    // The builder gets two sets: the SKUs of this pack group, and the lines of the whole batch
    // collected below. The scanned lines may belong to other pack groups too, so the group id goes
    // along with them.
    for (PackingGroupDetails* item : STAUtilities::getPackgroupDetailByPackgroupId(groupId)) itemSkus << item->msku();
    QList<PackGroupList::Line> lines;
    for (BatchDetails* d : STAUtilities::getBatchDetails_staid(nullptr, m_staid)) {
        PackGroupList::Line line;
        line.sku = d->sku();
        line.name = d->name();
        line.asin = d->asin();
        line.fnsku = d->fnsku();
        line.condition = d->condition();
        line.labelowner = d->labelowner();
        line.prepowner = d->prepowner();
        line.qty = d->qty();
        line.weight = float(d->weight().toDouble());
        lines << line;
    }
    const QString text = PackGroupList::build(itemSkus, lines, m_scannedProducts, groupId, Utilities::isEUMetric());
    QString error;
    if (!ListFileWriter::writeAtomically(path, text.toUtf8(), &error)) {
        Utilities::LogError_showMsg(error, true);
        return false;
    }
    Utilities::ShowMessage_title_isError(QStringLiteral("Export successfully!"), QStringLiteral("Export"), false);
    return true;
}

qint64 OVExportSTA::getMaxBox() const {
    return PackGroupList::maxBox(m_scannedProducts, m_shipment ? m_shipment->ShipmentID : QString());
}

QString OVExportSTA::sanitizeFileName(const QString& name) {
    static const QString kUnsafe = QStringLiteral("/\\:*?\"<>|");
    QString safe = name;
    // Swaps one character for one in a copy, so the length is kept and an empty name stays empty.
    for (QChar& c : safe) {
        if (kUnsafe.contains(c)) c = QLatin1Char('_');
    }
    return safe;
}
