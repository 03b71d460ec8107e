#include "importids/ImportIDImporter.h"

#include "app/AppSettings.h"
#include "app/NSStringExtras.h"
#include "app/SKULimit.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "catalog/CatalogSettings.h"
#include "feeds/FeedSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "platform/CountText.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanRowTickets.h"

#include <QDate>

#include <exception>
#include <optional>
#include <stdexcept>

namespace {

const char* const kUSDate = "MM/dd/yyyy";

// A date setting read back in the form it was written; "" when it does not parse.
QString usDateText(const QString& stored) {
    if (stored.isEmpty()) return QString();
    const QDate date = QDate::fromString(stored, QLatin1String(kUSDate));
    return date.isValid() ? date.toString(QLatin1String(kUSDate)) : QString();
}

QString cents(float value) { return QString::asprintf("%.2f", double(value)); }

}  // namespace

// The settings every row takes, read once at the start of an import.
struct ImportIDImporter::Defaults {
    std::optional<SupplierObject> supplier;
    float pricePerUnit = 0;
    QString quantity;
    QString listPrice;
    QString taxCode;
    QString datePurchased;
    QString expiryDate;
    QString countryOfOrigin;
    bool ticketInSKU = false;
};

int ImportIDImporter::validCount(const QList<OVProductDetails>& records) {
    int n = 0;
    for (const OVProductDetails& r : records) n += r.isvalid ? 1 : 0;
    return n;
}

int ImportIDImporter::unpricedCount(const QList<OVProductDetails>& records) {
    int n = 0;
    for (const OVProductDetails& r : records) n += (r.isvalid && !r.priceError.isEmpty()) ? 1 : 0;
    return n;
}

int ImportIDImporter::restrictedCount(const QList<OVProductDetails>& records, bool restrict) {
    if (!restrict) return 0;
    int n = 0;
    for (const OVProductDetails& r : records) n += (r.isvalid && !r.restriction.isEmpty()) ? 1 : 0;
    return n;
}

quint32 ImportIDImporter::getRowCount() {
    StoreError error;
    const qint64 n = m_context.count(FetchRequest(ScanListObject::entityDescription().name()), &error);
    return n < 0 ? 0 : quint32(n);
}

std::optional<quint32> ImportIDImporter::highestRowNumber(StoreError* error) {
    const QList<ScanListObject*> highest =
        m_context.fetchObjects<ScanListObject>(FetchRequest().sortedBy(QStringLiteral("rowno"), false).limit(1), error);
    if (error && !error->isNull()) return std::nullopt;
    return highest.isEmpty() ? 0 : highest.first()->rowno();
}

std::optional<QList<ScanListObject*>> ImportIDImporter::insertRows(const Inputs& inputs, bool exclude) {
    QList<ScanListObject*> made;
    m_cutSKUs = 0;
    // Every row takes the main screen's quantity: a stored text that is no
    // count ("12abc", "-1", a code of twenty digits) is refused with its
    // reason before any row is made, never read as its leading digits.
    const std::optional<qint64> quantity = CountText::typed(FeedSettings().quantity(), CountText::kLargestCount);
    if (!quantity) return std::nullopt;
    // Rows continue after the highest number stored; a list whose numbers
    // cannot be read gets no rows that would number from 1 again.
    StoreError readError;
    const std::optional<quint32> highest = highestRowNumber(&readError);
    if (!highest) {
        Utilities::LogError_showMsg(readError.toString(), true);
        return std::nullopt;
    }
    quint32 rows = *highest;
    AppSettings app;
    qint64 counter = app.skuNumber();
    if (counter < 1) counter = 1;

    Defaults defaults;
    const ScanListSettings screen;
    const QString supplierName = screen.supplier();
    if (!supplierName.isEmpty()) defaults.supplier = Utilities::getSupplierByName(supplierName);
    defaults.pricePerUnit = Utilities::currency2Float(screen.pricePerUnit());
    defaults.quantity = QString::number(*quantity);
    defaults.listPrice = cents(NSString::floatValue(CatalogSettings().listPrice()));
    defaults.taxCode = screen.taxCode();
    defaults.datePurchased = usDateText(app.datePurchased());
    defaults.expiryDate = usDateText(screen.expiryDate());
    defaults.countryOfOrigin = screen.countryOfOrigin();
    defaults.ticketInSKU = Utilities::hasTicketNumberInSKU();
    m_defaults = &defaults;

    // New ticket numbers, their shelf counters and outbox records are saved
    // with the rows, in the caller's one save.
    PrintTicketUtils::OneSave oneSave;
    for (const OVProductDetails& record : inputs.records) {
        if (!record.isvalid || !record.priceError.isEmpty()) continue;
        if (inputs.restrict && exclude && !record.restriction.isEmpty()) continue;
        ScanListObject* row = m_context.insertNewObject<ScanListObject>();
        try {
            // The SKU builder reads the counter from the setting.
            if (app.skuNumber() != counter) app.setSKUNumber(counter);
            fillRow(*row, record, inputs, rows + 1);
            rows += 1;
            app.setSKUNumber(counter + 1);
            counter += 1;
            made.append(row);
        } catch (const std::exception& e) {
            m_context.deleteObject(row);
            Utilities::LogException_showMsg(e, true);
        }
    }
    m_defaults = nullptr;
    return made;
}

