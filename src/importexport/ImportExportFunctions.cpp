#include "importexport/ImportExportFunctions.h"
#include "platform/CountText.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/NSStringExtras.h"
#include "app/UtilitiesSKU.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "importexport/ImportExportSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/RowTicketEdits.h"
#include "mftickets/TicketNumbersHeld.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QFile>
#include <QHash>
#include <QVarLengthArray>
#include <QStringDecoder>

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <exception>
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>

namespace {

// The first of the names that the header map holds, else -1.
int columnOf(const ImportExportFunctions::HeaderMap& headers, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const auto it = headers.constFind(QString::fromLatin1(name));
        if (it != headers.constEnd()) return it.value();
    }
    return -1;
}

bool hasAnyColumn(const ImportExportFunctions::HeaderMap& headers, const char* a, const char* b) {
    return headers.contains(QString::fromLatin1(a)) || headers.contains(QString::fromLatin1(b));
}

bool isAllDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

bool isLineSeparator(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Where the columns of a file are, found once from its header: each is the
// position of the first of its names that the header holds, else -1. The
// checks of a line (SKU, product id, condition) and the filling of a record
// look the product id up in different orders of its names.
struct ColumnPlan {
    int skuCheck = -1, productIdCheck = -1, conditionCheck = -1;
    int quantity = -1, sku = -1, title = -1, cost = -1, rank = -1, productType = -1, productId = -1, price = -1,
        taxCode = -1, min = -1, max = -1, note = -1, supplier = -1, datePurchased = -1, yourId = -1, fnsku = -1,
        listMode = -1, markup = -1, fee = -1, profit = -1, ticket = -1, listPrice = -1, weight = -1, country = -1,
        expDate = -1;
    // The settings given to a file without the column (read once per file).
    QString costFallback, minFallback, maxFallback;
    // Column names by position, for the reasons of refused lines.
    QHash<int, QString> names;
};

ColumnPlan planColumns(const ImportExportFunctions::HeaderMap& h) {
    ColumnPlan c;
    c.skuCheck = columnOf(h, {"MSKU", "sku"});
    c.productIdCheck = columnOf(h, {"productid", "Product ID"});
    c.conditionCheck = columnOf(h, {"condition", "Condition"});
    c.quantity = columnOf(h, {"Quantity", "qty"});
    c.sku = columnOf(h, {"MSKU", "sku"});
    c.title = columnOf(h, {"Title", "title"});
    c.cost = columnOf(h, {"Cost Per Unit", "cpu"});
    c.rank = columnOf(h, {"Rank", "rank"});
    c.productType = columnOf(h, {"Product Type", "producttype"});
    c.productId = columnOf(h, {"Product ID", "productid"});
    c.price = columnOf(h, {"Price", "price"});
    c.taxCode = columnOf(h, {"Tax Code", "taxcode"});
    c.min = columnOf(h, {"Min", "minprice"});
    c.max = columnOf(h, {"Max", "maxprice"});
    c.note = columnOf(h, {"Note", "note"});
    c.supplier = columnOf(h, {"Supplier", "supplier"});
    c.datePurchased = columnOf(h, {"Date Purchased", "datepurchased"});
    c.yourId = columnOf(h, {"ID", "id"});
    c.fnsku = columnOf(h, {"FNSKU", "fnsku"});
    c.listMode = columnOf(h, {"Listing Mode", "listingmode"});
    c.markup = columnOf(h, {"Markup"});
    c.fee = columnOf(h, {"Fee"});
    c.profit = columnOf(h, {"Profit", "profit"});
    c.ticket = columnOf(h, {"Ticket Number", "ticket"});
    c.listPrice = columnOf(h, {"List Price"});
    c.weight = columnOf(h, {"Weight"});
    c.country = columnOf(h, {"Country of Origin"});
    c.expDate = columnOf(h, {"Exp. Date", "expdate"});
    for (auto it = h.constBegin(); it != h.constEnd(); ++it) c.names.insert(it.value(), it.key());
    if (c.cost < 0) c.costFallback = ImportExportSettings::pricePerUnit();
    if (c.min < 0) c.minFallback = ImportExportSettings::minPrice();
    if (c.max < 0) c.maxFallback = ImportExportSettings::maxPrice();
    return c;
}

// The fields of one line as views into the file's text.
using LineFieldViews = QVarLengthArray<QStringView, 32>;

void splitFields(QStringView line, LineFieldViews* fields) {
    fields->clear();
    qsizetype start = 0;
    for (;;) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
        if (tab < 0) break;
        fields->append(line.sliced(start, tab - start));
        start = tab + 1;
    }
    fields->append(line.sliced(start));
}

