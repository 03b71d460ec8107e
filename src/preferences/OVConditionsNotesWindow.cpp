// The layout of the preferences window and the wiring of its controls.
#include "app/AppSettings.h"
#include "app/Utilities.h"
#include "catalog/MinMaxSetting.h"
#include "catalog/PriceCombox.h"
#include "platform/CommandHandlers.h"
#include "mftickets/MFTicketCommands.h"
#include "mftickets/MFTicketSettings.h"
#include "platform/Commands.h"
#include "preferences/BackupPane.h"
#include "preferences/OVConditionsNotesController.h"
#include "preferences/PatternTable.h"
#include "preferences/PreferencesCommands.h"
#include "printing/PrintingCommands.h"
#include "scanlist/ScanListSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

template <class W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox* checkBox(const QString& title, const char* name, QWidget* parent) {
    return named(new QCheckBox(title, parent), name);
}

QComboBox* comboBox(const char* name, QWidget* parent, bool editable = true) {
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(editable);
    box->setMaxVisibleItems(12);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QLineEdit* lineEdit(const char* name, QWidget* parent) { return named(new QLineEdit(parent), name); }

QLabel* hintImage(const char* name, const char* id, QWidget* parent) {
    auto* image = named(new QLabel(parent), name);
    image->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(18, 18));
    image->setProperty("id", QLatin1String(id));
    image->setAttribute(Qt::WA_Hover);
    return image;
}

QWidget* scrolled(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

}  // namespace

void OVConditionsNotesController::selectTab(QTabWidget* tabs, const QString& identifier) {
    if (!tabs) return;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->objectName() == identifier) {
            tabs->setCurrentIndex(i);
            return;
        }
    }
}

QString OVConditionsNotesController::selectedTab(const QTabWidget* tabs) {
    return tabs && tabs->currentWidget() ? tabs->currentWidget()->objectName() : QString();
}

void OVConditionsNotesController::followCommand(QWidget* pane, const char* command) {
    const QString name = QLatin1String(command);
    if (!Commands::isRegistered(name)) Commands::setAvailable(name, false);
    auto apply = [pane, name] { Commands::controlStatus(pane, name, false); };
    apply();
    QObject::connect(&Commands::instance(), &Commands::changed, pane, [apply, name](const QString& changed, bool) {
        if (changed == name) apply();
    });
}

void OVConditionsNotesController::buildWindow() {
    settingsWindow = new QDialog;
    settingsWindow->setObjectName(QStringLiteral("settingsWindow"));
    settingsWindow->setWindowTitle(tr("Preferences"));
    settingsWindow->setModal(true);
    mainWindow = settingsWindow;

    auto* outer = new QVBoxLayout(settingsWindow);
    tabMain = named(new QTabWidget(settingsWindow), "tabMain");
    tabMain->setDocumentMode(false);
    tabMain->addTab(buildAccountPage(), tr("Amazon Account"));
    tabMain->addTab(buildGeneralPage(), tr("Listing"));
    tabMain->addTab(buildPricingPage(), tr("Pricing"));
    tabMain->addTab(buildConditionsPage(), tr("Conditions"));
    tabMain->addTab(buildSKUPage(), tr("SKU"));
    tabMain->addTab(buildPrintersPage(), tr("Printers"));
    tabMain->addTab(buildTicketPage(), tr("MF Tickets"));
    tabMain->addTab(buildBackupPage(), tr("Backup"));
    outer->addWidget(tabMain, 1);

    auto* bottom = new QHBoxLayout;
    lblSTAWatchVideo = named(new QLabel(settingsWindow), "lblSTAWatchVideo");
    bottom->addWidget(lblSTAWatchVideo);
    bottom->addStretch(1);
    cmdClose = named(new QPushButton(tr("Close"), settingsWindow), "cmdClose");
    bottom->addWidget(cmdClose);
    outer->addLayout(bottom);
    QObject::connect(cmdClose, &QPushButton::clicked, this, [this] { didClickCloseButton(); });

    // Return in a field never presses a button: the window closes only through Close.
    for (QPushButton* button : settingsWindow->findChildren<QPushButton*>()) button->setAutoDefault(false);
    settingsWindow->resize(1060, 720);
}

