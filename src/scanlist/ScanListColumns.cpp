/*
 * Supplies the one fixed table that gives the scan-list grid its columns in their starting order.
 */
#include "scanlist/ScanListColumns.h"

// The vector is built on the first call and each later call returns the same one, so callers may
// keep the reference but cannot change the entries. An identifier is no guide to its row field:
// "colCPU" shows "pricePerUnit" and "colId" shows "yourid", so take care which of the two a lookup
// uses. Moving a line here moves the column in the first layout.
const std::vector<ScanListColumn>& scanListColumns() {
    // The order and titles follow the list file, so the grid reads like it.
    static const std::vector<ScanListColumn> columns = {
        {"colRowNo", "rowno", "#", 40},
        {"colsku", "mSKU", "MSKU", 150},
        {"colTitle", "title", "Title", 240},
        {"colCPU", "pricePerUnit", "Cost Per Unit", 90},
        {"colRank", "rank", "Rank", 80},
        {"colProductId", "productID", "Product ID", 110},
        {"colProductType", "productType", "Product Type", 90},
        {"colPrice", "priceTotal", "Price", 70},
        {"colQty", "quantity", "Quantity", 65},
        {"colTaxCode", "taxCode", "Tax Code", 70},
        {"colCondition", "condition", "Condition", 75},
        {"colMin", "min", "Min", 60},
        {"colMax", "max", "Max", 60},
        {"colNote", "note", "Note", 200},
        {"colSupplier", "supplier", "Supplier", 110},
        {"colDatePurchased", "datepurchased", "Date Purchased", 100},
        {"colId", "yourid", "ID", 110},
        {"colfnsku", "fnsku", "FNSKU", 100},
        {"colmarkup", "markup", "Markup", 65},
        {"colfee", "fee", "Fee", 60},
        {"colprofit", "profit", "Profit", 65},
        {"colListMode", "listmode", "Listing Mode", 90},
        {"colTicket", "ticket_number", "Ticket Number", 110},
        {"colListPrice", "listprice", "List Price", 75},
        {"colCountryOfOrigin", "countryoforigin", "Country of Origin", 120},
        {"colWeight", "weight", "Weight", 65},
        {"colExpDate", "expdate", "Exp. Date", 90},
    };
    return columns;
}
