/*
 * Lets the seller print a feed's FNSKU labels, on a label printer or on 30-up sheets, or choose
 * its shipping labels, which the caller deals with. setFeed must come before the dialog is run: it
 * resets the choice and arms a short timer, after which loadData fills m_skus from the STA's batch
 * lines or else from the listing file. Both print buttons work from that list. The caller reads
 * the outcome from m_selectedAction, where 0 means shipping labels and -1 means nothing is left to
 * do.
 */
#include "listingmanager/frmLabelsOptions.h"

#include "app/AppDelegate.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "importexport/ImportExportFunctions.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Modal.h"
#include "printing/OVPrinterSettings.h"
#include "printing/Print30UpUtils.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrintingSettings.h"
#include "sta/STAUtilities.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <chrono>
#include <exception>

frmLabelsOptions::frmLabelsOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLabelsOptions"));
    setWindowTitle(tr("Print Labels"));
    lblNumberLabels = new QLabel(this);
    lblNumberLabels->setObjectName(QStringLiteral("lblNumberLabels"));
    cmdFNSKU = new QPushButton(tr("Print FNSKU Labels"), this);
    cmdFNSKU->setObjectName(QStringLiteral("cmdFNSKU"));
    cmd30Up = new QPushButton(tr("Print on 30-up Sheets"), this);
    cmd30Up->setObjectName(QStringLiteral("cmd30Up"));
    cmdShipping = new QPushButton(tr("Shipping Labels"), this);
    cmdShipping->setObjectName(QStringLiteral("cmdShipping"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // In a QDialog buttons are auto-default, so the Return key could otherwise set off a print.
    for (QPushButton* b : {cmdFNSKU, cmd30Up, cmdShipping, cancel}) b->setAutoDefault(false);
    connect(cmdFNSKU, &QPushButton::clicked, this, &frmLabelsOptions::cmdFNSKU_Clicked);
    connect(cmd30Up, &QPushButton::clicked, this, &frmLabelsOptions::cmd30Up_Clicked);
    connect(cmdShipping, &QPushButton::clicked, this, &frmLabelsOptions::cmdShippingLabel_Clicked);
    connect(cancel, &QPushButton::clicked, this, &frmLabelsOptions::cancelClicked);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNumberLabels);
    layout->addWidget(cmdFNSKU);
    layout->addWidget(cmd30Up);
    layout->addWidget(cmdShipping);
    layout->addSpacing(8);
    layout->addWidget(cancel);
    resize(320, 220);
}

void frmLabelsOptions::setFeed(const FeedManagerRowPtr& feed) {
    m_feed = feed;
    windowDidLoad();
}

void frmLabelsOptions::showEvent(QShowEvent* event) {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect frame = screen->geometry();
        // Centred on the screen, including its offset on a multi-screen desktop: a 320 wide dialog
        // on a 1920 wide screen at x 0 lands at x 800.
        move(frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2);
    }
    QDialog::showEvent(event);
}

// Turns a condition key into the text for the label, ignoring case, so UsedLikeNew gives "USED -
// Like New". Text it does not know is returned unchanged.
QString frmLabelsOptions::conditionLabel(const QString& condition) {
    const QString lower = condition.toLower();
    if (lower == QLatin1String("new")) return QStringLiteral("NEW");
    if (lower == QLatin1String("usedverygood")) return QStringLiteral("USED - Very Good");
    if (lower == QLatin1String("usedacceptable")) return QStringLiteral("USED - Acceptable");
    if (lower == QLatin1String("usedlikenew")) return QStringLiteral("USED - Like New");
    if (lower == QLatin1String("usedgood")) return QStringLiteral("USED - Good");
    return condition;
}

void frmLabelsOptions::windowDidLoad() {
    m_selectedAction = -1;
    // Shipping labels belong to shipments, so the button needs at least one.
    cmdShipping->setEnabled(m_feed && m_feed->shipmentCount >= 1);
    // One load is enough while the timer is pending: loadData reads m_feed when it runs and so
    // sees the latest row.
    if (m_loadArmed) return;
    m_loadArmed = true;
    // The dialog can be closed and destroyed within the delay. The QPointer is then null, and it
    // is tested in the innermost call, just before the use.
    QPointer<frmLabelsOptions> self(this);
    Clock::instance().schedule(std::chrono::milliseconds(200), [self] {
        Dispatch::asyncMain([self] {
            if (self) self->loadData();
        });
    });
}