QWidget* OVConditionsNotesController::buildAccountPage() {
    auto* page = named(new QWidget, kTabAccount);
    auto* layout = new QVBoxLayout(page);

    auto* account = new QGroupBox(tr("Amazon seller account"), page);
    auto* form = new QGridLayout(account);
    cboAmazon = comboBox("cboAmazon", account);
    cboAmazon->addItems({QStringLiteral("AMAZON.COM"), QStringLiteral("AMAZON.CA"), QStringLiteral("AMAZON.MX"),
                         QStringLiteral("AMAZON.CO.UK"), QStringLiteral("AMAZON.DE"), QStringLiteral("AMAZON.FR"),
                         QStringLiteral("AMAZON.ES"), QStringLiteral("AMAZON.IT"), QStringLiteral("AMAZON.NL"),
                         QStringLiteral("AMAZON.COM.AU")});
    picMarketplace = named(new QLabel(account), "picMarketplace");
    picMarketplace->setFixedSize(120, 40);
    picMarketplace->setScaledContents(false);
    txtSellerID = lineEdit("txtSellerID", account);
    txtSellerID->setReadOnly(true);
    cmdConnect = named(new QPushButton(tr("Connect..."), account), "cmdConnect");
    cmdConnect->setProperty("tag", 0);
    cmdReconnect = named(new QPushButton(tr("Reconnect..."), account), "cmdReconnect");
    cmdWhereDoIFound = named(new QPushButton(tr("How do I connect?"), account), "cmdWhereDoIFound");
    lblConnectionStatus = named(new QLabel(account), "lblConnectionStatus");
    lblConnectionStatus->setWordWrap(true);

    form->addWidget(new QLabel(tr("Marketplace:"), account), 0, 0);
    form->addWidget(cboAmazon, 0, 1);
    form->addWidget(picMarketplace, 0, 2);
    form->addWidget(new QLabel(tr("Seller ID:"), account), 1, 0);
    form->addWidget(txtSellerID, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdConnect);
    buttons->addWidget(cmdReconnect);
    buttons->addStretch(1);
    buttons->addWidget(cmdWhereDoIFound);
    form->addLayout(buttons, 2, 1, 1, 2);
    form->addWidget(lblConnectionStatus, 3, 1, 1, 2);
    form->setColumnStretch(1, 1);
    layout->addWidget(account);

    QObject::connect(cboAmazon, &QComboBox::currentTextChanged, this, [this] { cboAmazonChanged(); });
    QObject::connect(cmdConnect, &QPushButton::clicked, this, [this] { connect(); });
    QObject::connect(cmdReconnect, &QPushButton::clicked, this, [this] { reConnect(); });
    QObject::connect(cmdWhereDoIFound, &QPushButton::clicked, this, [this] { WhereDoIFound(); });

    // The ship-from form shares the tab (placeShippingAddressSetting puts it in the box).
    boxShippingAddres = named(new QGroupBox(tr("Ship-from address"), page), "boxShippingAddres");
    new QVBoxLayout(boxShippingAddres);
    layout->addWidget(boxShippingAddres);
    layout->addStretch(1);
    return page;
}

