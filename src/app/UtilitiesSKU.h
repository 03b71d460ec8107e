#pragma once
#include "app/SupplierObject.h"

#include <QList>
#include <QString>

#include <optional>

// What the supplier file holds, as read by the one supplier-file reader.
struct SupplierFileContents {
    bool exists = false;    // something is at the supplier file's path
    bool readable = false;  // it was read; a file that exists but is unreadable must never be overwritten
    QList<SupplierObject> suppliers;
};

// SKU pattern expansion and the supplier list (class-level operations of
// Utilities, see Utilities.h).
class UtilitiesSKU {
public:
    // The longest SKU the marketplace takes.
    static constexpr int kMaxSKULength = 40;

    // The setting `SKUPattern` trimmed; when it is missing or empty the
    // default pattern "[PREFIX]-[SEQUENCE:4]-[MONTH]-[DAY]-[YEAR]" is stored
    // (with `SKUSeparator` "-") and written through.
    static QString getSKUPattern();

    // The SKU for a new row: every token of the pattern replaced by its value.
    // conditionMessage is the condition's code (`Condition::message`), nothing
    // for no condition; supplier is nothing when no supplier is chosen.
    // "[TICKETNUMBER]" stays in the SKU for the caller to fill. Today's date
    // is the Clock's now in local time.
    static QString BuildSKU_con_sup_cpu_price(const QString& salesRank, const std::optional<QString>& conditionMessage,
                                              const std::optional<SupplierObject>& supplier, float cpu, float price);

    // The number as decimal text, zero-padded on the left to the width
    // (width 1 or less: no padding; 10 or more: pads to 10).
    static QString BuildSKuPrefix_skulenght(qint64 number, int width);

    // The supplier of the first line whose name field equals the name exactly.
    static std::optional<SupplierObject> getSupplierByName(const QString& name);

    // The one reader of the supplier file: UTF-8, or Latin-1 when the bytes
    // are not valid UTF-8; lines split at line feeds (a trailing carriage
    // return dropped); every line with at least two tab-separated fields is a
    // supplier (index, name, code), in file order.
    static SupplierFileContents readSupplierFile();

    static bool hasTicketNumberInSKU();
    static bool isAdd2ExistingSKU();
    static bool isDetailedListing();

    static QString NormalizeSKU(const QString& sku);
    static QString DenormalizeSKU(const QString& sku);

    // Yes when the SKU assembled from its parts has at most 40 characters.
    static bool isSKUValid_skuprefix2_sequencenumber_salerank_NoHyphen_SKULenght(const QString& skuPrefix,
                                                                                 const QString& skuPrefix2,
                                                                                 qint64 sequenceNumber,
                                                                                 const QString& salesRank,
                                                                                 bool noHyphen, int skuLength);
};