// Collects the labels and updates the buttons. The STA's lines take precedence; the listing file
// is read only when the row has no STAID.
void frmLabelsOptions::loadData() {
    // Starts from an empty list, so the records of an earlier load are not added to.
    m_skus = LabelList();
    try {
        if (m_feed && !m_feed->STAID.isEmpty()) {
            AppDelegate* app = AppDelegate::shared();
            const QList<BatchDetails*> lines =
                STAUtilities::getBatchDetails_staid(app ? app->managedObjectContext() : nullptr, m_feed->STAID);
            for (const BatchDetails* line : lines) {
                // Inactive lines and those without an FNSKU get no label, as the FNSKU is the
                // barcode itself.
                if (!line->active() || line->fnsku().isEmpty()) continue;
                BarcodeData record;
                record.barcode = line->fnsku();
                record.name = line->name();
                record.condition = conditionLabel(line->condition());
                record.warehouse = QStringLiteral("");
                m_skus.append(record, line->qty());
            }
        } else if (m_feed && !m_feed->listfile.isEmpty()) {
            const QString path = Utilities::BuildSentFile(m_feed->listfile);
            if (QFile::exists(path)) {
                // An import that yields no value is treated as an empty list and ends in the
                // message that there is nothing to print.
                const QList<OrvantaProduct> products =
                    ImportExportFunctions().importFile(path).value_or(QList<OrvantaProduct>());
                for (const OrvantaProduct& p : products) {
                    if (p.fnsku.isEmpty()) continue;
                    // A list file holds the condition's number: its name is
                    // what the label table knows.
                    BarcodeData record;
                    record.barcode = p.fnsku;
                    record.name = p.title;
                    record.condition = conditionLabel(p.conditionMessage);
                    record.warehouse = QStringLiteral("");
                    m_skus.append(record, NSString::integerValue(p.quantity));
                }
            } else {
                Utilities::ShowMessage_title_isError(QStringLiteral("File not found: %1").arg(m_feed->listfile),
                                                     QStringLiteral("Invalid"), true);
            }
        }
    } catch (const std::exception& e) {
        // After an exception the method goes on, so labels collected before it are still counted
        // and offered.
        Utilities::LogException_showMsg(e, true);
    }
    lblNumberLabels->setText(QStringLiteral("Number of labels: %1").arg(m_skus.count()));
    // Reached for a row with no source, a missing file or only skipped lines. The shipping button
    // is left alone, because it depends on the shipments and not on these labels.
    if (m_skus.isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("There is no label to print"), QStringLiteral("Invalid"),
                                             true);
        cmd30Up->setEnabled(false);
        cmdFNSKU->setEnabled(false);
    }
}

void frmLabelsOptions::cmdFNSKU_Clicked() {
    try {
        const QString printer = PrintingSettings().lablePrinter();
        const QString size = PrintingSettings().fnskuLabel();
        // Both the printer and the label size must be set. Otherwise the settings are opened and
        // the click ends there; the seller presses the button again afterwards.
        if (printer.isEmpty() || size.isEmpty()) {
            Utilities::warningPrinterNotReady();
            OVPrinterSettings settings(this);
            Modal::run(settings);
            Dispatch::pumpFor(100);
            return;
        }
        // A copy, so that the number asked about and the labels printed agree even if m_skus is
        // refilled while the question is open. It is empty until the load has run, and an early
        // click does nothing.
        const LabelList records = m_skus;
        if (records.isEmpty()) return;
        if (Utilities::AskYesNo_title_isWarning(
                QStringLiteral("Are you sure want to print %1 labels?").arg(records.count()),
                QStringLiteral("Print Confirm"), true) != 1000) {
            return;
        }
        Dispatch::pumpFor(200);
        PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(false, size, printer, records,
                                                                                         this, records.count());
        // The selected action is still -1 here, so the dialog ends as rejected and printLabels
        // hands nothing on.
        CloseMe();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Prints the same records on sheets, without looking up the label printer or the label size.
// Unlike the FNSKU print it leaves the dialog open.
void frmLabelsOptions::cmd30Up_Clicked() {
    try {
        const LabelList records = m_skus;
        if (records.isEmpty()) return;
        if (Utilities::AskYesNo_title_isWarning(
                QStringLiteral("Are you sure want to print %1 labels using '30up Labels'?").arg(records.count()),
                QStringLiteral("Print Confirm"), true) != 1000) {
            return;
        }
        Dispatch::pumpFor(200);
        Print30UpUtils sheet;
        sheet.setSKUS(records);
        sheet.print();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void frmLabelsOptions::cmdShippingLabel_Clicked() {
    // Nothing is printed here; printLabels sees the 0 and passes the row on to the window.
    m_selectedAction = 0;
    CloseMe();
}

void frmLabelsOptions::cancelClicked() {
    m_selectedAction = -1;
    CloseMe();
}

// Accepted goes only with the shipping label choice. A finished FNSKU print and a cancel both end
// as rejected.
void frmLabelsOptions::CloseMe() { done(m_selectedAction == 0 ? QDialog::Accepted : QDialog::Rejected); }