QWidget* OVConditionsNotesController::buildGeneralPage() {
    auto* content = new QWidget;
    auto* layout = new QGridLayout(content);

    // ---- lookup and display
    auto* lookup = new QGroupBox(tr("Lookup"), content);
    auto* lookupLayout = new QVBoxLayout(lookup);
    auto* keepa = new QHBoxLayout;
    chkShowKeepaGraph = checkBox(tr("Show the price-history graph, height"), "chkShowKeepaGraph", lookup);
    cboKeepGraphHeight = comboBox("cboKeepGraphHeight", lookup);
    cboKeepGraphHeight->addItems({QStringLiteral("150px"), QStringLiteral("175px"), QStringLiteral("200px")});
    keepa->addWidget(chkShowKeepaGraph);
    keepa->addWidget(cboKeepGraphHeight);
    keepa->addStretch(1);
    lookupLayout->addLayout(keepa);
    chkShowPrimeOfferOnly = checkBox(tr("Show Prime offers only"), "chkShowPrimeOfferOnly", lookup);
    chkShowRestriction = checkBox(tr("Show listing restrictions"), "chkShowRestriction", lookup);
    chkShowFulfillbyAmazon = checkBox(tr("Show Fulfilled by Amazon"), "chkShowFulfillbyAmazon", lookup);
    chkAbbreviationSalesRank = checkBox(tr("Abbreviate sales ranks"), "chkAbbreviationSalesRank", lookup);
    for (QWidget* w : {static_cast<QWidget*>(chkShowPrimeOfferOnly), static_cast<QWidget*>(chkShowRestriction),
                       static_cast<QWidget*>(chkShowFulfillbyAmazon), static_cast<QWidget*>(chkAbbreviationSalesRank)})
        lookupLayout->addWidget(w);
    auto* rank = new QHBoxLayout;
    chkDetailRejectNoRanking =
        checkBox(tr("Detailed listing: reject items without a sales rank or above"), "chkDetailRejectNoRanking", lookup);
    lblDetailRanking = lineEdit("lblDetailRanking", lookup);
    lblDetailRanking->setMaximumWidth(110);
    rank->addWidget(chkDetailRejectNoRanking);
    rank->addWidget(lblDetailRanking);
    rank->addStretch(1);
    lookupLayout->addLayout(rank);
    lookupLayout->addStretch(1);

    // ---- several matches
    auto* multi = new QGroupBox(tr("When a lookup finds several products"), content);
    auto* multiLayout = new QVBoxLayout(multi);
    optFirst = named(new QRadioButton(tr("Take the first"), multi), "optFirst");
    optFirst->setProperty("identifier", QStringLiteral("1"));
    optBestSeller = named(new QRadioButton(tr("Take the best seller (lowest sales rank)"), multi), "optBestSeller");
    optBestSeller->setProperty("identifier", QStringLiteral("2"));
    optChoice = named(new QRadioButton(tr("Let me choose"), multi), "optChoice");
    optChoice->setProperty("identifier", QStringLiteral("3"));
    for (QRadioButton* option : {optFirst, optBestSeller, optChoice}) {
        multiLayout->addWidget(option);
        QObject::connect(option, &QRadioButton::clicked, this, [this, option] { multiOptClick(option); });
    }
    multiLayout->addStretch(1);

    // ---- listing
    auto* listing = new QGroupBox(tr("Listing"), content);
    auto* listingForm = new QFormLayout(listing);
    cboShippingTemplate = comboBox("cboShippingTemplate", listing);
    listingForm->addRow(tr("Merchant shipping template:"), cboShippingTemplate);
    txtHandlingDay = lineEdit("txtHandlingDay", listing);
    txtHandlingDay->setMaximumWidth(80);
    listingForm->addRow(tr("Handling days:"), txtHandlingDay);
    optUserScanLabelMode = checkBox(tr("FBA mode: scan labels"), "optUserScanLabelMode", listing);
    optAutoPrintFNSKU = checkBox(tr("Print FNSKU labels automatically"), "optAutoPrintFNSKU", listing);
    listingForm->addRow(optUserScanLabelMode);
    listingForm->addRow(optAutoPrintFNSKU);
    chkAllowEditConditionNote =
        checkBox(tr("Allow editing the condition note on the main screen"), "chkAllowEditConditionNote", listing);
    chkShowBatchAnalyticDetailedMode =
        checkBox(tr("Show batch analytics in detailed mode"), "chkShowBatchAnalyticDetailedMode", listing);
    chkShowConertLabelOption = checkBox(tr("Show the convert-label option"), "chkShowConertLabelOption", listing);
    chkPrintProductID = checkBox(tr("Print product-id labels"), "chkPrintProductID", listing);
    chkAdjustQty = checkBox(tr("Adjust the quantity of a row that is scanned again"), "chkAdjustQty", listing);
    for (QCheckBox* box : {chkAllowEditConditionNote, chkShowBatchAnalyticDetailedMode, chkShowConertLabelOption,
                           chkPrintProductID, chkAdjustQty})
        listingForm->addRow(box);
    cboTax = comboBox("cboTax", listing);
    listingForm->addRow(tr("Tax code:"), cboTax);
    cboCountrOfOrigin = comboBox("cboCountrOfOrigin", listing);
    listingForm->addRow(tr("Country of origin:"), cboCountrOfOrigin);

    // ---- replenishment
    auto* replenishment = new QGroupBox(tr("Replenishment"), content);
    auto* repLayout = new QVBoxLayout(replenishment);
    chkReplist = checkBox(tr("Look for my existing listings (replenishment)"), "chkReplist", replenishment);
    auto* autoRow = new QHBoxLayout;
    chkReplist_auto = checkBox(tr("Automatically, for listings fulfilled by"), "chkReplist_auto", replenishment);
    cboReplist_Fulfilledby = comboBox("cboReplist_Fulfilledby", replenishment, false);
    cboReplist_Fulfilledby->addItems({QStringLiteral("All"), QStringLiteral("Amazon"), QStringLiteral("Merchant")});
    cboReplist_Fulfilledby->setCurrentIndex(-1);
    cboReplist_Fulfilledby->setEditable(true);
    autoRow->addWidget(chkReplist_auto);
    autoRow->addWidget(cboReplist_Fulfilledby);
    autoRow->addStretch(1);
    chkReplist_showAll = checkBox(tr("Show all my listings"), "chkReplist_showAll", replenishment);
    chkReplist_NotSendPrice = checkBox(tr("Do not send the price"), "chkReplist_NotSendPrice", replenishment);
    chkReplist_SearchFNSKU = checkBox(tr("Search by FNSKU"), "chkReplist_SearchFNSKU", replenishment);
    chkReplist_PrintFNSKU = checkBox(tr("Print the FNSKU label"), "chkReplist_PrintFNSKU", replenishment);
    repLayout->addWidget(chkReplist);
    repLayout->addLayout(autoRow);
    for (QCheckBox* box : {chkReplist_showAll, chkReplist_NotSendPrice, chkReplist_SearchFNSKU, chkReplist_PrintFNSKU})
        repLayout->addWidget(box);
    repLayout->addStretch(1);

    layout->addWidget(lookup, 0, 0);
    layout->addWidget(multi, 0, 1);
    layout->addWidget(listing, 1, 0);
    layout->addWidget(replenishment, 1, 1);
    layout->setRowStretch(2, 1);

    QObject::connect(chkShowKeepaGraph, &QCheckBox::clicked, this, [this] { chkShowKeepa_CheckedChanged(); });
    QObject::connect(optUserScanLabelMode, &QCheckBox::clicked, this, [this] { chkScanLabelMode_Click(); });
    QObject::connect(chkReplist, &QCheckBox::clicked, this, [this] { chkReplishmentChanged(); });
    QObject::connect(chkReplist_auto, &QCheckBox::clicked, this, [this] { chkReplistAutoChanged(); });
    bindText(cboTax, &ScanListSettings::taxCode, &ScanListSettings::setTaxCode);
    bindText(cboCountrOfOrigin, &ScanListSettings::countryOfOrigin, &ScanListSettings::setCountryOfOrigin);

    auto* page = scrolled(content);
    page->setObjectName(QStringLiteral("general"));
    return page;
}