// Fills a record field by field from one line's fields. A recognised column
// whose position lies beyond the end of the line ends the filling.
//
// Neighbouring lines of a list often repeat a column (the condition, the
// supplier, the date, the tax code): a field equal to the one the same
// column held on the previous line shares that text instead of making a
// copy of its own.
class LineFields {
public:
    LineFields(const LineFieldViews& fields, QList<QString>* previous) : m_fields(fields), m_previous(*previous) {}

    bool stopped() const { return m_stopped; }

    // The field at the column; the fallback when the file has no such
    // column (-1). Once a column lies beyond the line, stops.
    QString take(int column, const QString& fallback) {
        if (m_stopped) return {};
        if (column < 0) return fallback;
        if (column >= m_fields.size()) {
            m_stopped = true;
            return {};
        }
        return field(column);
    }

    // As take(), but a line too short for the column gives the empty text
    // and goes on.
    QString takeOrEmpty(int column) {
        if (m_stopped) return {};
        if (column < 0 || column >= m_fields.size()) return QStringLiteral("");
        return field(column);
    }

private:
    // An empty field is the empty text, never the null one.
    QString field(int column) {
        const QStringView view = m_fields.at(column);
        if (view.isEmpty()) return QStringLiteral("");
        if (column >= m_previous.size()) m_previous.resize(column + 1);
        QString& previous = m_previous[column];
        if (previous != view) previous = view.toString();
        return previous;
    }

    const LineFieldViews& m_fields;
    QList<QString>& m_previous;
    bool m_stopped = false;
};

// The largest count a quantity may hold: the one every count the seller types is read against.
using CountText::kLargestCount;

// A quantity field: empty is 0; otherwise a whole number from 0 to the
// largest count, written with or without a fraction of zeros ("2", "2.00").
// Nothing, with the reason, else: a fraction ("2.5") is not cut to its whole
// part, since the file would then list fewer units than it says.
std::optional<qint64> readQuantity(const QString& field, QString* refusal) {
    const QString text = field.trimmed();
    if (text.isEmpty()) return 0;
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!number.match(text).hasMatch()) {
        *refusal = QStringLiteral("the quantity \u201C%1\u201D is not a number").arg(field);
        return std::nullopt;
    }
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        for (const QChar c : QStringView(text).mid(point + 1)) {
            if (c != QLatin1Char('0')) {
                *refusal = QStringLiteral("the quantity %1 is not a whole number").arg(text);
                return std::nullopt;
            }
        }
    }
    QStringView whole = QStringView(text).left(point >= 0 ? point : text.size());
    if (whole.startsWith(QLatin1Char('+'))) whole = whole.mid(1);
    if (whole.isEmpty() || whole == QLatin1String("-")) return 0;  // ".0", "-.0"
    const CountText::Read read = CountText::read(whole, kLargestCount);
    switch (read.reading) {
    case CountText::Reading::Count:
        return read.value;
    case CountText::Reading::Negative:
        *refusal = QStringLiteral("the quantity %1 is below 0").arg(text);
        return std::nullopt;
    case CountText::Reading::AboveBound:
        *refusal = QStringLiteral("the quantity %1 is above the largest count, %2").arg(text).arg(kLargestCount);
        return std::nullopt;
    case CountText::Reading::NotANumber:
        break;
    }
    *refusal = QStringLiteral("the quantity \u201C%1\u201D is not a number").arg(field);
    return std::nullopt;
}

