/*
 * Shows a dialog that writes one sent feed's products to a text file the user picks. setFeed()
 * merely stores two names; the first show reads the list file into m_products, and the exports
 * build their texts from that one list, so they agree with each other even if the list file
 * changes meanwhile. The export buttons share exportThrough(), which asks for the path, runs the
 * writer it was given and reports success, and the writers share writeText(), which reports a
 * failed write. A later show does not load again, so a feed set after the first show needs its own
 * call of loadData().
 */
#include "importexport/frmExport.h"

#include "app/Utilities.h"
#include "importexport/ImportExportFunctions.h"
#include "importexport/OVTrackingSheet.h"
#include "importexport/SentFeedFiles.h"
#include "platform/FileDialogs.h"
#include "scanlist/ListFileWriter.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <exception>

namespace {
// Used both to fill the owner boxes and to select their entry: setCurrentText() on these
// non-editable boxes selects an entry with exactly this text and changes nothing when there is
// none.
const QString kExportOwnerAmazon = QStringLiteral("Amazon");
}  // namespace

frmExport::frmExport(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(tr("Export Sent List"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);

    auto* listing = new QGroupBox(tr("Listing file"), this);
    auto* listingLayout = new QHBoxLayout(listing);
    listingLayout->addWidget(new QLabel(tr("The products of the list, in the list-file layout."), listing), 1);
    cmdExportDefaultButton = new QPushButton(tr("Export Listing File"), listing);
    cmdExportDefaultButton->setObjectName(QStringLiteral("cmdExportDefault"));
    listingLayout->addWidget(cmdExportDefaultButton);
    layout->addWidget(listing);

    auto* tracking = new QGroupBox(tr("Tracking sheet"), this);
    auto* trackingLayout = new QHBoxLayout(tracking);
    // Made without a parent; addLayout() below gives it to the group's layout, which then owns it.
    auto* shippingForm = new QFormLayout;
    txtTotalShippingCost = new QLineEdit(tracking);
    txtTotalShippingCost->setObjectName(QStringLiteral("txtTotalShippingCost"));
    // A hint only, not a value: an untouched field hands an empty text to currency2Float().
    txtTotalShippingCost->setPlaceholderText(tr("0.00"));
    shippingForm->addRow(tr("Total shipping cost:"), txtTotalShippingCost);
    trackingLayout->addLayout(shippingForm, 1);
    cmdExportTrackingButton = new QPushButton(tr("Export Tracking Sheet"), tracking);
    cmdExportTrackingButton->setObjectName(QStringLiteral("cmdExportTracking"));
    trackingLayout->addWidget(cmdExportTrackingButton);
    layout->addWidget(tracking);

    auto* manifest = new QGroupBox(tr("Send to Amazon"), this);
    auto* manifestLayout = new QHBoxLayout(manifest);
    auto* owners = new QFormLayout;
    // These words stay untranslated, unlike the labels, because ExportSend2Amazon() writes the
    // chosen text straight into the manifest.
    const QStringList ownerItems = {kExportOwnerAmazon, QStringLiteral("Seller")};
    cboDefaultPrep = new QComboBox(manifest);
    cboDefaultPrep->setObjectName(QStringLiteral("cboDefaultPrep"));
    cboDefaultPrep->addItems(ownerItems);
    cboDefaultLabelingOwner = new QComboBox(manifest);
    cboDefaultLabelingOwner->setObjectName(QStringLiteral("cboDefaultLabelingOwner"));
    cboDefaultLabelingOwner->addItems(ownerItems);
    owners->addRow(tr("Default prep owner:"), cboDefaultPrep);
    owners->addRow(tr("Default labeling owner:"), cboDefaultLabelingOwner);
    manifestLayout->addLayout(owners, 1);
    cmdExportSend2AmazonButton = new QPushButton(tr("Export Send to Amazon File"), manifest);
    cmdExportSend2AmazonButton->setObjectName(QStringLiteral("cmdExportSend2Amazon"));
    manifestLayout->addWidget(cmdExportSend2AmazonButton);
    layout->addWidget(manifest);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdCloseButton = new QPushButton(tr("Close"), this);
    cmdCloseButton->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(cmdCloseButton);
    layout->addLayout(buttons);

    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in the shipping
    // cost field would press one of them.
    for (QPushButton* b : {cmdExportDefaultButton, cmdExportTrackingButton, cmdExportSend2AmazonButton, cmdCloseButton}) {
        b->setAutoDefault(false);
    }
    connect(cmdExportDefaultButton, &QPushButton::clicked, this, &frmExport::cmdExportDefaultClicked);
    connect(cmdExportTrackingButton, &QPushButton::clicked, this, &frmExport::cmdExportTracking);
    connect(cmdExportSend2AmazonButton, &QPushButton::clicked, this, &frmExport::cmdExportSend2Amazon);
    connect(cmdCloseButton, &QPushButton::clicked, this, &frmExport::closeClicked);

    // There are no products yet; loadData() turns the buttons on.
    setExportEnabled(false);
}

void frmExport::setFeed(const QString& listfile, const QString& batchid) {
    m_listfile = listfile;
    m_batchid = batchid;
}

void frmExport::showEvent(QShowEvent* event) {
    // Show events also come when the dialog is hidden and shown again or restored from minimised;
    // the flag keeps those from moving the window, resetting the owners and reading the file
    // again.
    if (!m_loaded) windowDidLoad();
    QDialog::showEvent(event);
}

void frmExport::windowDidLoad() {
    // Set before the work, so that a show event arriving while loadData() runs cannot start a
    // second load.
    m_loaded = true;
    // The middle of the screen by sizes alone, the size unchanged.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize area = screen->size();
        // On a 1920 by 1080 screen a 600 by 400 window goes to x = 960 - 300 = 660 and y = 540 -
        // 200 = 340.
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    cboDefaultPrep->setCurrentText(kExportOwnerAmazon);
    cboDefaultLabelingOwner->setCurrentText(kExportOwnerAmazon);
    loadData();
}

void frmExport::setExportEnabled(bool enabled) {
    // Close is left out on purpose of this list: the window must stay closable when nothing could
    // be loaded.
    for (QPushButton* b : {cmdExportDefaultButton, cmdExportTrackingButton, cmdExportSend2AmazonButton}) {
        b->setEnabled(enabled);
    }
}

void frmExport::loadData() {
    try {
        // Disabling and clearing come first, so that an early return or an exception leaves no
        // products of an earlier load behind and no button that would export them.
        setExportEnabled(false);
        m_products.clear();
        const QString path = Utilities::BuildSentFile(m_listfile);
        // An empty name is tested by itself and reported like a missing file; isFile() is also
        // false for a folder.
        if (m_listfile.isEmpty() || !QFileInfo(path).isFile()) {
            Utilities::ShowMessage_title_isError(QStringLiteral("File not found: %1").arg(m_listfile),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        // A file the reader refuses (its message says why) still exports
        // the heading lines.
        m_products = ImportExportFunctions().importFile(path).value_or(QList<OrvantaProduct>());
        // Reached with an empty list when the reader refused the file, but not when something
        // threw: then the buttons stay off.
        setExportEnabled(true);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Uses the same rule as the suggested file names, so the two cannot differ.
QString frmExport::getBatchId() const { return SentFeedFiles::batchPart(m_batchid); }

QString frmExport::cleanString(const QString& text) { return ListFileWriter::cleanString(text); }

void frmExport::cmdExportDefaultClicked() {
    exportThrough(tr("Export Listing File"), SentFeedFiles::listingFileName(m_batchid), &frmExport::exportDefault);
}

void frmExport::cmdExportTracking() {
    exportThrough(tr("Export Tracking Sheet"), SentFeedFiles::trackingFileName(m_batchid),
                  &frmExport::doExportTracking);
}

void frmExport::cmdExportSend2Amazon() {
    exportThrough(tr("Export Send to Amazon File"), SentFeedFiles::manifestFileName(m_batchid),
                  &frmExport::ExportSend2Amazon);
}

// The writer is a member function pointer, so a new kind of export needs only a method taking the
// path and returning whether it was written, plus a title and a suggested name.
void frmExport::exportThrough(const QString& title, const QString& suggestedName, Writer writer) {
    try {
        const QString path = FileDialogs::saveFile(this, title, QDir::homePath(), suggestedName,
                                                   QStringLiteral("Text files (*.txt)"), QStringLiteral("txt"));
        // An empty path means no file was chosen; that ends quietly, with no message.
        if (path.isEmpty()) return;
        // The writer has already shown its error through writeText(), so a second message here
        // would repeat it.
        if (!(this->*writer)(path)) return;
        Utilities::ShowMessage_title_isError(QStringLiteral("DONE"), QStringLiteral("OK"), false);
    } catch (const std::exception& e) {
        // Caught here because this runs from a button's slot, and Qt does not support exceptions
        // leaving a slot through the event loop.
        Utilities::LogException_showMsg(e, true);
    }
}

bool frmExport::writeText(const QString& path, const QString& text) {
    QString error;
    // toUtf8() adds no byte-order mark, so the file begins with the text itself.
    if (ListFileWriter::writeAtomically(path, text.toUtf8(), &error)) return true;
    Utilities::LogError_showMsg(error, true);
    return false;
}

bool frmExport::exportDefault(const QString& path) {
    return writeText(path, SentFeedFiles::listingFileText(m_products));
}

bool frmExport::doExportTracking(const QString& path) {
    // Read at the moment of export, so the cost can be changed between two exports without loading
    // the feed again.
    const float totalShipping = Utilities::currency2Float(txtTotalShippingCost->text());
    return writeText(path, OVTrackingSheet::sheetText(OVTrackingSheet::rowsFor(m_products, totalShipping)));
}

bool frmExport::ExportSend2Amazon(const QString& path) {
    return writeText(path, SentFeedFiles::manifestText(m_products, cboDefaultPrep->currentText(),
                                                       cboDefaultLabelingOwner->currentText()));
}

void frmExport::closeClicked() { CloseMe(); }

// Ends the dialog with Accepted whether or not anything was exported, so the result tells the
// caller nothing about the exports.
void frmExport::CloseMe() { done(QDialog::Accepted); }