QWidget* OVConditionsNotesController::buildPricingPage() {
    auto* content = new QWidget;
    auto* layout = new QGridLayout(content);

    auto* fees = new QGroupBox(tr("Fee calculator"), content);
    auto* feesLayout = new QGridLayout(fees);
    optFBACalculator = named(new QRadioButton(tr("FBA"), fees), "optFBACalculator");
    optMerchantCalculator = named(new QRadioButton(tr("Merchant fulfilled"), fees), "optMerchantCalculator");
    txtFirstPound = lineEdit("txtFirstPound", fees);
    txtAdditionalPound = lineEdit("txtAdditionalPound", fees);
    lblFirstPound = named(new QLabel(tr("for first pound"), fees), "lblFirstPound");
    lblAdditionalPound = named(new QLabel(tr("for each additional pound"), fees), "lblAdditionalPound");
    feesLayout->addWidget(optFBACalculator, 0, 0);
    feesLayout->addWidget(optMerchantCalculator, 0, 1);
    feesLayout->addWidget(new QLabel(tr("Shipping rate:"), fees), 1, 0);
    feesLayout->addWidget(txtFirstPound, 1, 1);
    feesLayout->addWidget(lblFirstPound, 1, 2);
    feesLayout->addWidget(txtAdditionalPound, 2, 1);
    feesLayout->addWidget(lblAdditionalPound, 2, 2);
    feesLayout->setColumnStretch(3, 1);

    auto* markup = new QGroupBox(tr("Markup"), content);
    auto* markupLayout = new QHBoxLayout(markup);
    chkUsePercentage = checkBox(tr("Use a markup percent of"), "chkUsePercentage", markup);
    txtMarkupPercentage = lineEdit("txtMarkupPercentage", markup);
    txtMarkupPercentage->setMaximumWidth(90);
    markupLayout->addWidget(chkUsePercentage);
    markupLayout->addWidget(txtMarkupPercentage);
    markupLayout->addStretch(1);

    auto* extended = new QGroupBox(tr("Extended price columns"), content);
    auto* extendedLayout = new QVBoxLayout(extended);
    chkShowExtended = checkBox(tr("Show extended columns on the main screen"), "chkShowExtended", extended);
    extendedLayout->addWidget(chkShowExtended);
    auto* columns = new QHBoxLayout;
    cboExtended1 = comboBox("cboExtended1", extended);
    cboExtended2 = comboBox("cboExtended2", extended);
    cboExtended3 = comboBox("cboExtended3", extended);
    for (QComboBox* box : {cboExtended1, cboExtended2, cboExtended3}) {
        box->setMaxVisibleItems(9);
        columns->addWidget(box);
    }
    extendedLayout->addLayout(columns);

    auto* backup = new QGroupBox(tr("Backup price"), content);
    auto* backupLayout = new QGridLayout(backup);
    cboBackupPrice = named(new PriceCombox(backup), "cboBackupPrice");
    lblBackupPrice = named(new QLabel(tr("Default Price"), backup), "lblBackupPrice");
    boxBackupPrice = named(new QGroupBox(backup), "boxBackupPrice");
    boxBackupPrice->setFlat(true);
    auto* boxLayout = new QHBoxLayout(boxBackupPrice);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    imgBoxBackupPrice = hintImage("imgBoxBackupPrice", "backupprice", backup);
    backupLayout->addWidget(new QLabel(tr("When no price is found, price by:"), backup), 0, 0);
    backupLayout->addWidget(cboBackupPrice, 0, 1);
    backupLayout->addWidget(imgBoxBackupPrice, 0, 2);
    backupLayout->addWidget(lblBackupPrice, 1, 0);
    backupLayout->addWidget(boxBackupPrice, 1, 1);
    backupLayout->setColumnStretch(1, 1);

    boxMinMax = named(new QGroupBox(tr("Minimum and maximum price"), content), "boxMinMax");
    auto* minMaxLayout = new QVBoxLayout(boxMinMax);
    minMaxLayout->setContentsMargins(4, 4, 4, 4);

    layout->addWidget(fees, 0, 0);
    layout->addWidget(markup, 1, 0);
    layout->addWidget(extended, 2, 0);
    layout->addWidget(backup, 3, 0);
    layout->addWidget(boxMinMax, 0, 1, 5, 1);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);

    QObject::connect(optFBACalculator, &QRadioButton::clicked, this, [this] { FBAClick(); });
    QObject::connect(optMerchantCalculator, &QRadioButton::clicked, this, [this] { MerchantClick(); });
    QObject::connect(chkUsePercentage, &QCheckBox::clicked, this, [this] { chkUseMarkupPercentage(); });
    QObject::connect(chkShowExtended, &QCheckBox::clicked, this, [this] { chkShowExtended_CheckedChanged(); });
    QObject::connect(cboBackupPrice, &QComboBox::currentIndexChanged, this, [this] { cboPriceBackupChanged(); });
    imgBoxBackupPrice->installEventFilter(this);

    auto* page = scrolled(content);
    page->setObjectName(QStringLiteral("pricing"));
    return page;
}

