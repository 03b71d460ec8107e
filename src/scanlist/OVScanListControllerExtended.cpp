// The extended data columns: up to three market figures of the last scan,
// shown in large type in coloured rows.
#include "scanlist/OVScanListController.h"

#include "app/Utilities.h"
#include "catalog/ProcessOffers.h"
#include "scanlist/ScanListSettings.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <exception>

namespace {

// Turns three saved choices into up to three coloured rows, each a name label with a value label
// beside it. shouldShowExtendedData decodes the choices into mPRICE1 to mPRICE3, and
// loadExtendedPricesControls calls it before building the rows from those names. The table links
// each name to a code and a colour; the code is also kept on the value label as its tag. Values
// start empty, and extendedDataValueField finds the label to fill by turning the tag back into a
// name. A rebuild discards the old labels, so pointers to them must not be kept across it.
struct ExtendedName {
    int code;
    const char* name;
    QColor color;
};

// Both colours must stay above the table, which copies them while it is being initialised.
const QColor kUsed(190, 88, 93);
const QColor kNew(37, 104, 215);

const ExtendedName kExtendedNames[] = {
    {0, "None", Qt::white},
    {1, "USED - Lowest MF", kUsed},
    {2, "NEW - Lowest MF", kNew},
    {3, "MF Fee Preview", kNew},
    {4, "USED - Buy Box", kUsed},
    {5, "NEW - Buy Box", kNew},
    {6, "USED - Lowest FBA", kUsed},
    {7, "NEW - Lowest FBA", kNew},
    {8, "Sales Rank", kNew},
};

// The match is exact and case-sensitive, so rewording a name in the table stops it from matching
// the decoded names, and its row no longer appears.
const ExtendedName* findName(const QString& name) {
    for (const ExtendedName& e : kExtendedNames) {
        if (name == QLatin1String(e.name)) return &e;
    }
    return nullptr;
}

constexpr int kExtendedRowHeight = 35;
constexpr int kExtendedRowGap = 2;
constexpr int kValueWidth = 135;

QLabel* extendedField(QWidget* parent, const QString& text, const QColor& background, int tag) {
    auto* field = new QLabel(text, parent);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(30);
    field->setFont(font);
    // A QLabel does not paint its own background by default; without this the Window colour set
    // below would not show.
    field->setAutoFillBackground(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::white);
    field->setPalette(palette);
    field->setFrameShape(QFrame::NoFrame);
    field->setTextInteractionFlags(Qt::NoTextInteraction);
    field->setProperty("tag", tag);
    return field;
}

}  // namespace

// Besides answering, it refreshes the three name members from the settings, so it has to run
// before anything reads them.
bool OVScanListController::shouldShowExtendedData() {
    mshouldShowExtendedData = false;
    QString* names[] = {&mPRICE1, &mPRICE2, &mPRICE3};
    const ScanListSettings settings;
    for (int n = 1; n <= 3; ++n) {
        const QString stored = settings.extendedData(n);
        *names[n - 1] = stored.isEmpty() ? QString() : ProcessOffers::decodePriceMode(stored);
        if (!names[n - 1]->isEmpty()) mshouldShowExtendedData = true;
    }
    return mshouldShowExtendedData;
}

// An unknown name gives 0, the same code as "None", and so gets no row.
int OVScanListController::encodeExtendedDataText(const QString& name) {
    const ExtendedName* e = findName(name);
    return e ? e->code : 0;
}

QString OVScanListController::encodeExtendedDataNumber2(int code) {
    for (const ExtendedName& e : kExtendedNames) {
        if (e.code == code) return QString::fromLatin1(e.name);
    }
    return QString();
}

QColor OVScanListController::encodeExtendedDataColor(const QString& name) {
    const ExtendedName* e = findName(name);
    return e ? e->color : QColor(Qt::white);
}

void OVScanListController::loadExtendedPricesControls() {
    try {
        // 1. The rows of the last build go.
        if (QWidget* old = lstExtendedPrice->takeWidget()) old->deleteLater();
        // The old labels go with their document, so the list is emptied before the early return
        // below can leave dangling pointers in it.
        m_extendedFields.clear();
        // 2.
        if (!shouldShowExtendedData()) {
            lstExtendedPrice->hide();
            return;
        }
        lstExtendedPrice->show();
        // 3. Rows run from the top of a document at least three rows high.
        const QSize visible = lstExtendedPrice->maximumViewportSize() -
                              QSize(lstExtendedPrice->verticalScrollBar()->sizeHint().width(), 0);
        const int W = visible.width();
        const int H = visible.height();
        // The height is at least 3 * 35 = 105, so the document is at least 140 high and holds
        // three rows with their gaps, which end at 109.
        const int y0 = H > 3 * kExtendedRowHeight ? H : 3 * kExtendedRowHeight;
        const int documentHeight = y0 + kExtendedRowHeight;
        auto* document = new QWidget;
        document->setObjectName(QStringLiteral("extendedDocument"));
        document->setFixedSize(W, documentHeight);
        // The 140 is the left margin of 5 plus the value width of 135. With W at 400 the name runs
        // from 5 to 265 and the value from 265 to 400, flush with the right edge.
        const int labelWidth = W - 140;
        // 4. y is the bottom edge of a row counted from the document's foot.
        int y = y0;
        for (const QString& name : {mPRICE1, mPRICE2, mPRICE3}) {
            const int code = encodeExtendedDataText(name);
            // A skipped name does not move y, so no hole is left: with only the first and third
            // chosen, the third takes the second place.
            if (name.isEmpty() || code <= 0) continue;
            const QColor color = encodeExtendedDataColor(name);
            // Converts y to Qt's top-down coordinates. With H at 200, y0 is 200 and the document
            // 235 high, so the rows start at 0, 37 and 74.
            const int top = documentHeight - (y + kExtendedRowHeight);
            // The tag -1 marks a name label, so the search for value fields passes over it.
            QLabel* label = extendedField(document, name, color, -1);
            label->setGeometry(5, top, labelWidth, kExtendedRowHeight);
            QLabel* value = extendedField(document, QString(), color, code);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setGeometry(5 + labelWidth, top, kValueWidth, kExtendedRowHeight);
            m_extendedFields << label << value;
            y -= kExtendedRowHeight + kExtendedRowGap;
        }
        // 5. Shown from its top.
        lstExtendedPrice->setWidget(document);
        lstExtendedPrice->verticalScrollBar()->setValue(0);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Returns null when the name has no row at present. If the same figure was chosen twice, the upper
// row's field is the one returned.
QLabel* OVScanListController::extendedDataValueField(const QString& name) const {
    for (QLabel* field : m_extendedFields) {
        const int tag = field->property("tag").toInt();
        if (tag < 0) continue;
        if (encodeExtendedDataNumber2(tag) == name) return field;
    }
    return nullptr;
}