// A money field the file gives: empty, or an amount that reads as a number
// ("12.50", "$1,299.00"). False, with the reason, else.
bool isAmount(const QString& field, const char* what, QString* refusal) {
    bool ok = false;
    Utilities::currency2Float(field, &ok);
    if (ok) return true;
    *refusal = QStringLiteral("the %1 \u201C%2\u201D is not a number").arg(QString::fromLatin1(what), field);
    return false;
}

// A row's ticket numbers with a merged line's added after them, each once.
QString joinTicketNumbers(const QString& row, const QString& line) {
    QStringList numbers;
    for (const QString& list : {row, line}) {
        for (const QString& piece : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString number = piece.trimmed();
            if (!number.isEmpty() && !numbers.contains(number)) numbers.append(number);
        }
    }
    return numbers.join(QLatin1Char(','));
}

// A line merged into a row: a value the row lacks it takes from the line;
// one it holds otherwise it keeps, and the summary names it ("price 9.99
// (the line's 12.50)").
QStringList mergeValues(const OrvantaProduct& line, ScanListObject& row) {
    QStringList kept;
    const auto merge = [&](const char* what, const QString& lineValue, const QString& rowValue,
                           void (ScanListObject::*set)(const QString&)) {
        const QString value = lineValue.trimmed();
        if (value.isEmpty() || value == rowValue.trimmed()) return;
        if (rowValue.trimmed().isEmpty()) {
            (row.*set)(lineValue);
            return;
        }
        kept << QStringLiteral("%1 %2 (the line's %3)").arg(QString::fromLatin1(what), rowValue, lineValue);
    };
    merge("price", line.priceTotal, row.priceTotal(), &ScanListObject::setPriceTotal);
    merge("cost per unit", line.pricePerUnit, row.pricePerUnit(), &ScanListObject::setPricePerUnit);
    merge("minimum price", line.min, row.min(), &ScanListObject::setMin);
    merge("maximum price", line.max, row.max(), &ScanListObject::setMax);
    merge("list price", line.listprice, row.listprice(), &ScanListObject::setListprice);
    merge("note", line.note, row.note(), &ScanListObject::setNote);
    return kept;
}

bool isBlank(const LineFieldViews& fields) {
    for (const QStringView field : fields) {
        if (!field.trimmed().isEmpty()) return false;
    }
    return true;
}