QWidget* OVConditionsNotesController::buildConditionsPage() {
    auto* page = named(new QWidget, "conditions");
    auto* layout = new QHBoxLayout(page);

    auto makeTable = [page](const char* name) {
        auto* table = named(new QTableView(page), name);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        return table;
    };

    auto* conditions = new QGroupBox(tr("Conditions"), page);
    auto* condLayout = new QVBoxLayout(conditions);
    conditionTable = makeTable("conditionTable");
    condLayout->addWidget(conditionTable, 1);
    auto* condButtons = new QHBoxLayout;
    cmdConditionUp = named(new QPushButton(tr("Up"), conditions), "cmdConditionUp");
    cmdConditionDown = named(new QPushButton(tr("Down"), conditions), "cmdConditionDown");
    cmdDeleteNote = named(new QPushButton(tr("Delete"), conditions), "cmdDeleteNote");
    condButtons->addWidget(cmdConditionUp);
    condButtons->addWidget(cmdConditionDown);
    condButtons->addStretch(1);
    condButtons->addWidget(cmdDeleteNote);
    condLayout->addLayout(condButtons);

    auto* notes = new QGroupBox(tr("Condition notes"), page);
    auto* notesLayout = new QVBoxLayout(notes);
    conditionNotesTable = makeTable("conditionNotesTable");
    notesLayout->addWidget(conditionNotesTable, 1);
    auto* noteButtons = new QHBoxLayout;
    cmdNoteUp = named(new QPushButton(tr("Up"), notes), "cmdNoteUp");
    cmdNoteUp->setProperty("tag", kNoteUpTag);
    cmdNoteDown = named(new QPushButton(tr("Down"), notes), "cmdNoteDown");
    cmdNoteDown->setProperty("tag", kNoteDownTag);
    noteButtons->addWidget(cmdNoteUp);
    noteButtons->addWidget(cmdNoteDown);
    noteButtons->addStretch(1);
    notesLayout->addLayout(noteButtons);

    layout->addWidget(conditions, 1);
    layout->addWidget(notes, 2);

    QObject::connect(cmdConditionUp, &QPushButton::clicked, this, [this] { upButtonClicked(cmdConditionUp); });
    QObject::connect(cmdConditionDown, &QPushButton::clicked, this, [this] { downButtonClicked(cmdConditionDown); });
    QObject::connect(cmdNoteUp, &QPushButton::clicked, this, [this] { upButtonClicked(cmdNoteUp); });
    QObject::connect(cmdNoteDown, &QPushButton::clicked, this, [this] { downButtonClicked(cmdNoteDown); });
    QObject::connect(cmdDeleteNote, &QPushButton::clicked, this, [this] { didClickDeleteNoteButton(); });
    return page;
}

