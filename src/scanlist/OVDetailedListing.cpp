// The detailed listing window: its controls, its opening and filling, and the
// lookups that run at each opening.
#include "scanlist/OVDetailedListing.h"

#include "app/Utilities.h"
#include "catalog/CatalogSettings.h"
#include "catalog/OVProductDetails.h"
#include "catalog/ProcessOffers.h"
#include "platform/Browser.h"
#include "platform/Commands.h"
#include "platform/Dispatch.h"
#include "platform/Modal.h"
#include "scanlist/DetailedListingHost.h"
#include "scanlist/DetailedListingLookups.h"
#include "scanlist/DetailedListingNoteBuilder.h"
#include "scanlist/RemoteImage.h"
#include "scanlist/ScanListSettings.h"
#include "spapi/ConsentView.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Names the widget and hands the same pointer back with its own type, so that making, naming and
// storing a control fit in one expression. The name is read as Latin-1, so keep it to plain ASCII.
template <class W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton* plainButton(const QString& title, const char* name, QWidget* parent) {
    auto* button = named(new QPushButton(title, parent), name);
    // Enter in a field never presses a button of its own accord: Enter in the
    // price field lists the item, and nothing else.
    button->setAutoDefault(false);
    // Both flags have to go: a push button inside a QDialog is auto-default from the start, and
    // the dialog would press such a button when Enter reaches it.
    button->setDefault(false);
    return button;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QFrame* panel(const char* name, QWidget* parent) {
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

}  // namespace

// Builds the controls but fills nothing: the web view and the product's data wait for openFor.
// `lookups` may be null; the window then opens without offers and with a default FBAFee.
OVDetailedListing::OVDetailedListing(DetailedListingHost* mainScreen, std::shared_ptr<DetailedListingLookups> lookups,
                                     QWidget* parent)
    : QDialog(parent), m_mainScreen(mainScreen), m_lookups(std::move(lookups)) {
    setObjectName(QStringLiteral("OVDetailedListing"));
    setWindowTitle(QStringLiteral("Detailed Listing"));
    setModal(true);
    buildWindow();
    // Keeps the Grade button in step when its command changes while the window exists; setup does
    // the same at each opening. With `this` as the context object, the connection ends with the
    // window.
    connect(&Commands::instance(), &Commands::changed, this, [this](const QString& command, bool) {
        if (command == DetailedListingNoteBuilder::kGradeCommand) {
            Commands::controlStatus(cmdGrade, DetailedListingNoteBuilder::kGradeCommand, false);
        }
    });
}

OVDetailedListing::~OVDetailedListing() = default;

void OVDetailedListing::registerCommands() {
    // The note builder is asked once, at the time of this call, and its answer is stored as a
    // plain yes or no. If the builder becomes available later, the command has to be registered
    // again for the Grade button to follow.
    Commands::setAvailable(kDetailedListingCommand, true);
    Commands::setAvailable(DetailedListingNoteBuilder::kGradeCommand, DetailedListingNoteBuilder::available());
}

// ---------------------------------------------------------------- controls

void OVDetailedListing::buildWindow() {
    // The left column keeps its natural width, while the web area has stretch 1 and takes whatever
    // width is left over. The graph strip runs below both columns.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(buildIdentity());

    lstProgress = panel("lstProgress", this);
    auto* progressRow = new QHBoxLayout(lstProgress);
    lblProgress = named(new QLabel(lstProgress), "lblProgress");
    progressBar = named(new QProgressBar(lstProgress), "progressBar");
    // A range of 0 to 1 is the bar at rest. Perform switches it to 0 to 0 while the lookups run
    // and puts this range back at the end.
    progressBar->setRange(0, 1);
    progressBar->setTextVisible(false);
    progressRow->addWidget(lblProgress, 1);
    progressRow->addWidget(progressBar, 1);
    left->addWidget(lstProgress);

    left->addWidget(buildOffers());
    left->addStretch(1);
    left->addWidget(buildCalculatorPanel());
    columns->addLayout(left, 0);
    columns->addWidget(buildWebArea(), 1);
    outer->addLayout(columns, 1);
    outer->addWidget(buildGraphStrip());

    // The two fee breakdowns are children of the dialog but belong to no layout, so they lie over
    // the other controls instead of taking room among them. They must be hidden here, because
    // child widgets otherwise appear together with their window.
    lstFBACalculator = buildFBACalculator();
    lstMFCalculator = buildMFCalculator();
    lstFBACalculator->hide();
    lstMFCalculator->hide();
    lstProgress->hide();
    resize(1280, 860);
}

QFrame* OVDetailedListing::buildIdentity() {
    QFrame* frame = panel("lstIdentity", this);
    auto* row = new QHBoxLayout(frame);
    picProduct = named(new QLabel(frame), "picProduct");
    picProduct->setFixedSize(120, 120);
    picProduct->setAlignment(Qt::AlignCenter);
    picProduct->setProperty("fitImage", true);
    row->addWidget(picProduct);

    auto* text = new QVBoxLayout;
    lblTitle = named(new QLabel(frame), "lblTitle");
    lblTitle->setWordWrap(true);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblTitle->setFont(bold);
    lblTitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->addWidget(lblTitle);

    auto* facts = new QGridLayout;
    lblASIN = named(new QLabel(frame), "lblASIN");
    lblUPC = named(new QLabel(frame), "lblUPC");
    lblSaleRank = named(new QLabel(frame), "lblSaleRank");
    lblCategory = named(new QLabel(frame), "lblCategory");
    const std::pair<const char*, QLabel*> lines[] = {
        {"ASIN:", lblASIN}, {"UPC/ISBN:", lblUPC}, {"Sales Rank:", lblSaleRank}, {"Category:", lblCategory}};
    // Places the four facts two to a row, each as a caption and a value. Index 1 (UPC/ISBN) gives
    // row 0 with columns 2 and 3; index 2 (Sales Rank) gives row 1 with columns 0 and 1. The
    // values therefore stand in columns 1 and 3, the ones that are stretched below.
    int i = 0;
    for (const auto& [name, label] : lines) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addWidget(caption(QString::fromLatin1(name), frame), i / 2, (i % 2) * 2);
        facts->addWidget(label, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    facts->setColumnStretch(1, 1);
    facts->setColumnStretch(3, 1);
    text->addLayout(facts);

    auto* links = new QHBoxLayout;
    QPushButton* keepa = plainButton(QStringLiteral("Keepa"), "keepIcon", frame);
    QPushButton* amazon = plainButton(QStringLiteral("All Offers"), "amazonIcon", frame);
    QPushButton* seller = plainButton(QStringLiteral("Seller Central"), "restrictedAmazonIcon", frame);
    QPushButton* books = plainButton(QStringLiteral("BookScouter"), "BookCounter", frame);
    connect(keepa, &QPushButton::clicked, this, [this] { keepIconClicked(); });
    connect(amazon, &QPushButton::clicked, this, [this] { amazonIconClicked(); });
    connect(seller, &QPushButton::clicked, this, [this] { restrictedAmazonIconClicked(); });
    connect(books, &QPushButton::clicked, this, [this] { BookCounterClicked(); });
    for (QPushButton* b : {keepa, amazon, seller, books}) links->addWidget(b);
    links->addStretch(1);
    text->addLayout(links);
    row->addLayout(text, 1);
    return frame;
}

QFrame* OVDetailedListing::buildOffers() {
    QFrame* frame = panel("lstOffers", this);
    auto* row = new QHBoxLayout(frame);
    // Makes one offer column and stores its widgets in the members passed by reference. `buyBox`
    // is a pointer rather than a reference so that it can be null: the FBA column has no Buy Box
    // line, and its `bbName` is then never read.
    auto column = [&](const char* counterName, QLabel*& counter, const char* bbName, QLabel** buyBox,
                      const char* listName, QScrollArea*& list, const QColor& color) {
        auto* col = new QVBoxLayout;
        counter = named(new QLabel(frame), counterName);
        QFont bold = counter->font();
        bold.setBold(true);
        counter->setFont(bold);
        counter->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        auto* head = new QHBoxLayout;
        head->addWidget(counter);
        head->addStretch(1);
        if (buyBox) {
            head->addWidget(new QLabel(QStringLiteral("Buy Box:"), frame));
            *buyBox = named(new QLabel(frame), bbName);
            head->addWidget(*buyBox);
        }
        col->addLayout(head);
        list = named(new QScrollArea(frame), listName);
        list->setFixedSize(212, 236);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The list does not resize its content, so the widget put into it must bring its own size.
        // It has to fit the fixed width, since the horizontal scroll bar is switched off.
        list->setWidgetResizable(false);
        col->addWidget(list);
        row->addLayout(col);
    };
    column("lblFbACounter", lblFbACounter, nullptr, nullptr, "lstFBA", lstFBA, fbaColor());
    column("lblUsedCounter", lblUsedCounter, "lblUsedBB", &lblUsedBB, "lstUsed", lstUsed, usedColor());
    column("lblNewCounter", lblNewCounter, "lblNewBB", &lblNewBB, "lstNew", lstNew, newColor());
    return frame;
}

QFrame* OVDetailedListing::buildCalculatorPanel() {
    lstCalculator = panel("lstCalculator", this);
    auto* grid = new QGridLayout(lstCalculator);
    lblCalculatorType = named(new QLabel(lstCalculator), "lblCalculatorType");
    QFont bold = lblCalculatorType->font();
    bold.setBold(true);
    lblCalculatorType->setFont(bold);
    grid->addWidget(lblCalculatorType, 0, 0, 1, 4);

    // Makes a calculator field and connects it to the shared edit handler. A tag of 0 means that
    // no "tag" property is set at all.
    auto field = [&](const char* name, int tag) {
        auto* edit = named(new QLineEdit(lstCalculator), name);
        if (tag) edit->setProperty("tag", tag);
        // textEdited fires for the seller's typing but not for setText. That lets setup and
        // showData fill the fields without starting a recalculation; with textChanged, each fill
        // in code would come back through controlTextDidChange.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { controlTextDidChange(edit); });
        return edit;
    };
    txtPrice = field("txtPrice", 600);
    // The buy price and the mark-up share tag 100, so the tag alone does not tell them apart; the
    // handler also receives the field itself.
    txtBuyPrice = field("txtBuyPrice", 100);
    txtMarkup = field("txtMarkup", 100);
    txtFBAPrice = field("txtFBAPrice", 0);
    txtProfit = field("txtProfit", 0);
    spMinPrice = field("spMinPrice", 0);
    spMaxPrice = field("spMaxPrice", 0);
    connect(txtPrice, &QLineEdit::returnPressed, this, [this] { txtPriceEnter(); });
    QFont big = txtPrice->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    txtPrice->setFont(big);

    lblMarkupPriceLabel = named(caption(QStringLiteral("Mark Up"), lstCalculator), "lblMarkupPriceLabel");
    // The caption is provisional: setup changes it to "MF Fee" when the merchant calculator is
    // chosen. The same button and the amount field beside it serve both modes.
    cmdFBAFee = plainButton(QStringLiteral("FBA Fee"), "cmdFBAFee", lstCalculator);
    connect(cmdFBAFee, &QPushButton::clicked, this, [this] { cmdFBAClick(); });

    grid->addWidget(caption(QStringLiteral("Price"), lstCalculator), 1, 0);
    grid->addWidget(txtPrice, 1, 1);
    grid->addWidget(caption(QStringLiteral("Buy Price"), lstCalculator), 1, 2);
    grid->addWidget(txtBuyPrice, 1, 3);
    grid->addWidget(lblMarkupPriceLabel, 2, 0);
    grid->addWidget(txtMarkup, 2, 1);
    grid->addWidget(cmdFBAFee, 2, 2);
    grid->addWidget(txtFBAPrice, 2, 3);
    grid->addWidget(caption(QStringLiteral("Min Price"), lstCalculator), 3, 0);
    grid->addWidget(spMinPrice, 3, 1);
    grid->addWidget(caption(QStringLiteral("Max Price"), lstCalculator), 3, 2);
    grid->addWidget(spMaxPrice, 3, 3);
    grid->addWidget(caption(QStringLiteral("Profit"), lstCalculator), 4, 2);
    grid->addWidget(txtProfit, 4, 3);

    auto* buttons = new QHBoxLayout;
    cmdList = plainButton(QStringLiteral("List"), "cmdList", lstCalculator);
    cmdGrade = plainButton(QStringLiteral("Grade"), "cmdGrade", lstCalculator);
    cmdClose = plainButton(QStringLiteral("Close"), "cmdClose", lstCalculator);
    connect(cmdList, &QPushButton::clicked, this, [this] { cmdListClick(); });
    connect(cmdGrade, &QPushButton::clicked, this, [this] { cmdGradeClick(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClick(); });
    buttons->addStretch(1);
    for (QPushButton* b : {cmdList, cmdGrade, cmdClose}) buttons->addWidget(b);
    grid->addLayout(buttons, 5, 0, 1, 4);
    return lstCalculator;
}

QFrame* OVDetailedListing::buildFBACalculator() {
    QFrame* frame = panel("lstFBACalculator", this);
    // The panel lies over other controls, so it has to paint its own background; without this they
    // could show through.
    frame->setAutoFillBackground(true);
    auto* grid = new QGridLayout(frame);
    lblFBAReferralFee = named(new QLabel(frame), "lblFBAReferralFee");
    lblFBAReferralFeeAmt = named(new QLabel(frame), "lblFBAReferralFeeAmt");
    lblFBAClosingFee = named(new QLabel(frame), "lblFBAClosingFee");
    lblFBAFee = named(new QLabel(frame), "lblFBAFee");
    lblShip2Amazon = named(new QLabel(frame), "lblShip2Amazon");
    lblShip2AmazonAmt = named(new QLabel(frame), "lblShip2AmazonAmt");
    lblCostPerPound = named(new QLabel(QStringLiteral("Ship Cost per pound:"), frame), "lblCostPerPound");
    // An input field in spite of its prefix: the seller can change the cost per pound here. Setup
    // fills it from the catalog settings, with "0" when nothing is stored.
    lblFBAShipCostPerPound = named(new QLineEdit(frame), "lblFBAShipCostPerPound");
    lblFBAShipCostPerPound->setProperty("tag", 700);
    connect(lblFBAShipCostPerPound, &QLineEdit::textEdited, this,
            [this] { controlTextDidChange(lblFBAShipCostPerPound); });
    lblFBATotalAmt = named(new QLabel(frame), "lblFBATotalAmt");
    // `r` is raised by the second widget of each row, so a label and its amount share a row. After
    // the six rows 0 to 5 it stands at 6, where the Close button goes. A new row must keep this
    // pattern or it will overlap its neighbour.
    int r = 0;
    grid->addWidget(lblFBAReferralFee, r, 0);
    grid->addWidget(lblFBAReferralFeeAmt, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Closing Fee"), frame), r, 0);
    grid->addWidget(lblFBAClosingFee, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("FBA Fee"), frame), r, 0);
    grid->addWidget(lblFBAFee, r++, 1);
    grid->addWidget(lblCostPerPound, r, 0);
    grid->addWidget(lblFBAShipCostPerPound, r++, 1);
    grid->addWidget(lblShip2Amazon, r, 0);
    grid->addWidget(lblShip2AmazonAmt, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Total"), frame), r, 0);
    grid->addWidget(lblFBATotalAmt, r++, 1);
    QPushButton* close = plainButton(QStringLiteral("Close"), "closeFBA", frame);
    connect(close, &QPushButton::clicked, this, [this] { closeFBAClick(); });
    grid->addWidget(close, r, 1, Qt::AlignRight);
    frame->setFixedWidth(320);
    return frame;
}

QFrame* OVDetailedListing::buildMFCalculator() {
    QFrame* frame = panel("lstMFCalculator", this);
    frame->setAutoFillBackground(true);
    auto* grid = new QGridLayout(frame);
    lbMFReferralFee = named(new QLabel(frame), "lbMFReferralFee");
    lblMFReferralFeeAmt = named(new QLabel(frame), "lblMFReferralFeeAmt");
    lblMFClosingFee = named(new QLabel(frame), "lblMFClosingFee");
    lblMFShiptoCustomer = named(new QLabel(frame), "lblMFShiptoCustomer");
    lblMFShip2CustomerAmt = named(new QLabel(frame), "lblMFShip2CustomerAmt");
    // Another input field among labels: the seller's other cost per order line, preset by setup
    // from the catalog settings or with "0".
    lblMFOtherAmt = named(new QLineEdit(frame), "lblMFOtherAmt");
    lblMFOtherAmt->setProperty("tag", 500);
    connect(lblMFOtherAmt, &QLineEdit::textEdited, this, [this] { controlTextDidChange(lblMFOtherAmt); });
    lblMFTotalAmt = named(new QLabel(frame), "lblMFTotalAmt");
    int r = 0;
    grid->addWidget(lbMFReferralFee, r, 0);
    grid->addWidget(lblMFReferralFeeAmt, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Closing Fee"), frame), r, 0);
    grid->addWidget(lblMFClosingFee, r++, 1);
    grid->addWidget(lblMFShiptoCustomer, r, 0);
    grid->addWidget(lblMFShip2CustomerAmt, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Other Cost"), frame), r, 0);
    grid->addWidget(lblMFOtherAmt, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Total"), frame), r, 0);
    grid->addWidget(lblMFTotalAmt, r++, 1);
    QPushButton* close = plainButton(QStringLiteral("Close"), "closeMF", frame);
    connect(close, &QPushButton::clicked, this, [this] { closeMFClick(); });
    grid->addWidget(close, r, 1, Qt::AlignRight);
    frame->setFixedWidth(320);
    return frame;
}

QFrame* OVDetailedListing::buildGraphStrip() {
    lstGraph = panel("lstGraph", this);
    auto* row = new QHBoxLayout(lstGraph);
    row->setContentsMargins(1, 1, 1, 1);
    auto* scroll = named(new QScrollArea(lstGraph), "graphScroll");
    // Made without a parent because the scroll area takes ownership of it in setWidget.
    picGraph = named(new QLabel, "picGraph");
    picGraph->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(picGraph);
    scroll->setWidgetResizable(true);
    row->addWidget(scroll, 1);
    auto* ranges = new QVBoxLayout;
    opt3 = named(new QRadioButton(QStringLiteral("90 days"), lstGraph), "opt3");
    opt6 = named(new QRadioButton(QStringLiteral("180 days"), lstGraph), "opt6");
    opt9 = named(new QRadioButton(QStringLiteral("365 days"), lstGraph), "opt9");
    // The tag of each range button is its number of days and must agree with its caption, since
    // the handler is given the button and not the number.
    const std::pair<QRadioButton*, int> tags[] = {{opt3, 90}, {opt6, 180}, {opt9, 365}};
    for (const auto& [button, tag] : tags) {
        button->setProperty("tag", tag);
        // A structured binding cannot be captured by a lambda in C++17, hence the plain copy of
        // the pointer. The clicked signal is not sent by setChecked, so preselecting a range in
        // code does not run the handler.
        QRadioButton* b = button;
        connect(b, &QRadioButton::clicked, this, [this, b] { optGraphOptionClick(b); });
        ranges->addWidget(b);
    }
    ranges->addStretch(1);
    row->addLayout(ranges);
    return lstGraph;
}

QFrame* OVDetailedListing::buildWebArea() {
    auto* area = named(new QFrame(this), "lstWeb");
    auto* col = new QVBoxLayout(area);
    col->setContentsMargins(0, 0, 0, 0);
    lblWebTitle = named(new QLabel(QStringLiteral("Offers on Amazon"), area), "lblWebTitle");
    col->addWidget(lblWebTitle);
    webViewContainer = panel("webViewContainer", area);
    // Stays empty until windowDidLoad adds the web view or the link label. That method casts this
    // layout to QVBoxLayout without a check, so the type must not change here alone.
    auto* inside = new QVBoxLayout(webViewContainer);
    inside->setContentsMargins(0, 0, 0, 0);
    col->addWidget(webViewContainer, 1);
    return area;
}

// ---------------------------------------------------------------- opening

int OVDetailedListing::openFor(DetailedListingHost* mainScreen, std::shared_ptr<OVProductDetails> product) {
    // The window object is reused from one product to the next, so the marks left by the previous
    // opening are reset first. Setup runs once per opening, either directly or through
    // windowDidLoad, and it includes the lookups; the modal loop begins after they have ended.
    m_mainScreen = mainScreen;
    // The product is shared with whoever else holds it, not copied: setup may replace its null
    // sale rank and product group, and Perform writes its price.
    m_data = std::move(product);
    m_handedBack = false;
    m_unloading = false;
    if (!m_loaded) {
        windowDidLoad();
    } else {
        setup();
    }
    return Modal::run(*this);
}

void OVDetailedListing::windowDidLoad() {
    // Runs at the first opening; this flag sends later ones straight to setup. The web view or
    // link label made here is kept and used again for the following products.
    m_loaded = true;
    // The embedded web view, filling its container; without a web engine the
    // page's address shows as a link that opens the browser.
    auto* inside = static_cast<QVBoxLayout*>(webViewContainer->layout());
    m_webView = ConsentViews::create(webViewContainer);
    if (m_webView) {
        inside->addWidget(m_webView->widget());
    } else {
        lblWebLink = named(new QLabel(webViewContainer), "lblWebLink");
        lblWebLink->setAlignment(Qt::AlignCenter);
        lblWebLink->setWordWrap(true);
        lblWebLink->setTextFormat(Qt::RichText);
        lblWebLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        // Qt sends linkActivated only while the label does not open links itself. The handler
        // reads m_webAddress at the moment of the click, so it opens the address of the current
        // product.
        lblWebLink->setOpenExternalLinks(false);
        connect(lblWebLink, &QLabel::linkActivated, this, [this] { Browser::open(m_webAddress); });
        inside->addWidget(lblWebLink);
    }
    // Takes over the place and size of the main window, replacing the default size from
    // buildWindow. Without a main screen or a host window that default stays.
    if (QWidget* host = m_mainScreen ? m_mainScreen->hostWindow() : nullptr) {
        setGeometry(host->geometry());
    }
    setup();
    // Has to come after setup, which writes the price field: setting the text would drop the
    // selection. With the price selected, the first key typed replaces it.
    txtPrice->selectAll();
    txtPrice->setFocus();
}

void OVDetailedListing::setup() {
    // A missing product becomes an empty one, so that everything below and the lookups can read
    // m_data without a null check.
    if (!m_data) m_data = std::make_shared<OVProductDetails>();
    OVProductDetails& product = *m_data;

    m_isMarkupPercent = false;
    m_isFBA = false;
    m_fbaFee = FBAFee{};
    // The old offers must go before the lookups. When a lookup fails it leaves its member
    // untouched, and Perform would then work out this product's prices from the offers of the one
    // before.
    m_offersNew.reset();
    m_offersUsed.reset();

    const ScanListSettings settings;
    if (settings.useMarkupPercent()) {
        m_isMarkupPercent = true;
        lblMarkupPriceLabel->setText(QStringLiteral("Mark Up %"));
        txtMarkup->setText(settings.markupPercent());
    } else {
        lblMarkupPriceLabel->setText(QStringLiteral("Mark Up"));
    }
    // A starting value from the settings; showData replaces it with the computed price once the
    // lookups are through.
    txtPrice->setText(settings.totalPrice());

    lstProgress->hide();
    lstFBACalculator->hide();
    lstMFCalculator->hide();
    lblUPC->clear();
    lblUsedBB->clear();
    lblNewBB->clear();

    // Anything other than exactly "fba", an empty setting included, selects the merchant
    // calculator. showData later uses m_isFBA to choose which fees to show.
    if (settings.calculatorType() == QLatin1String("fba")) {
        m_isFBA = true;
        lblCalculatorType->setText(QStringLiteral("FBA Calculator"));
        cmdFBAFee->setText(QStringLiteral("FBA Fee"));
    } else {
        lblCalculatorType->setText(QStringLiteral("Merchant Fulfilled Calculator"));
        cmdFBAFee->setText(QStringLiteral("MF Fee"));
    }
    const CatalogSettings costs;
    const QString perPound = costs.shippingCostPerPound();
    const QString otherCost = costs.mfOtherCost();
    lblFBAShipCostPerPound->setText(perPound.isEmpty() ? QStringLiteral("0") : perPound);
    lblMFOtherAmt->setText(otherCost.isEmpty() ? QStringLiteral("0") : otherCost);

    lblTitle->setText(QStringLiteral("%1 (%2)").arg(product.title, product.binding));
    lblASIN->setText(product.ASIN);
    // Shows the first code that is filled, in the order UPC, ISBN, EAN. With an empty UPC and both
    // others present, the ISBN is shown and the EAN is passed over. When all three are empty the
    // label stays blank, as it was cleared above.
    for (const QString* code : {&product.UPC, &product.ISBN, &product.EAN}) {
        if (!code->isEmpty()) {
            lblUPC->setText(*code);
            break;
        }
    }
    // Qt tells a null string from an empty one. The null is replaced in the product itself, so
    // later readers of the shared object find an empty string. A rank that is present is shown
    // with the separators of the user's locale: 12345 reads "12,345" in US English.
    if (product.saleRank.isNull()) product.saleRank = QStringLiteral("");
    lblSaleRank->setText(product.saleRank.isEmpty() ? QString() : QLocale().toString(product.saleRankInt()));
    if (product.productGroup.isNull()) product.productGroup = QStringLiteral("");
    lblCategory->setText(product.productGroup);

    showImage_imgview(product.productLargeImagePath, picProduct);
    // Two decimals with a point whatever the locale: 4.5 becomes "4.50".
    txtBuyPrice->setText(QString::asprintf("%.2f", double(product.cpu)));

    if (settings.showKeepaGraph()) {
        showHideGraph(true);
        showDefaultKeepaOption();
    } else {
        showHideGraph(false);
        // A graph still on its way for an earlier product never lands here.
        RemoteImage::clear(picGraph);
    }
    ShowWebSite();
    // The changed signal tells of changes alone, so the button's present state is fetched here at
    // each opening.
    Commands::controlStatus(cmdGrade, DetailedListingNoteBuilder::kGradeCommand, false);
    // Comes last because it ends in showData, which relies on the mode flag chosen above and
    // overwrites the starting price.
    Perform();
}

// ---------------------------------------------------------------- lookups

void OVDetailedListing::Perform() {
    lblProgress->setText(QStringLiteral("Processing ..."));
    lstProgress->show();
    progressBar->setRange(0, 0);  // busy: the bar animates

    // Used offers are not asked for when the new ones failed, which spares the seller a second
    // error message. The steps below still run after a failure, with whatever offers there are.
    upDateProgress(QStringLiteral("Get New Offers"));
    if (getNewOffer()) {
        upDateProgress(QStringLiteral("Get Used Offers"));
        getUsedOffer();
    }

    // Wraps each payload received as a response, used before new, giving a list of none, one or
    // two entries. If the new offers arrived and the used ones failed, the list holds one. The
    // loop goes over pointers so that the results are not copied merely to be tested; `**payload`
    // goes through the pointer and then the optional.
    QList<ItemOffersResponse> responses;
    for (const std::optional<GetOffersResult>* payload : {&m_offersUsed, &m_offersNew}) {
        if (!*payload) continue;
        GetOffersResponse body;
        body.payload = **payload;
        ItemOffersResponse response;
        response.body = body;
        responses.append(response);
    }
    m_allPriceValues = ProcessOffers::ProcessPrices(responses);

    upDateProgress(QStringLiteral("Get Free Preview"));
    // The order matters: the price is stored in the product before the fee lookup, which receives
    // that product. Moving the fee call up would hand it the price from before this lookup.
    m_allPrices = buildPrices();
    m_data->price = m_allPrices.price;
    m_fbaFee = m_lookups ? m_lookups->getFBAFee(*m_data) : FBAFee{};

    upDateProgress(QStringLiteral("Show data"));
    showData();
    progressBar->setRange(0, 1);
    lstProgress->hide();
}

// True means that no error was reported, not that there are offers: the payload may still be
// empty. Without a lookup object it answers false and shows no message.
bool OVDetailedListing::getNewOffer() {
    if (!m_lookups) return false;
    const GetOffersResponse reply = m_lookups->getItemOffers_ItemCondition(m_data->ASIN, QStringLiteral("New"));
    if (!reply.error.isEmpty()) {
        Utilities::ShowMessage_title_isError(reply.error, QStringLiteral("Error"), true);
        return false;
    }
    // Assigned on success alone; an error returns earlier and leaves the member as setup cleared
    // it.
    m_offersNew = reply.payload;
    return true;
}

// Works like getNewOffer for the used condition. Perform ignores the answer, since nothing further
// depends on it: after a failure m_offersUsed stays empty and is left out of the responses.
bool OVDetailedListing::getUsedOffer() {
    if (!m_lookups) return false;
    const GetOffersResponse reply = m_lookups->getItemOffers_ItemCondition(m_data->ASIN, QStringLiteral("Used"));
    if (!reply.error.isEmpty()) {
        Utilities::ShowMessage_title_isError(reply.error, QStringLiteral("Error"), true);
        return false;
    }
    m_offersUsed = reply.payload;
    return true;
}

void OVDetailedListing::showData() {
    showOffer();
    // Setting the text does not trigger the edit handler, so the fee display of the current mode
    // and the price limits are brought up to date by the explicit calls below.
    txtPrice->setText(QString::asprintf("%.2f", double(m_allPrices.price)));
    if (m_isFBA) {
        showFBA();
    } else {
        showMF();
    }
    processMinMax();
}

void OVDetailedListing::upDateProgress(const QString& text) {
    // The label is touched on the main thread, as Qt requires of widgets. Capturing `text` by
    // reference relies on syncMain returning after the lambda has run; a queued call would need a
    // copy.
    Dispatch::syncMain([&] { lblProgress->setText(text); });
    emit progressShown(text);
}