// The record of one line, or nothing when the line is not accepted; then
// `refusal` says why (it stays empty for a blank line). previous: the texts
// each column held on the line read before (kept by the caller from line to
// line). `knownCondition` is false when the condition was taken as New
// because the program does not know it.
//
// `strict` (a list the seller imports): a quantity or price that is no
// number, or a quantity outside 0 to the largest count, refuses the line.
// Otherwise (a sent list the program wrote, read back) the quantity is its
// leading whole number held within the counts and money fields stay as
// they are, so no line the program listed is dropped: the readers of a sent
// list (its summary, labels, export, a workflow made from it, its failed
// items) have no place to name a refused line, and would lose it.
std::optional<OrvantaProduct> readPlannedRow(const LineFieldViews& fields, const ColumnPlan& c, qint64 lineIndex,
                                             QList<QString>* previous, QString* refusal, bool* knownCondition,
                                             bool strict) {
    refusal->clear();
    *knownCondition = true;
    if (isBlank(fields)) return std::nullopt;
    // A line that ends before a column a row needs (its SKU, product id,
    // condition, quantity or price) is refused; one that ends later keeps
    // the fields before the end, and the later ones stay empty.
    int firstMissing = -1;
    for (const int column : {c.skuCheck, c.productIdCheck, c.conditionCheck, c.quantity, c.price, c.sku, c.productId}) {
        if (column >= fields.size() && (firstMissing < 0 || column < firstMissing)) firstMissing = column;
    }
    if (firstMissing >= 0) {
        *refusal = QStringLiteral("the line ends before its column \u201C%1\u201D (it has %2 fields)")
                       .arg(c.names.value(firstMissing), QString::number(fields.size()));
        return std::nullopt;
    }
    LineFields line(fields, previous);
    const QString sku = line.take(c.skuCheck, QString());
    if (sku.isEmpty()) {
        *refusal = QStringLiteral("it has no MSKU");
        return std::nullopt;
    }
    const QString productId = ImportExportFunctions::FixBarcode(line.take(c.productIdCheck, QString()));
    const QString conditionField = line.take(c.conditionCheck, QString());
    if (productId.isEmpty()) {
        *refusal = QStringLiteral("it has no product id");
        return std::nullopt;
    }
    if (conditionField.isEmpty()) {
        *refusal = QStringLiteral("it has no condition");
        return std::nullopt;
    }

    // The marketplace takes SKUs of at most 40 characters: a longer one would
    // be shown and kept in full but listed cut, so the listing would carry
    // a SKU the list does not.
    if (strict && sku.size() > UtilitiesSKU::kMaxSKULength) {
        *refusal = QStringLiteral("its SKU \u201C%1\u201D is longer than the %2 characters the marketplace takes")
                       .arg(sku)
                       .arg(UtilitiesSKU::kMaxSKULength);
        return std::nullopt;
    }

    OrvantaProduct p;
    const QString quantityField = line.take(c.quantity, QStringLiteral("0"));
    const std::optional<qint64> quantity =
        strict ? readQuantity(quantityField, refusal) : std::optional<qint64>(NSString::intValue(quantityField));
    if (!quantity) return std::nullopt;
    p.rowno = static_cast<quint32>(lineIndex + 1);
    p.mSKU = line.take(c.sku, QString());
    p.title = line.take(c.title, QStringLiteral(""));
    p.pricePerUnit = line.take(c.cost, c.costFallback);
    if (strict && c.cost >= 0 && !isAmount(p.pricePerUnit, "cost per unit", refusal)) return std::nullopt;
    p.rank = line.take(c.rank, QStringLiteral(""));
    p.isreplist = false;
    p.isdiscard = false;
    p.productType = line.take(c.productType, QString());
    if (p.productType == QLatin1String("2")) {
        p.productTypeMessage = QStringLiteral("ISBN");
    } else if (p.productType == QLatin1String("3")) {
        p.productTypeMessage = QStringLiteral("UPC");
    } else if (p.productType == QLatin1String("4")) {
        p.productTypeMessage = QStringLiteral("EAN");
    } else {
        p.productTypeMessage = QStringLiteral("ASIN");
    }
    // Both spellings usually name one column: its fixed id is at hand.
    const QString productIdField = line.take(c.productId, QString());
    p.productID = c.productId == c.productIdCheck ? productId : ImportExportFunctions::FixBarcode(productIdField);
    p.priceTotal = line.take(c.price, QStringLiteral(""));
    if (strict && c.price >= 0 && !isAmount(p.priceTotal, "price", refusal)) return std::nullopt;
    p.quantity = QString::number(*quantity);
    p.taxCode = line.take(c.taxCode, QStringLiteral(""));
    *knownCondition = ImportExportFunctions::readCondition(conditionField, &p.condition, &p.conditionMessage);
    p.min = line.take(c.min, c.minFallback);
    if (strict && c.min >= 0 && !isAmount(p.min, "minimum price", refusal)) return std::nullopt;
    p.max = line.take(c.max, c.maxFallback);
    if (strict && c.max >= 0 && !isAmount(p.max, "maximum price", refusal)) return std::nullopt;
    p.note = line.take(c.note, QStringLiteral(""));
    p.fulFillBy = QStringLiteral("");
    p.supplier = line.take(c.supplier, QStringLiteral(""));
    p.datepurchased = line.take(c.datePurchased, QStringLiteral(""));
    p.yourid = ImportExportFunctions::FixBarcode(line.take(c.yourId, QStringLiteral("")));
    p.fnsku = line.take(c.fnsku, QStringLiteral(""));
    p.listmode = line.take(c.listMode, QStringLiteral("Bulk"));
    p.markup = line.take(c.markup, QStringLiteral("0.0"));
    p.fee = line.take(c.fee, QStringLiteral("0.0"));
    p.profit = line.take(c.profit, QStringLiteral("0.0"));
    p.ticket_number = line.take(c.ticket, QStringLiteral(""));
    p.listprice = line.take(c.listPrice, QStringLiteral(""));
    if (strict && c.listPrice >= 0 && !isAmount(p.listprice, "list price", refusal)) return std::nullopt;
    p.weight = NSString::floatValue(line.take(c.weight, QString()));
    // Lists written before the column existed lack it: it alone may be missing.
    p.countryoforigin = line.takeOrEmpty(c.country);
    p.expdate = line.take(c.expDate, QStringLiteral(""));
    return p;
}

