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
#include <QStringDecoder>

#include <exception>
#include <initializer_list>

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

// Fills a record field by field from one line's fields. A recognised column
// whose position lies beyond the end of the line ends the filling.
class LineFields {
public:
    LineFields(const QStringList& fields, const ImportExportFunctions::HeaderMap& headers)
        : m_fields(fields), m_headers(headers) {}

    bool stopped() const { return m_stopped; }

    // The field of the first named column; the fallback when the header has
    // none of the names. Once a column lies beyond the line, stops.
    QString take(std::initializer_list<const char*> names, const QString& fallback) {
        if (m_stopped) return {};
        const int column = columnOf(m_headers, names);
        if (column < 0) return fallback;
        if (column >= m_fields.size()) {
            m_stopped = true;
            return {};
        }
        return m_fields.at(column);
    }

    // As take(), but a line too short for the column gives the empty text
    // and goes on.
    QString takeOrEmpty(std::initializer_list<const char*> names) {
        if (m_stopped) return {};
        const int column = columnOf(m_headers, names);
        if (column < 0 || column >= m_fields.size()) return QStringLiteral("");
        return m_fields.at(column);
    }

private:
    const QStringList& m_fields;
    const ImportExportFunctions::HeaderMap& m_headers;
    bool m_stopped = false;
};

}  // namespace

QStringList ImportExportFunctions::splitLines(const QString& text) {
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = unified.split(QLatin1Char('\n'));
    if (lines.size() != 1) return lines;
    lines.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < unified.size(); ++i) {
        if (!isLineSeparator(unified.at(i))) continue;
        lines.append(unified.mid(start, i - start));
        start = i + 1;
    }
    lines.append(unified.mid(start));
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
            code = Utilities::isbn13to10(code);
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
    LineFields line(fields, headers);
    const QString sku = line.take({"MSKU", "sku"}, QString());
    if (line.stopped() || sku.isEmpty()) return std::nullopt;
    const QString productId = FixBarcode(line.take({"productid", "Product ID"}, QString()));
    const QString conditionField = line.take({"condition", "Condition"}, QString());
    if (line.stopped() || productId.isEmpty() || conditionField.isEmpty()) return std::nullopt;

    OrvantaProduct p;
    // Each step reads its column; once a column lies beyond the line, the
    // record keeps what was filled before it.
    const QString quantityField = line.take({"Quantity", "qty"}, QStringLiteral("0"));
    if (line.stopped()) return p;
    const int quantity = NSString::intValue(quantityField);
    p.rowno = static_cast<quint32>(lineIndex + 1);
    p.mSKU = line.take({"MSKU", "sku"}, QString());
    if (line.stopped()) return p;
    p.title = line.take({"Title", "title"}, QStringLiteral(""));
    if (line.stopped()) return p;
    p.pricePerUnit = line.take({"Cost Per Unit", "cpu"}, ImportExportSettings::pricePerUnit());
    if (line.stopped()) return p;
    p.rank = line.take({"Rank", "rank"}, QStringLiteral(""));
    if (line.stopped()) return p;
    p.isreplist = false;
    p.isdiscard = false;
    p.productType = line.take({"Product Type", "producttype"}, QString());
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
    p.productID = FixBarcode(line.take({"Product ID", "productid"}, QString()));
    if (line.stopped()) return p;
    p.priceTotal = line.take({"Price", "price"}, QStringLiteral(""));
    if (line.stopped()) return p;
    p.quantity = QString::number(quantity);
    p.taxCode = line.take({"Tax Code", "taxcode"}, QStringLiteral(""));
    if (line.stopped()) return p;
    readCondition(conditionField, &p.condition, &p.conditionMessage);
    p.min = line.take({"Min", "minprice"}, ImportExportSettings::minPrice());
    if (line.stopped()) return p;
    p.max = line.take({"Max", "maxprice"}, ImportExportSettings::maxPrice());
    if (line.stopped()) return p;
    p.note = line.take({"Note", "note"}, QStringLiteral(""));
    if (line.stopped()) return p;
    p.fulFillBy = QStringLiteral("");
    p.supplier = line.take({"Supplier", "supplier"}, QStringLiteral(""));
    if (line.stopped()) return p;
    p.datepurchased = line.take({"Date Purchased", "datepurchased"}, QStringLiteral(""));
    if (line.stopped()) return p;
    p.yourid = FixBarcode(line.take({"ID", "id"}, QStringLiteral("")));
    if (line.stopped()) return p;
    p.fnsku = line.take({"FNSKU", "fnsku"}, QStringLiteral(""));
    if (line.stopped()) return p;
    p.listmode = line.take({"Listing Mode", "listingmode"}, QStringLiteral("Bulk"));
    if (line.stopped()) return p;
    p.markup = line.take({"Markup"}, QStringLiteral("0.0"));
    if (line.stopped()) return p;
    p.fee = line.take({"Fee"}, QStringLiteral("0.0"));
    if (line.stopped()) return p;
    p.profit = line.take({"Profit", "profit"}, QStringLiteral("0.0"));
    if (line.stopped()) return p;
    p.ticket_number = line.take({"Ticket Number", "ticket"}, QStringLiteral(""));
    if (line.stopped()) return p;
    p.listprice = line.take({"List Price"}, QStringLiteral(""));
    if (line.stopped()) return p;
    const QString weight = line.take({"Weight"}, QString());
    if (line.stopped()) return p;
    p.weight = NSString::floatValue(weight);
    p.countryoforigin = line.takeOrEmpty({"Country of Origin"});
    p.expdate = line.take({"Exp. Date", "expdate"}, QStringLiteral(""));
    return p;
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
        const QStringList lines = text.isEmpty() ? QStringList() : splitLines(text);
        Log::write(QStringLiteral("importedRows = %1").arg(lines.join(QStringLiteral(", "))));
        if (lines.size() < 2) return records;

        const HeaderMap headers = headerMap(lines.first());
        if (!isImportFileCorrect(headers)) return std::nullopt;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (auto record = processRow_headers_rowno(lines.at(i).split(QLatin1Char('\t')), headers, i)) {
                records.append(*record);
            }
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

        // New rows go after the highest number the stored list holds.
        quint32 next = 0;
        StoreError fetchError;
        const QList<ScanListObject*> highest = context->fetchObjects<ScanListObject>(
            FetchRequest().sortedBy(QStringLiteral("rowno"), false).limit(1), &fetchError);
        if (!highest.isEmpty()) next = highest.first()->rowno();

        for (const OrvantaProduct& record : *records) {
            ScanListObject* existing = nullptr;
            if (arrangedRows && addToExisting) {
                for (ScanListObject* row : *arrangedRows) {
                    if (row && row->productID() == record.productID &&
                        row->conditionMessage() == record.conditionMessage) {
                        existing = row;
                        break;
                    }
                }
            }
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
