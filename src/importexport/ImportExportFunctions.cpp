#include "importexport/ImportExportFunctions.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/NSStringExtras.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "importexport/ImportExportSettings.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QFile>
#include <QHash>
#include <QVarLengthArray>
#include <QStringDecoder>

#include <exception>
#include <initializer_list>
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

// The record of one line, or nothing when the line is not accepted.
// previous: the texts each column held on the line read before (kept by the
// caller from line to line).
std::optional<OrvantaProduct> readPlannedRow(const LineFieldViews& fields, const ColumnPlan& c, qint64 lineIndex,
                                             QList<QString>* previous) {
    LineFields line(fields, previous);
    const QString sku = line.take(c.skuCheck, QString());
    if (line.stopped() || sku.isEmpty()) return std::nullopt;
    const QString productId = ImportExportFunctions::FixBarcode(line.take(c.productIdCheck, QString()));
    const QString conditionField = line.take(c.conditionCheck, QString());
    if (line.stopped() || productId.isEmpty() || conditionField.isEmpty()) return std::nullopt;

    OrvantaProduct p;
    // Each step reads its column; once a column lies beyond the line, the
    // record keeps what was filled before it.
    const QString quantityField = line.take(c.quantity, QStringLiteral("0"));
    if (line.stopped()) return p;
    const int quantity = NSString::intValue(quantityField);
    p.rowno = static_cast<quint32>(lineIndex + 1);
    p.mSKU = line.take(c.sku, QString());
    if (line.stopped()) return p;
    p.title = line.take(c.title, QStringLiteral(""));
    if (line.stopped()) return p;
    p.pricePerUnit = line.take(c.cost, c.costFallback);
    if (line.stopped()) return p;
    p.rank = line.take(c.rank, QStringLiteral(""));
    if (line.stopped()) return p;
    p.isreplist = false;
    p.isdiscard = false;
    p.productType = line.take(c.productType, QString());
    if (line.stopped()) return p;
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
    if (line.stopped()) return p;
    p.productID = c.productId == c.productIdCheck ? productId : ImportExportFunctions::FixBarcode(productIdField);
    if (line.stopped()) return p;
    p.priceTotal = line.take(c.price, QStringLiteral(""));
    if (line.stopped()) return p;
    p.quantity = QString::number(quantity);
    p.taxCode = line.take(c.taxCode, QStringLiteral(""));
    if (line.stopped()) return p;
    ImportExportFunctions::readCondition(conditionField, &p.condition, &p.conditionMessage);
    p.min = line.take(c.min, c.minFallback);
    if (line.stopped()) return p;
    p.max = line.take(c.max, c.maxFallback);
    if (line.stopped()) return p;
    p.note = line.take(c.note, QStringLiteral(""));
    if (line.stopped()) return p;
    p.fulFillBy = QStringLiteral("");
    p.supplier = line.take(c.supplier, QStringLiteral(""));
    if (line.stopped()) return p;
    p.datepurchased = line.take(c.datePurchased, QStringLiteral(""));
    if (line.stopped()) return p;
    p.yourid = ImportExportFunctions::FixBarcode(line.take(c.yourId, QStringLiteral("")));
    if (line.stopped()) return p;
    p.fnsku = line.take(c.fnsku, QStringLiteral(""));
    if (line.stopped()) return p;
    p.listmode = line.take(c.listMode, QStringLiteral("Bulk"));
    if (line.stopped()) return p;
    p.markup = line.take(c.markup, QStringLiteral("0.0"));
    if (line.stopped()) return p;
    p.fee = line.take(c.fee, QStringLiteral("0.0"));
    if (line.stopped()) return p;
    p.profit = line.take(c.profit, QStringLiteral("0.0"));
    if (line.stopped()) return p;
    p.ticket_number = line.take(c.ticket, QStringLiteral(""));
    if (line.stopped()) return p;
    p.listprice = line.take(c.listPrice, QStringLiteral(""));
    if (line.stopped()) return p;
    const QString weight = line.take(c.weight, QString());
    if (line.stopped()) return p;
    p.weight = NSString::floatValue(weight);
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

void ImportExportFunctions::readCondition(const QString& field, QString* number, QString* name) {
    const QString id = isAllDigits(field) ? field : Utilities::conditionIdForMessage(field);
    if (number) *number = id;
    if (name) *name = Utilities::conditionMessageByID(id);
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
                                                                              qint64 lineIndex) const {
    LineFieldViews views;
    for (const QString& field : fields) views.append(field);
    QList<QString> previous;
    return readPlannedRow(views, planColumns(headers), lineIndex, &previous);
}

std::optional<QList<OrvantaProduct>> ImportExportFunctions::importFile(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;

    QList<OrvantaProduct> records;
    try {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError()) text.clear();
        // The lines are views into the text: nothing is copied but the
        // fields a record keeps.
        const QList<QStringView> lines = text.isEmpty() ? QList<QStringView>() : splitLineViews(text);
        // How many lines and the header, not the whole file: a list of
        // thousands of products would be one line of megabytes in the log.
        Log::write(QStringLiteral("importedRows = %1 lines, header: %2")
                       .arg(lines.size())
                       .arg(lines.isEmpty() ? QString() : lines.first().toString()));
        if (lines.size() < 2) return records;

        const HeaderMap headers = headerMap(lines.first().toString());
        if (!isImportFileCorrect(headers)) return std::nullopt;
        // The columns are found once for the whole file.
        const ColumnPlan plan = planColumns(headers);
        records.reserve(lines.size() - 1);
        LineFieldViews fields;
        QList<QString> previous;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            splitFields(lines.at(i), &fields);
            if (auto record = readPlannedRow(fields, plan, i, &previous)) records.append(std::move(*record));
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    return records;
}

bool ImportExportFunctions::importFile_currentList(const QString& path,
                                                   const QList<ScanListObject*>* arrangedRows) const {
    const auto records = importFile(path);
    if (!records || records->isEmpty()) return false;

    bool saved = false;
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

        // The first shown row of each product id and condition name, found
        // once: a record adds to it instead of adding a row.
        QHash<std::pair<QString, QString>, ScanListObject*> firstShown;
        if (arrangedRows && addToExisting) {
            firstShown.reserve(arrangedRows->size());
            for (ScanListObject* row : *arrangedRows) {
                if (!row) continue;
                const std::pair<QString, QString> key(row->productID(), row->conditionMessage());
                if (!firstShown.contains(key)) firstShown.insert(key, row);
            }
        }

        for (const OrvantaProduct& record : *records) {
            ScanListObject* existing =
                firstShown.isEmpty() ? nullptr
                                     : firstShown.value(std::pair(record.productID, record.conditionMessage), nullptr);
            if (existing) {
                existing->setQuantity(QString::number(NSString::intValue(existing->quantity()) + 1));
                continue;
            }
            auto* row = context->insertNewObject<ScanListObject>();
            record.convertToEntity(row);
            row->setRowno(++next);
        }

        StoreError error;
        if (context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
            saved = true;
            return;
        }
        Utilities::LogError_showMsg(error.toString(), true);
    });
    return saved;
}