QWidget* OVConditionsNotesController::buildSKUPage() {
    auto* page = named(new QWidget, "sku");
    auto* layout = new QVBoxLayout(page);
    OVConditionsController* owner = conditionController;

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Separator between the parts:"), page));
    owner->cboSeparator = comboBox("cboSeparator", page, false);
    owner->cboSeparator->addItems({QStringLiteral("-"), QStringLiteral("None")});
    top->addWidget(owner->cboSeparator);
    top->addStretch(1);
    layout->addLayout(top);

    owner->tbPattern = new PatternTable(page);
    layout->addWidget(owner->tbPattern, 1);

    auto* form = new QFormLayout;
    owner->txtSKUPattern = lineEdit("txtSKUPattern", page);
    owner->txtSKUPattern->setReadOnly(true);
    form->addRow(tr("SKU pattern:"), owner->txtSKUPattern);
    owner->lblSKUPreview = lineEdit("lblSKUPreview", page);
    owner->lblSKUPreview->setReadOnly(true);
    form->addRow(tr("Sample SKU:"), owner->lblSKUPreview);
    // The next number of [SEQUENCE]: the main screen reads and stores what
    // the seller typed when the edit ends.
    auto* sequence = lineEdit("txtSKUSequence", page);
    sequence->setProperty("identifier", QStringLiteral("SKUSequence"));
    sequence->setMaximumWidth(160);
    form->addRow(tr("Next sequence number:"), sequence);
    m_boundLoaders << [sequence] { sequence->setText(AppSettings().skuNumberText()); };
    QObject::connect(sequence, &QLineEdit::editingFinished, sequence,
                     [sequence] { CommandHandlers::trigger(QStringLiteral("textDidEndEditing"), sequence); });
    layout->addLayout(form);
    owner->lblSKuWarning = named(
        new QLabel(tr("This sample SKU is longer than 40 characters; the marketplace does not accept such SKUs."),
                   page),
        "lblSKuWarning");
    owner->lblSKuWarning->setStyleSheet(QStringLiteral("color: #d70015;"));
    owner->lblSKuWarning->setWordWrap(true);
    owner->lblSKuWarning->hide();
    layout->addWidget(owner->lblSKuWarning);

    QObject::connect(owner->cboSeparator, &QComboBox::currentIndexChanged, owner,
                     [owner] { owner->comboBoxSelectionDidChange(); });
    return page;
}