// The lines of a file's text as views into it: split at line feeds, each
// losing one carriage return before its line feed; a text without any line
// feed is split at every line or paragraph separator instead.
QList<QStringView> splitLineViews(QStringView text) {
    QList<QStringView> lines;
    qsizetype start = 0;
    bool anyLineFeed = false;
    for (;;) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), start);
        if (feed < 0) break;
        anyLineFeed = true;
        QStringView line = text.sliced(start, feed - start);
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        lines.append(line);
        start = feed + 1;
    }
    if (anyLineFeed) {
        lines.append(text.sliced(start));
        return lines;
    }
    start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineSeparator(text.at(i))) continue;
        lines.append(text.sliced(start, i - start));
        start = i + 1;
    }
    lines.append(text.sliced(start));
    return lines;
}

}  // namespace

QStringList ImportExportFunctions::splitLines(const QString& text) {
    QStringList lines;
    for (const QStringView line : splitLineViews(text)) lines.append(line.toString());
    return lines;
}

ImportExportFunctions::HeaderMap ImportExportFunctions::headerMap(const QString& headerLine) {
    HeaderMap headers;
    const QStringList names = headerLine.split(QLatin1Char('\t'));
    for (int i = 0; i < names.size(); ++i) headers.insert(names.at(i), i);
    return headers;
}

bool ImportExportFunctions::readCondition(const QString& field, QString* number, QString* name) {
    const QString id = isAllDigits(field) ? field : Utilities::conditionIdForMessage(field);
    const QString message = Utilities::conditionMessageByID(id);
    if (number) *number = id;
    if (name) *name = message;
    // Known when the number names a condition and a name reads back to its number.
    if (Utilities::conditionIdForMessage(message) != id) return false;
    return isAllDigits(field) || message.compare(field, Qt::CaseInsensitive) == 0;
}

QString ImportExportFunctions::FixBarcode(const QString& identifier) {
    QString code = identifier;
    if (code.size() == 13) {
        code.remove(QLatin1Char('-'));
        code.remove(QLatin1Char(' '));
        if (code.size() == 13 && isAllDigits(code) &&
            (code.startsWith(QLatin1String("978")) || code.startsWith(QLatin1String("290")))) {
            code = Utilities::isbn13to10Quiet(code);
        }
    }
    switch (code.size()) {
    case 7: return QStringLiteral("000") + code;
    case 8: return QStringLiteral("00") + code;
    case 9:
    case 11: return QStringLiteral("0") + code;
    default: return code;
    }
}

bool ImportExportFunctions::isImportFileCorrect(const HeaderMap& headers) const {
    QString message;
    if (!hasAnyColumn(headers, "sku", "MSKU")) message = QStringLiteral("MSKU is missing");
    struct Required {
        const char* a;
        const char* b;
        const char* text;
    };
    static const Required kOthers[] = {{"productid", "Product ID", "Product ID is missing"},
                                       {"producttype", "Product Type", "Product Type is missing"},
                                       {"id", "ID", "ID is missing"},
                                       {"condition", "Condition", "Condition is missing"}};
    for (const Required& r : kOthers) {
        if (!hasAnyColumn(headers, r.a, r.b)) message += QStringLiteral("\n%1").arg(QString::fromLatin1(r.text));
    }
    if (message.isEmpty()) return true;
    Utilities::ShowMessage_title_isError(message, QStringLiteral("Error"), true);
    return false;
}

std::optional<OrvantaProduct> ImportExportFunctions::processRow_headers_rowno(const QStringList& fields,
                                                                              const HeaderMap& headers,
                                                                              qint64 lineIndex, QString* refusal) const {
    LineFieldViews views;
    for (const QString& field : fields) views.append(field);
    QList<QString> previous;
    QString reason;
    bool knownCondition = true;
    auto record = readPlannedRow(views, planColumns(headers), lineIndex, &previous, &reason, &knownCondition, true);
    if (refusal) *refusal = reason;
    return record;
}