void ImportIDImporter::fillRow(ScanListObject& row, const OVProductDetails& record, const Inputs& inputs,
                               quint32 rowno) {
    const Defaults& d = *m_defaults;
    row.setRowno(rowno);
    row.setTitle(record.title);
    row.setRank(record.saleRank);
    row.setProductID(record.ASIN);
    row.setProductType(QStringLiteral("1"));
    row.setProductTypeMessage(QStringLiteral("ASIN"));
    row.setWeight(Utilities::currency2Float(record.weight));
    row.setYourid(record.sourceid);
    row.setSupplier(d.supplier ? d.supplier->suppliername : QStringLiteral(""));

    // The SKU: the replenished listing's, or the pattern's.
    QString sku;
    if (!record.replist_sku.isEmpty()) {
        sku = record.replist_sku;
    } else {
        const std::optional<QString> conditionMessage =
            inputs.condition ? std::optional<QString>(inputs.condition->message()) : std::nullopt;
        sku = Utilities::BuildSKU_con_sup_cpu_price(record.saleRank.isNull() ? QStringLiteral("") : record.saleRank,
                                                    conditionMessage, d.supplier, record.cpu, record.price);
    }
    if (!d.ticketInSKU) setSKU(row, sku, QString());

    row.setPricePerUnit(cents(d.pricePerUnit));
    row.setPriceTotal(cents(record.price));
    row.setCondition(inputs.condition ? QString::number(inputs.condition->index()) : QStringLiteral(""));
    row.setConditionMessage(inputs.condition ? inputs.condition->message() : QStringLiteral(""));
    row.setNote(inputs.note.isNull() ? QStringLiteral("") : inputs.note);
    row.setMin(cents(record.minprice));
    row.setMax(cents(record.maxprice));
    row.setTaxCode(d.taxCode.isEmpty() ? QStringLiteral("") : d.taxCode);
    row.setQuantity(d.quantity);
    row.setFulFillBy(QStringLiteral(""));
    row.setDatepurchased(d.datePurchased.isNull() ? QStringLiteral("") : d.datePurchased);
    row.setExpdate(d.expiryDate.isNull() ? QStringLiteral("") : d.expiryDate);
    row.setListprice(d.listPrice);
    row.setCountryoforigin(d.countryOfOrigin);

    // Fees are worked out again when the list is sent.
    const QString zero = QStringLiteral("0");
    row.setMffee(zero);
    row.setFbafee(zero);
    row.setFee(zero);
    row.setMarkup(zero);
    row.setFeepreview(zero);
    row.setProfit(cents(Utilities::currency2Float(row.priceTotal()) - Utilities::currency2Float(row.pricePerUnit())));
    row.setFnsku(record.replist_fnsku);
    row.setIsreplist(!record.replist_fnsku.isEmpty());

    // The ticket number is drawn last, once nothing of the row can fail any
    // more, so no number is used up by a row that is taken out again; it
    // goes to the ticket outbox at once, as a scanned row's does.
    if (d.ticketInSKU) {
        const QString ticket = ScanRowTickets::numberNewRow(&row, inputs.shelf);
        setSKU(row, sku, ticket);
        ScanRowTickets::recordNewRow(&row, inputs.shelf);
    }
}

void ImportIDImporter::setSKU(ScanListObject& row, const QString& sku, const QString& ticket) {
    bool cut = false;
    row.setMSKU(SKULimit::fit(sku, ticket, &cut));
    if (cut) ++m_cutSKUs;
}
