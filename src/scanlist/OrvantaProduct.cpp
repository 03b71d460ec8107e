/*
 * Copies a parsed list line into a scan-list row, one setter per field, with no checks or
 * conversions. Fields the record never received are copied too, so their defaults, such as weight
 * 0, are passed on as well.
 */
#include "scanlist/OrvantaProduct.h"

#include "app/store/StoreEntities.h"

void OrvantaProduct::convertToEntity(ScanListObject* row) const {
    // A null row is ignored silently; the caller gets no sign that nothing was copied.
    if (!row) return;
    row->setRowno(rowno);
    row->setTitle(title);
    row->setMSKU(mSKU);
    row->setPricePerUnit(pricePerUnit);
    row->setRank(rank);
    row->setProductID(productID);
    // Copied independently of productTypeMessage: neither is derived from the other, so whoever
    // fills the record must keep them consistent.
    row->setProductType(productType);
    row->setPriceTotal(priceTotal);
    row->setCondition(condition);
    row->setMax(max);
    row->setMin(min);
    row->setTaxCode(taxCode);
    row->setNote(note);
    row->setQuantity(quantity);
    row->setFulFillBy(fulFillBy);
    row->setConditionMessage(conditionMessage);
    row->setProductTypeMessage(productTypeMessage);
    row->setSupplier(supplier);
    row->setDatepurchased(datepurchased);
    row->setExpdate(expdate);
    row->setYourid(yourid);
    row->setWeight(weight);
    row->setTicket_number(ticket_number);
    row->setFnsku(fnsku);
    row->setIsdiscard(isdiscard);
    row->setIsreplist(isreplist);
    row->setListmode(listmode);
    row->setFee(fee);
    row->setFbafee(fbafee);
    row->setMffee(mffee);
    row->setFeepreview(feepreview);
    row->setMarkup(markup);
    row->setProfit(profit);
    row->setListprice(listprice);
    row->setCountryoforigin(countryoforigin);
    row->setPublisher(publisher);
}
