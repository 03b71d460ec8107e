/*
 * Draws one feed row and turns its button clicks into action keys for the delegate. The owner sets
 * feed and feedfunction_delegate and then calls showData, which fills the labels and goes on to
 * the next-step button, the flag and the stage track. ListingStageRules decides what the next step
 * and the stages are; the cell only displays the answer. A cell can be bound to another row at any
 * time, so showData has to set again whatever depends on the row. The stage marks keep their state
 * in a "tag" property, which controlLines reads back to colour the track.
 */
#include "listingmanager/ListingManagerCell.h"

#include "app/Resources.h"
#include "app/Utilities.h"
#include "listingmanager/ListingStageRules.h"
#include "platform/Log.h"

#include <QClipboard>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

struct Rgb {
    int r, g, b;
};

// Connector background and caption text by stage state.
const Rgb kStageBackground[3] = {{226, 232, 240}, {110, 231, 183}, {110, 231, 183}};
// Both tables are indexed by stage state 0 to 2, so a state must be range-checked before use.
// States 1 and 2 share the background and differ in text colour alone.
const Rgb kStageText[3] = {{148, 163, 184}, {217, 119, 6}, {5, 150, 105}};

QLabel* cellLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton* cellButton(const char* name, const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter pressed
    // elsewhere in the window could then trigger a row's button.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

ListingManagerCell::ListingManagerCell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ListingManagerCell"));
    picCountry = cellLabel("picCountry", this);
    picCountry->setFixedSize(24, 16);
    picCountry->setScaledContents(true);
    lblName = cellLabel("lblName", this);
    QFont bold = lblName->font();
    bold.setBold(true);
    lblName->setFont(bold);
    lblDateAndID = cellLabel("lblDateAndID", this);
    lblMF_FBA = cellLabel("lblMF_FBA", this);
    lblMF_FBA->setAutoFillBackground(true);
    lblMF_FBA->setContentsMargins(6, 1, 6, 1);
    cmdEditName = cellButton("cmdEditName", tr("Rename"), this);
    cmdCopyId = cellButton("cmdCopy", tr("Copy ID"), this);
    cmdRefresh = cellButton("cmdRefresh", tr("Refresh"), this);
    cmdDelete = cellButton("cmdDelete", tr("Delete"), this);

    lblItemCount = cellLabel("lblItemCount", this);
    lblSKUCount = cellLabel("lblSKUCount", this);
    lblSuccess = cellLabel("lblSuccess", this);
    lblFailed = cellLabel("lblFailed", this);

    img1 = cellLabel("img1", this);
    img2 = cellLabel("img2", this);
    img3 = cellLabel("img3", this);
    img4 = cellLabel("img4", this);
    for (QLabel* img : {img1, img2, img3, img4}) {
        img->setFixedSize(20, 20);
        img->setScaledContents(true);
    }
    line1 = cellLabel("line1", this);
    line2 = cellLabel("line2", this);
    line3 = cellLabel("line3", this);
    for (QLabel* line : {line1, line2, line3}) {
        line->setFixedHeight(3);
        line->setMinimumWidth(30);
        line->setAutoFillBackground(true);
    }
    lblName1 = cellLabel("lblName1", this);
    lblName1->setText(tr("Listing"));
    lblName2 = cellLabel("lblName2", this);
    lblName2->setText(tr("Workflow"));
    lblName3 = cellLabel("lblName3", this);
    lblName3->setText(tr("Box Content"));
    lblName4 = cellLabel("lblName4", this);
    lblName4->setText(tr("Shipments"));

    cmdLabel = cellButton("cmdLabel", tr("Labels"), this);
    cmdError = cellButton("cmdError", tr("Errors"), this);
    cmdOpenInSC = cellButton("cmdOpenInSC", tr("Open in Seller Central"), this);
    // Created without a caption because controlOpenSC supplies caption, tooltip and action key
    // together, depending on the row.
    cmdOK = cellButton("cmdOK", QString(), this);
    cmdRelist = cellButton("cmdRelist", tr("Relist"), this);
    cmdFeedReport = cellButton("cmdFeedReport", tr("Feed Report"), this);
    cmdExport = cellButton("cmdExport", tr("Export"), this);
    cmdProfit = cellButton("cmdProfit", tr("Summary"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(picCountry);
    top->addWidget(lblName);
    top->addWidget(cmdEditName);
    top->addWidget(lblMF_FBA);
    top->addStretch(1);
    top->addWidget(cmdRefresh);
    top->addWidget(cmdDelete);

    auto* second = new QHBoxLayout;
    second->addWidget(lblDateAndID);
    second->addWidget(cmdCopyId);
    second->addStretch(1);
    // Stacks a caption above its number. The caption label is not kept, since its text stays the
    // same for every row.
    const auto counter = [&](const QString& caption, QLabel* value) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(caption, this));
        box->addWidget(value);
        second->addLayout(box);
    };
    counter(tr("Units"), lblItemCount);
    counter(tr("SKUs"), lblSKUCount);
    counter(tr("Listed"), lblSuccess);
    counter(tr("Failed"), lblFailed);

    // Marks sit in the even columns and the connecting lines in the odd ones, with each caption in
    // row 1 under its mark. Hiding a mark, its line and its caption therefore removes one whole
    // stage from the track.
    auto* track = new QGridLayout;
    track->addWidget(img1, 0, 0, Qt::AlignCenter);
    track->addWidget(line1, 0, 1);
    track->addWidget(img2, 0, 2, Qt::AlignCenter);
    track->addWidget(line2, 0, 3);
    track->addWidget(img3, 0, 4, Qt::AlignCenter);
    track->addWidget(line3, 0, 5);
    track->addWidget(img4, 0, 6, Qt::AlignCenter);
    track->addWidget(lblName1, 1, 0, Qt::AlignCenter);
    track->addWidget(lblName2, 1, 2, Qt::AlignCenter);
    track->addWidget(lblName3, 1, 4, Qt::AlignCenter);
    track->addWidget(lblName4, 1, 6, Qt::AlignCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addLayout(track);
    buttons->addStretch(1);
    for (QPushButton* b : {cmdError, cmdLabel, cmdProfit, cmdFeedReport, cmdExport, cmdRelist, cmdOpenInSC, cmdOK}) {
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addLayout(second);
    layout->addLayout(buttons);

    // This button has no fixed key: it sends whatever controlOpenSC stored last. The buttons below
    // send fixed strings, which must match what the delegate compares against.
    connect(cmdOK, &QPushButton::clicked, this, &ListingManagerCell::cmdOK_Click);
    connect(cmdOpenInSC, &QPushButton::clicked, this, [this] { send(QStringLiteral("OpenInSC")); });
    connect(cmdProfit, &QPushButton::clicked, this, [this] { send(QStringLiteral("ProfitSummary")); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { send(QStringLiteral("Export")); });
    connect(cmdRelist, &QPushButton::clicked, this, [this] { send(QStringLiteral("Relist")); });
    connect(cmdFeedReport, &QPushButton::clicked, this, [this] { send(QStringLiteral("FeedReport")); });
    connect(cmdError, &QPushButton::clicked, this, [this] { send(QStringLiteral("Errors")); });
    connect(cmdLabel, &QPushButton::clicked, this, [this] { send(QStringLiteral("Labels")); });
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { send(QStringLiteral("Refresh")); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { send(QStringLiteral("Delete")); });
    connect(cmdEditName, &QPushButton::clicked, this, [this] { send(QStringLiteral("changeSTAName")); });
    connect(cmdCopyId, &QPushButton::clicked, this, &ListingManagerCell::cmdCopy);
}

// Converts to local time first. 14:05 in the afternoon reads "14:05 PM", and an invalid date gives
// an empty string.
QString ListingManagerCell::dateText(const QDateTime& date) {
    if (!date.isValid()) return QString();
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("MM/dd/yyyy HH:mm AP"));
}

void ListingManagerCell::send(const QString& key) {
    // A copy: the tab may rebind or delete this cell while the action runs.
    const FeedManagerRowPtr row = feed;
    if (feedfunction_delegate) feedfunction_delegate->performAction_feed(key, row);
}

// m_okMode belongs to the row shown last, so a changed row needs showData or controlOpenSC before
// the click sends the right key.
void ListingManagerCell::cmdOK_Click() { send(m_okMode); }

void ListingManagerCell::cmdCopy() {
    try {
        // Copies just the part before the first dash: "51234-abc" gives "51234", and an id without
        // a dash is copied whole. Without a row the clipboard receives an empty text.
        const QString id = feed ? feed->batchid.section(QLatin1Char('-'), 0, 0) : QString();
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(id);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// The first half depends on whether a row is bound; the three calls at the end run either way and
// cope with a null feed themselves. Called again for the same cell whenever its row changes.
void ListingManagerCell::showData() {
    if (feed) {
        const FeedManagerRow& r = *feed;
        lblName->setText(r.feedname);
        lblDateAndID->setText(QStringLiteral("%1 - %2").arg(dateText(r.uploaddate), r.batchid));
        // FBA is tested first, so a row for which both tests held would show the FBA badge. A row
        // that is neither hides the badge, which also clears what an earlier row left there.
        if (r.isFBAFeed()) {
            lblMF_FBA->setVisible(true);
            lblMF_FBA->setText(QStringLiteral("FBA"));
            setBackgroundColor_green_blue_ctr(255, 237, 213, lblMF_FBA);
            setTextColor_green_blue_ctr(234, 88, 12, lblMF_FBA);
        } else if (r.isMFFeed()) {
            lblMF_FBA->setVisible(true);
            lblMF_FBA->setText(QStringLiteral("MF"));
            setBackgroundColor_green_blue_ctr(224, 242, 254, lblMF_FBA);
            setTextColor_green_blue_ctr(2, 132, 199, lblMF_FBA);
        } else {
            lblMF_FBA->setVisible(false);
        }
        lblItemCount->setText(QString::number(r.items));
        lblSKUCount->setText(QString::number(r.skucount));
        lblSuccess->setText(QString::number(r.readycount));
        lblFailed->setText(QString::number(r.failedcount));
        // A report can be fetched only when the status is exactly "DONE" and a document id has
        // arrived; either one alone leaves the button off, and the tooltip then shows the status
        // instead.
        const bool report = r.status == QLatin1String("DONE") && !r.FeedDocumentId.isEmpty();
        cmdFeedReport->setEnabled(report);
        cmdFeedReport->setToolTip(report ? QStringLiteral("Download Amazon Feed Report")
                                         : QStringLiteral("Status: %1").arg(r.status));
        cmdError->setEnabled(r.failedcount > 0);
        // Export and relisting both depend on the stored list file, so a row without a file name
        // offers neither.
        cmdExport->setEnabled(!r.listfile.isEmpty());
        cmdRelist->setEnabled(!r.listfile.isEmpty());
        cmdLabel->setEnabled(r.isFBAFeed());
    } else {
        // An unbound cell must not offer actions that need a row, because send() would hand the
        // delegate a null one.
        for (QPushButton* b : {cmdExport, cmdFeedReport, cmdLabel, cmdError, cmdRelist}) b->setEnabled(false);
        lblName->clear();
        lblDateAndID->clear();
        lblMF_FBA->setVisible(false);
        for (QLabel* l : {lblItemCount, lblSKUCount, lblSuccess, lblFailed}) l->setText(QStringLiteral("0"));
    }
    // controlState comes last in the chain and ends in controlLines, which relies on the tags and
    // visibility set just before it.
    controlOpenSC();
    showCountry();
    controlState();
}

void ListingManagerCell::controlOpenSC() {
    try {
        // The rules accept a null row, so an empty cell takes the same path as a filled one.
        const ListingStageRules::NextStep next = ListingStageRules::nextStep(feed.get());
        cmdOpenInSC->setVisible(next.openInSCVisible);
        cmdOK->setVisible(next.okVisible);
        // Stored even when the button is hidden, so no key from an earlier row survives a rebind.
        m_okMode = next.okMode;
        if (next.okVisible) {
            cmdOK->setText(next.caption);
            cmdOK->setToolTip(next.tooltip);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void ListingManagerCell::showCountry() {
    try {
        const QString name = feed ? Utilities::getSelectedMarketplaceNameByID(feed->marketplaceid) : QString();
        Utilities::showMarketplaceImage_view(name, picCountry);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Puts the four stage states on the marks, then shows or hides stages two to four and colours the
// connections. The order matters: controlLines reads both the tags from setStage_view and the
// hidden flags set here.
void ListingManagerCell::controlState() {
    try {
        const ListingStageRules::Stages s = ListingStageRules::stages(feed.get());
        const QLabel* marks[4] = {img1, img2, img3, img4};
        for (int i = 0; i < 4; ++i) setStage_view(s.state[static_cast<size_t>(i)], const_cast<QLabel*>(marks[i]));
        // With no row there is no layout to choose: all four marks are shown and the line
        // colouring is skipped.
        if (!feed) {
            for (QLabel* img : {img1, img2, img3, img4}) img->setVisible(true);
            return;
        }
        if (s.firstTooltip) img1->setToolTip(*s.firstTooltip);
        // Without the FBA layout only the first stage remains. The lines are missing from this
        // list because controlLines derives their visibility from the marks.
        for (QLabel* w : {img2, img3, img4, lblName2, lblName3, lblName4}) w->setVisible(s.fbaLayout);
        img1->setVisible(true);
        controlLines();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Each line belongs to the mark on its right: line1 leads to img2, line2 to img3 and line3 to
// img4. With img2 at state 1, line1 gets background 110, 231, 183 and lblName2 gets text colour
// 217, 119, 6.
void ListingManagerCell::controlLines() {
    try {
        struct Link {
            QLabel* line;
            QLabel* mark;
            QLabel* caption;
        };
        for (const Link& l : {Link{line3, img4, lblName4}, Link{line2, img3, lblName3}, Link{line1, img2, lblName2}}) {
            // isHidden() reports the mark's own setting, whereas isVisible() would be false for as
            // long as a parent is not on screen, and cells may be filled before the window is
            // shown. It works because controlState has called setVisible on every mark.
            l.line->setVisible(!l.mark->isHidden());
            const int state = l.mark->property("tag").toInt();
            // Guards the table lookup; a state outside 0 to 2 keeps the colours already there.
            if (state < 0 || state > 2) continue;
            const Rgb& bg = kStageBackground[state];
            const Rgb& fg = kStageText[state];
            setBackgroundColor_green_blue_ctr(bg.r, bg.g, bg.b, l.line);
            setTextColor_green_blue_ctr(fg.r, fg.g, fg.b, l.caption);
        }
        // The first mark has no line leading to it, so only its caption is coloured.
        const int first = img1->property("tag").toInt();
        if (first >= 0 && first <= 2) {
            const Rgb& fg = kStageText[first];
            setTextColor_green_blue_ctr(fg.r, fg.g, fg.b, lblName1);
        }
    } catch (const std::exception& e) {
        Log::write(QStringLiteral("controlLines: %1").arg(QString::fromUtf8(e.what())));
    }
}

void ListingManagerCell::setStage_view(int state, QLabel* view) {
    if (!view) return;
    // Any state other than 1 or 2 shows the not-started image. The tag below still keeps the raw
    // value, so a state of 5 shows that image but is skipped by the colouring in controlLines.
    const int shown = (state == 1 || state == 2) ? state : 0;
    SetImage_view(shown == 2 ? QStringLiteral("status-complete")
                             : shown == 1 ? QStringLiteral("status-active") : QStringLiteral("status-not-started"),
                  view);
    view->setProperty("tag", state);
}

void ListingManagerCell::SetImage_view(const QString& resourceName, QLabel* view) {
    if (!view) return;
    // Cleared before the checks, so an empty name or a missing image leaves the label blank rather
    // than showing the previous row's picture.
    view->clear();
    if (resourceName.isEmpty()) return;
    try {
        // Has to come before the lookup, because a ":/" path exists only once its resource data is
        // registered.
        Resources::ensureLoaded();
        const QString path = QStringLiteral(":/images/%1.svg").arg(resourceName);
        if (!QFile::exists(path)) return;
        Log::write(QStringLiteral("Image: %1").arg(path));
        view->setPixmap(QPixmap(path));
    } catch (const std::exception& e) {
        Log::write(QStringLiteral("showImage: %1").arg(QString::fromUtf8(e.what())));
    }
}

// The arguments go in as red, green, blue. Changing a copy of the palette keeps the other roles,
// and setting both text roles makes it work for labels as well as buttons.
void ListingManagerCell::setTextColor_green_blue_ctr(int red, int green, int blue, QWidget* control) {
    if (!control) return;
    QPalette p = control->palette();
    p.setColor(QPalette::WindowText, QColor(red, green, blue));
    p.setColor(QPalette::ButtonText, QColor(red, green, blue));
    control->setPalette(p);
}

void ListingManagerCell::setBackgroundColor_green_blue_ctr(int red, int green, int blue, QWidget* control) {
    if (!control) return;
    QPalette p = control->palette();
    p.setColor(QPalette::Window, QColor(red, green, blue));
    control->setPalette(p);
    // A plain child widget does not paint its Window colour by itself; without this the new
    // background would stay invisible.
    control->setAutoFillBackground(true);
}