std::optional<QString> ImportExportFunctions::decodeListText(const QByteArray& bytes, QString* encoding, QString* why) {
    // A byte-order mark says what the text is (a spreadsheet's "Unicode
    // text" is UTF-16 with one).
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes)) {
        if (*marked != QStringConverter::Utf8) {
            const QString name = QString::fromLatin1(QStringConverter::nameForEncoding(*marked));
            // A UTF-16 or UTF-32 file whose length is no whole number of its
            // units ends in a cut character, which the decoder leaves out
            // without a word: the file is not whole.
            const bool utf32 = *marked == QStringConverter::Utf32 || *marked == QStringConverter::Utf32LE ||
                               *marked == QStringConverter::Utf32BE;
            if (bytes.size() % (utf32 ? 4 : 2) != 0) {
                if (why) *why = QStringLiteral("the file is marked as %1 text but ends in a cut character").arg(name);
                return std::nullopt;
            }
            QStringDecoder decoder(*marked);
            const QString text = decoder.decode(bytes);
            if (decoder.hasError()) {
                if (why) *why = QStringLiteral("the file is marked as %1 text but is not").arg(name);
                return std::nullopt;
            }
            // As in a file without a mark, a NUL says it is no text file.
            if (text.contains(QChar(u'\0'))) {
                if (why) *why = QStringLiteral("the file is not a text file");
                return std::nullopt;
            }
            if (encoding) *encoding = name;
            return text;
        }
    }
    if (bytes.contains('\0')) {
        if (why) *why = QStringLiteral("the file is not a text file");
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (encoding) *encoding = QStringLiteral("UTF-8");
        return text;
    }
    // Not UTF-8: a spreadsheet's export in the Windows code page, where
    // every byte is one character (0x80 to 0x9F as that page has them).
    static const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    text.clear();
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const unsigned char b = static_cast<unsigned char>(byte);
        text.append(b >= 0x80 && b <= 0x9F ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b)));
    }
    if (encoding) *encoding = QStringLiteral("Windows-1252");
    return text;
}

std::optional<QList<OrvantaProduct>> ImportExportFunctions::importFile(const QString& path,
                                                                       ImportReport* report) const {
    return readListFile(path, report, false);
}

std::optional<QList<OrvantaProduct>> ImportExportFunctions::readListFile(const QString& path, ImportReport* report,
                                                                         bool strict) const {
    ImportReport local;
    ImportReport& r = report ? *report : local;
    r = ImportReport();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.nothingRead = QStringLiteral("the file cannot be read (%1)").arg(file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        r.nothingRead = QStringLiteral("the file cannot be read (%1)").arg(file.errorString());
        return std::nullopt;
    }

    QList<OrvantaProduct> records;
    try {
        QString why;
        const std::optional<QString> decoded = decodeListText(bytes, &r.encoding, &why);
        if (!decoded) {
            r.nothingRead = why;
            return records;
        }
        const QString& text = *decoded;
        // The lines are views into the text: nothing is copied but the
        // fields a record keeps.
        const QList<QStringView> lines = text.isEmpty() ? QList<QStringView>() : splitLineViews(text);
        // How many lines and the header, not the whole file: a list of
        // thousands of products would be one line of megabytes in the log.
        Log::write(QStringLiteral("importedRows = %1 lines, header: %2")
                       .arg(lines.size())
                       .arg(lines.isEmpty() ? QString() : lines.first().toString()));
        if (r.encoding != QLatin1String("UTF-8")) Log::write(QStringLiteral("List file read as %1").arg(r.encoding));
        if (lines.size() < 2) {
            r.nothingRead = lines.isEmpty() || lines.first().trimmed().isEmpty()
                                ? QStringLiteral("the file is empty")
                                : QStringLiteral("the file holds its header line only");
            return records;
        }

        const HeaderMap headers = headerMap(lines.first().toString());
        if (!isImportFileCorrect(headers)) {
            r.nothingRead = QStringLiteral("its header lacks a required column");
            return std::nullopt;
        }
        // The columns are found once for the whole file.
        const ColumnPlan plan = planColumns(headers);
        records.reserve(lines.size() - 1);
        LineFieldViews fields;
        QList<QString> previous;
        QString refusal;
        bool knownCondition = true;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            splitFields(lines.at(i), &fields);
            auto record = readPlannedRow(fields, plan, i, &previous, &refusal, &knownCondition, strict);
            // Line numbers as an editor shows them: the header is line 1.
            if (!record) {
                if (!refusal.isEmpty()) r.refused.append({i + 1, refusal});
                continue;
            }
            if (!knownCondition) {
                const int column = plan.conditionCheck;
                r.unknownConditions.append({i + 1, column < fields.size() ? fields.at(column).toString() : QString()});
            }
            records.append(std::move(*record));
        }
        if (records.isEmpty() && r.refused.isEmpty()) r.nothingRead = QStringLiteral("the file holds its header line only");
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    return records;
}