QWidget* OVConditionsNotesController::buildPrintersPage() {
    auto* page = named(new QWidget, "printers");
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Printer"), page), 0, 1);
    grid->addWidget(new QLabel(tr("Label"), page), 0, 2);
    struct Row {
        const char* title;
        QComboBox** printer;
        const char* printerName;
        QComboBox** label;
        const char* labelName;
        PrinterSettingsForm::Kind kind;
        const char* test;  // nullptr: no test print
        void (OVConditionsNotesController::*action)();
    };
    const Row rows[] = {
        {"FNSKU label", &cboFNSKUPrinter, "cboFNSKUPrinter", &cboFNSKULabel, "cboFNSKULabel",
         PrinterSettingsForm::Kind::FNSKU, "cmdTestFNSKU", &OVConditionsNotesController::TestPrintFNSKU},
        {"2D box-content label", &cbo2DPrinter, "cbo2DPrinter", &cbo2DLabel, "cbo2DLabel",
         PrinterSettingsForm::Kind::BoxContent, nullptr, nullptr},
        {"MF ticket", &cboTicketPrinter, "cboTicketPrinter", &cboTicketLabel, "cboTicketLabel",
         PrinterSettingsForm::Kind::Ticket, "cmdTestTicket", &OVConditionsNotesController::testPrintTicket},
        {"Box ID label", &cboBoxIDPrinter, "cboBoxIDPrinter", &cboBoxIDLabel, "cboBoxIDLabel",
         PrinterSettingsForm::Kind::BoxId, "cmdTestBoxId", &OVConditionsNotesController::testPrintBoxId},
        {"Product ID label", &cboProductIDPrinter, "cboProductIDPrinter", &cboProductIDLabel, "cboProductIDLabel",
         PrinterSettingsForm::Kind::ProductId, "cmdTestProductId", &OVConditionsNotesController::cmdTestProductIdClicked},
    };
    int r = 1;
    for (const Row& row : rows) {
        grid->addWidget(new QLabel(tr(row.title), page), r, 0);
        *row.printer = comboBox(row.printerName, page, false);
        *row.label = comboBox(row.labelName, page, true);
        grid->addWidget(*row.printer, r, 1);
        grid->addWidget(*row.label, r, 2);
        m_printerForm.setCombos(row.kind, *row.printer, *row.label);
        if (row.test) {
            auto* test = named(new QPushButton(tr("Test Print"), page), row.test);
            grid->addWidget(test, r, 3);
            QObject::connect(test, &QPushButton::clicked, this, [this, action = row.action] { (this->*action)(); });
        }
        ++r;
    }
    imgBoxHint = hintImage("imgBoxHint", "boxid", page);
    grid->addWidget(imgBoxHint, 4, 4);
    imgBoxHint->installEventFilter(this);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    // Ticket labels belong to the ticket subsystem.
    auto* ticketTest = page->findChild<QPushButton*>(QStringLiteral("cmdTestTicket"));
    followCommand(ticketTest, PrintingCommands::kTicketLabels);
    return page;
}

QWidget* OVConditionsNotesController::buildTicketPage() {
    auto* page = named(new QWidget, kTabTicket);
    auto* layout = new QVBoxLayout(page);
    tabTicket = named(new QTabWidget(page), "tabTicket");

    // The simple controls follow the ticket numbers, the advanced page the
    // ticket settings page of the ticket subsystem.
    auto* simple = named(new QWidget, kTabTicketSimple);
    auto* form = new QFormLayout(simple);
    chkMFPrintTicket = checkBox(tr("Print tickets"), "chkMFPrintTicket", simple);
    txtMFPrefix = lineEdit("txtMFPrefix", simple);
    txtMFSequenceLenght = lineEdit("txtMFSequenceLenght", simple);
    txtMFStartAt = lineEdit("txtMFStartAt", simple);
    chkMFAutoPrint = checkBox(tr("Print tickets automatically"), "chkMFAutoPrint", simple);
    chkMFPrintPreview = checkBox(tr("Preview ticket prints"), "chkMFPrintPreview", simple);
    cmdMFSearch = named(new QPushButton(tr("Search..."), simple), "cmdMFSearch");
    form->addRow(chkMFPrintTicket);
    form->addRow(tr("Prefix:"), txtMFPrefix);
    form->addRow(tr("Sequence length:"), txtMFSequenceLenght);
    // The field holds the counter of the last number issued, not the next.
    txtMFStartAt->setToolTip(tr("The next ticket is numbered one higher. A number already given to an item is never "
                                "given again: lowering this counter passes over the numbers in use."));
    form->addRow(tr("Last number issued:"), txtMFStartAt);
    form->addRow(chkMFAutoPrint);
    form->addRow(chkMFPrintPreview);
    form->addRow(cmdMFSearch);
    tabTicket->addTab(simple, tr("Simple"));

    // The advanced page is the ticket subsystem's (placeMFSetting).
    auto* advanced = named(new QWidget, kTabTicketAdvanced);
    auto* advancedLayout = new QVBoxLayout(advanced);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    tabTicket->addTab(advanced, tr("Advanced"));
    layout->addWidget(tabTicket, 1);

    bindCheck(chkMFPrintTicket, &MFTicketSettings::isPrintTicketLabel, &MFTicketSettings::setIsPrintTicketLabel);
    bindText(txtMFPrefix, &MFTicketSettings::prefix, &MFTicketSettings::setPrefix);
    bindText(txtMFSequenceLenght, &MFTicketSettings::sequenceLength, &MFTicketSettings::setSequenceLength);
    bindText(txtMFStartAt, &MFTicketSettings::startAtText, &MFTicketSettings::setStartAtText);
    bindCheck(chkMFAutoPrint, &MFTicketSettings::isAutoPrint, &MFTicketSettings::setIsAutoPrint);
    bindCheck(chkMFPrintPreview, &MFTicketSettings::isPrintPreview, &MFTicketSettings::setIsPrintPreview);
    QObject::connect(chkMFPrintTicket, &QCheckBox::clicked, simple, [this](bool checked) { chkMFPrintTicketClicked(checked); });
    QObject::connect(cmdMFSearch, &QPushButton::clicked, simple, [this] { cmdMFSearchClicked(); });
    followCommand(simple, MFTicketCommands::kTicketNumbers);
    followCommand(advanced, PreferencesCommands::kTickets);
    return page;
}

