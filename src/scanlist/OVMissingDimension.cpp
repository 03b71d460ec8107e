/*
 * Asks for a package's weight and sizes, stores them in a row found by ASIN and submits them as a
 * feed. The product has to be set before the window is filled, since the fields start from its
 * values. OK checks the four numbers, saves the row and then calls updateAmazon, which reads the
 * fields again, writes the document and sends it. A step that fails leaves the dialog open, and a
 * row saved before a failed submission stays saved.
 */
#include "scanlist/OVMissingDimension.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedAPI.h"
#include "feeds/ListingFeedUtils.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Modal.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

namespace {

// The product's sizes are held in pounds and inches; these factors turn them into the EU units for
// display. Typed numbers are not converted back in this class but passed on as entered.
constexpr double kKgPerPound = 0.453592;
constexpr double kCentimetresPerInch = 2.54;

QLineEdit* makeField(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAlignment(Qt::AlignRight);
    return field;
}

QLabel* makeDimensionLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

OVMissingDimension::OVMissingDimension(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVMissingDimension"));
    setWindowTitle(tr("Missing Dimensions"));
    setModal(true);

    lblWeight = makeDimensionLabel(this, "lblWeight");
    lblLength = makeDimensionLabel(this, "lblLength");
    lblWidth = makeDimensionLabel(this, "lblWidth");
    lblHeight = makeDimensionLabel(this, "lblHeight");
    // Creation order gives the Tab order: weight, length, width, height, then OK and Cancel,
    // although Cancel is laid out to the left of OK.
    txtWeight = makeField(this, "txtWeight");
    txtLength = makeField(this, "txtLength");
    txtWidth = makeField(this, "txtWidth");
    txtHeight = makeField(this, "txtHeight");

    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // In a dialog, an auto-default button becomes the default while it has the focus; without this
    // Cancel could take that role from OK.
    cmdCancel->setAutoDefault(false);

    auto* intro = new QLabel(tr("The catalog has no package dimensions for this product. Enter the package's "
                                "weight and dimensions; they are sent to Amazon, and you are told when the "
                                "product can be listed."),
                             this);
    intro->setObjectName(QStringLiteral("lblIntro"));
    intro->setWordWrap(true);

    auto* grid = new QGridLayout;
    grid->addWidget(lblWeight, 0, 0);
    grid->addWidget(txtWeight, 0, 1);
    grid->addWidget(lblLength, 1, 0);
    grid->addWidget(txtLength, 1, 1);
    grid->addWidget(lblWidth, 2, 0);
    grid->addWidget(txtWidth, 2, 1);
    grid->addWidget(lblHeight, 3, 0);
    grid->addWidget(txtHeight, 3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdOK);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // With the width fixed, the wrapped introduction can only grow downwards, and adjustSize
    // settles the height later.
    setFixedWidth(380);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClicked(); });
    // Return presses the default button whichever button has the focus (a
    // scanner's Return never lands on another one).
    Modal::keepReturnOnDefaultButton(*this);
}

// Refills the window on every run, so a reused dialog shows the product set last. It also sets the
// loaded flag, which keeps showEvent from filling the fields a second time.
int OVMissingDimension::runModal() {
    windowDidLoad();
    return Modal::run(*this);
}

// Covers a dialog shown without runModal; the fields are filled before it appears.
void OVMissingDimension::showEvent(QShowEvent* event) {
    if (!m_loaded) windowDidLoad();
    QDialog::showEvent(event);
}

