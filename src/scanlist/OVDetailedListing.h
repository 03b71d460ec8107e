#pragma once
// The detailed listing window: the seller decides here, one product at a
// time, how a scanned item is listed. It fetches the product's new and used
// offers, prices it by the main screen's rules, estimates its fees, shows the
// competition, the fee calculators, the profit, a price-history graph and the
// marketplace's offer page, and hands the decided record back to the main
// screen when the seller lists or grades it.
//
// The main screen keeps one window for its lifetime and opens it for each
// product with openFor(), which fills it and runs it modally (Modal::run);
// the run ends only through unloadme() (List, Grade, Close, the title bar's
// close button or Escape). Everything runs on the GUI thread; the lookups
// block it the way every marketplace call does, and only the image downloads
// finish on a worker and hop back.
#include "catalog/FeesModels.h"
#include "catalog/GetOffersResult.h"
#include "catalog/OVMyPrice.h"
#include "catalog/PriceValues.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class ConsentView;
class DetailedListingHost;
class DetailedListingLookups;
class DetailedListingNoteBuilder;
class QAbstractButton;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
struct OVProductDetails;

class OVDetailedListing : public QDialog {
    Q_OBJECT
public:
    // The list mode handed to the main screen with a decided record.
    static inline const QString kListMode = QStringLiteral("Detailed");

    OVDetailedListing(DetailedListingHost* mainScreen, std::shared_ptr<DetailedListingLookups> lookups,
                      QWidget* parent = nullptr);
    ~OVDetailedListing() override;

    // The main screen's listing-mode entry that opens this window.
    static inline const QString kDetailedListingCommand = QStringLiteral("DetailedListing");
    // At start-up: the "Detailed Listing" mode becomes available, and Grade
    // follows whether a note builder is installed.
    static void registerCommands();

    // ---- opening
    // Sets mMainScreen and data, fills the window (windowDidLoad on the first
    // opening, setup on every later one) and runs it modally until unloadme.
    // Answers QDialog::Accepted when the record was handed back (listed or
    // graded), QDialog::Rejected when the seller closed the window.
    int openFor(DetailedListingHost* mainScreen, std::shared_ptr<OVProductDetails> product);
    // Once per window: places the web view, takes the main screen's frame,
    // fills the window and selects the price text.
    void windowDidLoad();
    // Fills every control for the current data and runs the lookups.
    void setup();
    // The lookups with their progress texts: new offers, used offers (only
    // when the new ones were fetched), fee estimate, then showData.
    void Perform();
    bool getNewOffer();
    bool getUsedOffer();
    void showData();
    void upDateProgress(const QString& text);

    // ---- offer lists, calculators and profit
    OVMyPrice buildPrices();
    static std::vector<OVMyPrice> sort(const std::vector<OVMyPrice>& list);
    void showOffer();
    void showPrices_view_color_showcon(const std::vector<OVMyPrice>& list, QScrollArea* view, const QColor& color,
                                       bool showcon);
    void BttClick(QAbstractButton* button);
    void cmdFBAClick();
    void closeFBAClick();
    void closeMFClick();
    void showFBA();
    void showMF();
    void calculateProfit();
    void processMinMax();
    // A field edited by the seller; the reaction follows the field's tag
    // (property "tag": 500 MF other cost, 700 FBA cost per pound, 600 price,
    // 100 markup and cost).
    void controlTextDidChange(QLineEdit* field);

    // ---- graph and web links
    void showHideGraph(bool show);
    void showDefaultKeepaOption();
    void optGraphOptionClick(QAbstractButton* button);
    void showKeepa(int days);
    void showImage_imgview(const QString& address, QLabel* view);
    void ShowWebSite();
    void keepIconClicked();
    void amazonIconClicked();
    void restrictedAmazonIconClicked();
    void BookCounterClicked();

    // ---- listing decision
    void cmdListClick();
    void txtPriceEnter();
    void processListing();
    void cmdGradeClick();
    void cmdCloseClick();
    void saveSetting();
    void unloadme();

    // ---- state, for the main screen and tests
    DetailedListingHost* mMainScreen() const { return m_mainScreen; }
    const std::shared_ptr<OVProductDetails>& data() const { return m_data; }
    bool isFBA() const { return m_isFBA; }
    bool isMarkupPercent() const { return m_isMarkupPercent; }
    const FBAFee& fbaFee() const { return m_fbaFee; }
    const std::optional<GetOffersResult>& Offers_New() const { return m_offersNew; }
    const std::optional<GetOffersResult>& Offers_Used() const { return m_offersUsed; }
    const OVMyPrice& AllPrices() const { return m_allPrices; }
    const QList<PriceValues>& AllPriceValues() const { return m_allPriceValues; }
    // The address last handed to the embedded web view.
    QUrl webAddress() const { return m_webAddress; }
    // True when the offer page shows in an embedded web view (else as a link).
    bool hasEmbeddedWebView() const { return m_webView != nullptr; }