QWidget* OVConditionsNotesController::buildBackupPage() {
    auto* page = named(new QWidget, "backup");
    auto* layout = new QVBoxLayout(page);

    auto* backup = new QGroupBox(tr("Back up"), page);
    auto* backupLayout = new QGridLayout(backup);
    cboBackupDestination = comboBox("cboBackupDestination", backup, false);
    cboBackupDestination->addItems({tr("Archive on this computer"), tr("Google Drive")});
    txtBackupFileName = lineEdit("txtBackupFileName", backup);
    cmdSelectBackupFile = named(new QPushButton(tr("Choose..."), backup), "cmdSelectBackupFile");
    // Hidden for Google Drive without moving the pane's other controls.
    QSizePolicy keepPlace = cmdSelectBackupFile->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    cmdSelectBackupFile->setSizePolicy(keepPlace);
    auto* doBackup = named(new QPushButton(tr("Back Up Now"), backup), "cmdBackup");
    backupLayout->addWidget(new QLabel(tr("Destination:"), backup), 0, 0);
    backupLayout->addWidget(cboBackupDestination, 0, 1);
    backupLayout->addWidget(new QLabel(tr("Archive:"), backup), 1, 0);
    backupLayout->addWidget(txtBackupFileName, 1, 1);
    backupLayout->addWidget(cmdSelectBackupFile, 1, 2);
    backupLayout->addWidget(doBackup, 2, 1, Qt::AlignRight);
    backupLayout->setColumnStretch(1, 1);

    auto* restore = new QGroupBox(tr("Restore"), page);
    auto* restoreLayout = new QGridLayout(restore);
    lblRestoreFileName = lineEdit("lblRestoreFileName", restore);
    lblRestoreFileName->setReadOnly(true);
    auto* selectRestore = named(new QPushButton(tr("Choose..."), restore), "cmdSelectRestoreFile");
    auto* doRestore = named(new QPushButton(tr("Restore Now"), restore), "cmdRestore");
    restoreLayout->addWidget(new QLabel(tr("Archive:"), restore), 0, 0);
    restoreLayout->addWidget(lblRestoreFileName, 0, 1);
    restoreLayout->addWidget(selectRestore, 0, 2);
    restoreLayout->addWidget(doRestore, 1, 1, Qt::AlignRight);
    restoreLayout->setColumnStretch(1, 1);

    layout->addWidget(backup);
    layout->addWidget(restore);
    layout->addStretch(1);

    backupPane = new BackupPane(cboBackupDestination, txtBackupFileName, cmdSelectBackupFile, lblRestoreFileName, this);
    backupPane->cboBackupDestinationChanged();
    backupPane->storeWindowEdits = [this] { return storeEditsBeforeBackup(); };
    QObject::connect(cboBackupDestination, &QComboBox::currentIndexChanged, this, [this] { cboBackupDestinationChanged(); });
    QObject::connect(cmdSelectBackupFile, &QPushButton::clicked, this, [this] { SelectBackupFile(); });
    QObject::connect(doBackup, &QPushButton::clicked, this, [this] { doBackUpClick(); });
    QObject::connect(selectRestore, &QPushButton::clicked, this, [this] { cmdSelectRestoreFile(); });
    QObject::connect(doRestore, &QPushButton::clicked, this, [this] { cmdRestoreFileClick(); });
    // The pane works once the backup subsystem has registered its service.
    followCommand(page, PreferencesCommands::kBackup);
    return page;
}

void OVConditionsNotesController::cboBackupDestinationChanged() { backupPane->cboBackupDestinationChanged(); }
void OVConditionsNotesController::SelectBackupFile() { backupPane->SelectBackupFile(); }
void OVConditionsNotesController::doBackUpClick() { backupPane->doBackUpClick(); }
void OVConditionsNotesController::doBackupLocal() { backupPane->doBackupLocal(); }
void OVConditionsNotesController::backupGoogleDrive() { backupPane->backupGoogleDrive(); }
void OVConditionsNotesController::cmdSelectRestoreFile() { backupPane->cmdSelectRestoreFile(); }
void OVConditionsNotesController::cmdRestoreFileClick() { backupPane->cmdRestoreFileClick(); }