void OVMissingDimension::windowDidLoad() {
    m_loaded = true;
    // 1. Centred on its screen, size unchanged.
    adjustSize();
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The screen's origin is added, so the window stays on its own monitor. With an origin of
        // x = 1920, a screen width of 1920 and a dialog width of 380, x is 1920 + 960 - 190 =
        // 2690.
        move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
    }
    // 2. Labels and fields in the marketplace's units.
    const OVProductDetails values = product ? *product : OVProductDetails();
    // Without a product the fields show the values of a default-constructed one.
    if (Utilities::isEU()) {
        lblWeight->setText(QStringLiteral("Weight (kg):"));
        lblWidth->setText(QStringLiteral("Width (cm):"));
        lblHeight->setText(QStringLiteral("Height (cm):"));
        lblLength->setText(QStringLiteral("Length (cm):"));
        // For example, 2.5 pounds shows as 1.134 kg, and 10 inches below as 25.400 cm.
        txtWeight->setText(QString::asprintf("%.3f", double(values.pkweight) * kKgPerPound));
        txtLength->setText(QString::asprintf("%.3f", double(values.pklenght) * kCentimetresPerInch));
        txtWidth->setText(QString::asprintf("%.3f", double(values.pkwidth) * kCentimetresPerInch));
        txtHeight->setText(QString::asprintf("%.3f", double(values.pkheight) * kCentimetresPerInch));
    } else {
        lblWeight->setText(QStringLiteral("Weight (pound):"));
        lblWidth->setText(QStringLiteral("Width (inches):"));
        lblHeight->setText(QStringLiteral("Height (inches):"));
        lblLength->setText(QStringLiteral("Length (inches):"));
        txtWeight->setText(QString::asprintf("%.2f", double(values.pkweight)));
        txtLength->setText(QString::asprintf("%.2f", double(values.pklenght)));
        txtWidth->setText(QString::asprintf("%.2f", double(values.pkwidth)));
        txtHeight->setText(QString::asprintf("%.2f", double(values.pkheight)));
    }
}

// Nothing is stored or sent until all four numbers pass. The row is then saved before the
// submission, and the dialog closes only when updateAmazon answers true.
void OVMissingDimension::cmdOKClick() {
    // 1. The typed values.
    const float weight = Utilities::currency2Float(txtWeight->text());
    const float length = Utilities::currency2Float(txtLength->text());
    const float width = Utilities::currency2Float(txtWidth->text());
    const float height = Utilities::currency2Float(txtHeight->text());

    // 2. Weight, length, width, height: the first one not above 0 as the
    //    feed writes it (to two decimals: 0.004 pounds goes out as 0) stops here.
    const struct {
        // Each value travels with its label, for the message, and its field, for the focus. The
        // entries follow the order on screen, so the topmost bad field is reported first.
        float value;
        QLabel* label;
        QLineEdit* field;
    } checks[] = {{weight, lblWeight, txtWeight},
                  {length, lblLength, txtLength},
                  {width, lblWidth, txtWidth},
                  {height, lblHeight, txtHeight}};
    for (const auto& check : checks) {
        // An amount the feed cannot express comes back without a value and counts as 0, so it is
        // refused like a zero or negative one.
        if (ListingFeedUtils::feedAmount(check.value).value_or(0) > 0) continue;
        // The label text is used whole, unit and colon included: "Please enter value for Weight
        // (kg):".
        showMsg(QStringLiteral("Please enter value for %1").arg(check.label->text()));
        focusField(check.field);
        return;
    }

    // 3. The ASIN's row, then the feed.
    const QString asin = product ? product->ASIN : QString();
    // Exceptions must not escape into Qt's event handling, so those derived from std::exception
    // become a message and the dialog stays open.
    try {
        AppDelegate* delegate = AppDelegate::shared();
        StoreContext* context = delegate ? delegate->managedObjectContext() : nullptr;
        // A missing delegate and a missing context end alike: a message, with nothing stored or
        // sent.
        if (!context) {
            showMsg(tr("The product database is not available."));
            return;
        }
        StoreError error;
        const QList<MissingDimension*> rows = context->fetchObjects<MissingDimension>(
            MissingDimension::fetchRequest().where(Predicate::equal(QStringLiteral("asin"), asin)), &error);
        // Checked before the rows are used: a failed fetch taken for "no row yet" could insert a
        // second row for the same ASIN.
        if (!error.isNull()) {
            showMsg(error.description);
            return;
        }
        // If several rows match the ASIN, only the first is updated.
        MissingDimension* row = rows.isEmpty() ? nullptr : rows.first();
        if (!row) {
            // Waiting, and due at the next check (its last check lies a day back).
            row = context->insertNewObject<MissingDimension>();
            row->setAsin(asin);
            row->setIsready(false);
            row->setIsnotify(false);
            row->setLastcheck(Clock::instance().now().addSecs(-86400));
        }
        // A second OK changes only the values; a row already ready stays ready.
        row->setPweight(weight);
        row->setPheight(height);
        row->setPwidth(width);
        row->setPlenght(length);

        StoreError saveError;
        // A failed save ends here, so values that were not stored are not sent. After a good save,
        // a retry finds this row and updates it instead of inserting another.
        if (!context->save(&saveError)) {
            showMsg(saveError.description);
            return;
        }
        // On false the dialog stays open with the typed values, ready for another OK.
        if (updateAmazon()) accept();
    } catch (const std::exception& e) {
        showMsg(QString::fromUtf8(e.what()));
    }
}