bool ImportExportFunctions::importFile_currentList(const QString& path,
                                                   const QList<ScanListObject*>* arrangedRows) const {
    ImportReport report;
    const auto records = readListFile(path, &report, true);
    const QString fileName = QFileInfo(path).fileName();
    // The header's missing columns were shown as they were found.
    const bool columnsShown = !records && QFile::exists(path) && report.nothingRead.startsWith(QLatin1String("its header"));
    const auto showSummary = [&](qint64 newRows, qint64 addedToRows) {
        const bool nothing = newRows + addedToRows == 0;
        if (nothing && report.nothingRead.isEmpty()) report.nothingRead = QStringLiteral("every line was refused");
        Utilities::ShowMessage_title_isError(report.summary(fileName, newRows, addedToRows), QStringLiteral("Import"),
                                             nothing || !report.refused.isEmpty());
    };
    if (!records || records->isEmpty()) {
        if (!columnsShown) showSummary(0, 0);
        return false;
    }

    bool saved = false;
    qint64 newRows = 0;
    qint64 addedToRows = 0;
    Dispatch::syncMain([&] {
        AppDelegate* app = AppDelegate::shared();
        StoreContext* context = app ? app->managedObjectContext() : nullptr;
        if (!context) return;
        const bool addToExisting = Utilities::isAdd2ExistingSKU();

        // New rows go after the highest number the stored list holds; when
        // that cannot be read, nothing is added that would number from 1 again.
        quint32 next = 0;
        StoreError fetchError;
        const QList<ScanListObject*> highest = context->fetchObjects<ScanListObject>(
            FetchRequest().sortedBy(QStringLiteral("rowno"), false).limit(1), &fetchError);
        if (!fetchError.isNull()) {
            Utilities::LogError_showMsg(fetchError.toString(), true);
            return;
        }
        if (!highest.isEmpty()) next = highest.first()->rowno();

        // The first shown row of each product id, condition name and SKU,
        // found once: a record adds to it instead of adding a row. A line of
        // another SKU is another unit of stock and a row of its own.
        using RowKey = std::pair<QString, std::pair<QString, QString>>;
        QHash<RowKey, ScanListObject*> firstShown;
        if (arrangedRows && addToExisting) {
            firstShown.reserve(arrangedRows->size());
            for (ScanListObject* row : *arrangedRows) {
                if (!row) continue;
                const RowKey key(row->productID(), {row->conditionMessage(), row->mSKU()});
                if (!firstShown.contains(key)) firstShown.insert(key, row);
            }
        }

        // What this import changes, so that a failed save takes back only
        // that: nothing of it may wait for a later save, which would store it
        // a second time once the seller imports the file again.
        const QSet<StoreObject*> pendingBefore = context->pendingObjects();
        struct Merged {
            ScanListObject* row;
            QString quantity;
            QString tickets;
        };
        QList<Merged> merged;

        // A line's ticket numbers name its item: a number that names another
        // item (TicketNumbersHeld::Holders) refuses the line. A number taken
        // is held from then on, so the numbering never hands it out again
        // once its row is gone.
        QStringList fileNumbers;
        for (const OrvantaProduct& record : *records) fileNumbers << PrintTicketUtils::ticketNumbersOf(record.ticket_number);
        TicketNumbersHeld::Holders holders(context, fileNumbers);
        QStringList held;
        const auto refusalOf = [&](const OrvantaProduct& line, const ScanListObject* into) -> QString {
            for (const QString& number : PrintTicketUtils::ticketNumbersOf(line.ticket_number)) {
                if (QString why = holders.refusal(number, line.mSKU, into); !why.isEmpty()) return why;
            }
            return QString();
        };
        const auto takeNumbers = [&](const OrvantaProduct& line, const ScanListObject* into) {
            for (const QString& number : PrintTicketUtils::ticketNumbersOf(line.ticket_number)) {
                holders.take(number, into);
                if (!held.contains(number)) held.append(number);
            }
        };
        for (const OrvantaProduct& record : *records) {
            ScanListObject* existing =
                firstShown.value(RowKey(record.productID, {record.conditionMessage, record.mSKU}), nullptr);
            if (const QString why = refusalOf(record, existing); !why.isEmpty()) {
                report.refused.append({qint64(record.rowno), why});
                continue;
            }
            if (existing) {
                // The row takes the line's quantity on top of its own, and
                // its ticket numbers; a row whose own quantity is no count,
                // or a sum past the largest count, refuses the line.
                const CountText::Read held = CountText::read(existing->quantity(), kLargestCount);
                if (!held.ok()) {
                    report.refused.append({qint64(record.rowno),
                                           QStringLiteral("the row it adds to holds the quantity \u201C%1\u201D, "
                                                          "which is not a whole number from 0 to %2")
                                               .arg(existing->quantity())
                                               .arg(kLargestCount)});
                    continue;
                }
                const qint64 sum = CountText::add(held.value, CountText::read(record.quantity, kLargestCount).value);
                if (sum > kLargestCount) {
                    report.refused.append({qint64(record.rowno),
                                           QStringLiteral("the row it adds to would hold %1 units, above the largest "
                                                          "count, %2")
                                               .arg(sum)
                                               .arg(kLargestCount)});
                    continue;
                }
                merged.append({existing, existing->quantity(), existing->ticket_number()});
                takeNumbers(record, existing);
                existing->setQuantity(QString::number(sum));
                existing->setTicket_number(joinTicketNumbers(existing->ticket_number(), record.ticket_number));
                const QStringList notTaken = mergeValues(record, *existing);
                if (!notTaken.isEmpty()) {
                    report.mergedWithValuesNotTaken.append(
                        {qint64(record.rowno), QStringLiteral("added to the row of %1, which keeps its %2")
                                                   .arg(existing->mSKU(), notTaken.join(QStringLiteral(", ")))});
                }
                ++addedToRows;
                continue;
            }
            auto* row = context->insertNewObject<ScanListObject>();
            record.convertToEntity(row);
            row->setRowno(++next);
            takeNumbers(record, row);
            ++newRows;
        }
        for (const QString& number : held) {
            TicketNumbersHeld::hold(context, {number}, RowTicketEdits::shelfCodeOf(number), TicketNumbersHeld::kImported);
        }
        std::sort(report.refused.begin(), report.refused.end(),
                  [](const ImportReport::Line& a, const ImportReport::Line& b) { return a.number < b.number; });

        StoreError error;
        if (context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
            saved = true;
            return;
        }
        // A row the seller had changed before keeps that change; every
        // other change of the import is taken back.
        for (auto it = merged.crbegin(); it != merged.crend(); ++it) {
            if (!pendingBefore.contains(it->row)) continue;
            it->row->setQuantity(it->quantity);
            it->row->setTicket_number(it->tickets);
        }
        context->rollbackObjectsPendingSince(pendingBefore);
        Log::write(QStringLiteral("List import of %1: not stored, taken back").arg(fileName));
        Utilities::LogError_showMsg(error.toString(), true);
    });
    if (saved) showSummary(newRows, addedToRows);
    return saved;
}