    // The colours of the offer lists.
    static QColor fbaColor() { return QColor(37, 104, 215); }
    static QColor usedColor() { return QColor(190, 88, 83); }
    static QColor newColor() { return QColor(25, 157, 96); }

signals:
    // Each progress text as it is shown.
    void progressShown(const QString& text);

protected:
    // Escape and the title bar's close button end the run as Close does.
    void reject() override;

private:
    void buildWindow();
    QFrame* buildIdentity();
    QFrame* buildOffers();
    QFrame* buildCalculatorPanel();
    QFrame* buildFBACalculator();
    QFrame* buildMFCalculator();
    QFrame* buildGraphStrip();
    QFrame* buildWebArea();
    void copyFieldsToRecord(bool withPriceFields);
    void handBack();
    float markupAmount() const;
    // The weight for the calculators (kilograms on EU marketplaces) and its caption.
    double calculatorWeight(QString* caption) const;

    DetailedListingHost* m_mainScreen = nullptr;
    std::shared_ptr<DetailedListingLookups> m_lookups;
    std::shared_ptr<OVProductDetails> m_data;
    bool m_isFBA = false;
    bool m_isMarkupPercent = false;
    FBAFee m_fbaFee;
    std::optional<GetOffersResult> m_offersUsed;
    std::optional<GetOffersResult> m_offersNew;
    OVMyPrice m_allPrices;
    QList<PriceValues> m_allPriceValues;
    std::unique_ptr<ConsentView> m_webView;
    std::unique_ptr<DetailedListingNoteBuilder> m_noteBuilder;
    QUrl m_webAddress;
    bool m_loaded = false;
    bool m_handedBack = false;
    bool m_unloading = false;

    // Outlets (object names as here).
    QLabel* lblTitle = nullptr;
    QLabel* lblASIN = nullptr;
    QLabel* lblUPC = nullptr;
    QLabel* lblSaleRank = nullptr;
    QLabel* lblCategory = nullptr;
    QLabel* picProduct = nullptr;
    QLineEdit* txtPrice = nullptr;
    QLineEdit* txtBuyPrice = nullptr;
    QLineEdit* txtMarkup = nullptr;
    QLabel* lblMarkupPriceLabel = nullptr;
    QLineEdit* txtFBAPrice = nullptr;
    QLineEdit* txtProfit = nullptr;
    QLineEdit* spMinPrice = nullptr;
    QLineEdit* spMaxPrice = nullptr;
    QLabel* lblFbACounter = nullptr;
    QLabel* lblUsedCounter = nullptr;
    QLabel* lblNewCounter = nullptr;
    QLabel* lblNewBB = nullptr;
    QLabel* lblUsedBB = nullptr;
    QScrollArea* lstFBA = nullptr;
    QScrollArea* lstUsed = nullptr;
    QScrollArea* lstNew = nullptr;
    QFrame* lstCalculator = nullptr;
    QLabel* lblCalculatorType = nullptr;
    QPushButton* cmdFBAFee = nullptr;
    QFrame* lstFBACalculator = nullptr;
    QFrame* lstMFCalculator = nullptr;
    QLabel* lblFBAReferralFee = nullptr;
    QLabel* lblFBAReferralFeeAmt = nullptr;
    QLabel* lblFBAClosingFee = nullptr;
    QLabel* lblFBAFee = nullptr;
    QLabel* lblShip2Amazon = nullptr;
    QLabel* lblShip2AmazonAmt = nullptr;
    QLabel* lblCostPerPound = nullptr;
    QLineEdit* lblFBAShipCostPerPound = nullptr;
    QLabel* lblFBATotalAmt = nullptr;
    QLabel* lbMFReferralFee = nullptr;
    QLabel* lblMFReferralFeeAmt = nullptr;
    QLabel* lblMFClosingFee = nullptr;
    QLabel* lblMFShiptoCustomer = nullptr;
    QLabel* lblMFShip2CustomerAmt = nullptr;
    QLineEdit* lblMFOtherAmt = nullptr;
    QLabel* lblMFTotalAmt = nullptr;
    QLabel* lblProgress = nullptr;
    QFrame* lstProgress = nullptr;
    QProgressBar* progressBar = nullptr;
    QFrame* lstGraph = nullptr;
    QLabel* picGraph = nullptr;
    QRadioButton* opt3 = nullptr;
    QRadioButton* opt6 = nullptr;
    QRadioButton* opt9 = nullptr;
    QFrame* webViewContainer = nullptr;
    QLabel* lblWebTitle = nullptr;
    QLabel* lblWebLink = nullptr;  // the offer page's address, when no web view is installed
    QPushButton* cmdList = nullptr;
    QPushButton* cmdGrade = nullptr;
    QPushButton* cmdClose = nullptr;
};