void OVMissingDimension::cmdCancelClicked() { reject(); }

// Ends with nothing selected and the cursor behind the last character, so typing adds to the text
// instead of replacing it.
void OVMissingDimension::focusField(QLineEdit* field) {
    if (!field) return;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    field->deselect();
    field->setCursorPosition(int(field->text().size()));
}

void OVMissingDimension::showMsg(const QString& message) {
    Utilities::ShowMessage_title_isError(message, QStringLiteral("Error"), true);
}

// Returns true only when the document was written, submitted without an error and recorded. Each
// false keeps the dialog open, because cmdOKClick accepts on true alone.
bool OVMissingDimension::updateAmazon() {
    // 1. A new sent file.
    const QString path = Utilities::BuildSentFile(Utilities::getSentFileWithoutPath());
    // 2. The values as they stand now.
    const float weight = Utilities::currency2Float(txtWeight->text());
    const float length = Utilities::currency2Float(txtLength->text());
    const float width = Utilities::currency2Float(txtWidth->text());
    const float height = Utilities::currency2Float(txtHeight->text());
    // Stands in for the sku as well as the asin in the builder call below.
    const QString asin = product ? product->ASIN : QString();

    // 3. The document (the builder reports its own write error).
    const OVCreateListingFeedResult written = ListingFeedUtils::updateDimension_sku_asin_width_length_height_weight(
        path, asin, asin, width, length, height, weight);
    if (!written.status) return false;

    // 4. The submission. The window stays drawn while it runs; input waits are swallowed.
    const SyncResponse response = Dispatch::runWaiting<SyncResponse>([path] {
        // Only the path is captured, by copy, so the submission reads no widget or member of the
        // dialog.
        FeedAPI api = FeedAPI::InitUsingDefaultAccount();
        return api.Sync_TEMPLETE_TYPE_CONTENT_TYPE_waitForListed_feedType_skucount_mytype_items(
            path, QStringLiteral("JSON_LISTINGS_FEED"), QStringLiteral("application/json"), false,
            QStringLiteral("Update Dimension"), 1, QStringLiteral("dimension"), 1);
    });

    // Sent, but not recorded: that was shown; the window stays open.
    if (response.notRecorded) return false;
    // 5. A failure is told once the OK action has returned.
    if (!response.error.isEmpty()) {
        // Copied because the alert runs after this function has returned and its response is gone.
        // The dialog itself is not captured, so the alert does not depend on it still existing.
        const QString error = response.error;
        Dispatch::asyncMain([error] {
            AlertRequest alert;
            alert.message = error;
            alert.informative = QString();
            alert.buttons = {QStringLiteral("OK")};
            Alerts::run(alert);
        });
        return false;
    }
    return true;
}
