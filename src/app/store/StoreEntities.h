#pragma once
// Every entity of the model. Each declares its attributes once, in
// declaration order, as (name, setter, kind); the class's typed accessors
// (`mSKU()`, `setMSKU(...)`), its table, loading, saving and the upgrade of an
// older store file all come from that list.
//
// Numbers read as 0 (text as a null QString, dates as an invalid QDateTime,
// decimals as a null Decimal) while null; value(key).isValid() tells null
// apart, and setValue(key, QVariant()) sets null.
#include "app/store/StoreObject.h"

// ---------------------------------------------------------------- ScanListObject

#define ORV_ATTRIBUTES_ScanListObject(A)            \
    A(rowno, setRowno, UInt32)                      \
    A(title, setTitle, Text)                        \
    A(mSKU, setMSKU, Text)                          \
    A(pricePerUnit, setPricePerUnit, Text)          \
    A(rank, setRank, Text)                          \
    A(productID, setProductID, Text)                \
    A(productType, setProductType, Text)            \
    A(priceTotal, setPriceTotal, Text)              \
    A(condition, setCondition, Text)                \
    A(max, setMax, Text)                            \
    A(min, setMin, Text)                            \
    A(taxCode, setTaxCode, Text)                    \
    A(note, setNote, Text)                          \
    A(quantity, setQuantity, Text)                  \
    A(fulFillBy, setFulFillBy, Text)                \
    A(conditionMessage, setConditionMessage, Text)  \
    A(productTypeMessage, setProductTypeMessage, Text) \
    A(supplier, setSupplier, Text)                  \
    A(datepurchased, setDatepurchased, Text)        \
    A(expdate, setExpdate, Text)                    \
    A(yourid, setYourid, Text)                      \
    A(weight, setWeight, Float)                     \
    A(ticket_number, setTicket_number, Text)        \
    A(fnsku, setFnsku, Text)                        \
    A(isdiscard, setIsdiscard, Bool)                \
    A(isreplist, setIsreplist, Bool)                \
    A(listmode, setListmode, Text)                  \
    A(fee, setFee, Text)                            \
    A(fbafee, setFbafee, Text)                      \
    A(mffee, setMffee, Text)                        \
    A(feepreview, setFeepreview, Text)              \
    A(markup, setMarkup, Text)                      \
    A(profit, setProfit, Text)                      \
    A(listprice, setListprice, Text)                \
    A(countryoforigin, setCountryoforigin, Text)    \
    A(publisher, setPublisher, Text)

// One row of the scan list.
class ScanListObject : public StoreObject {
    ORV_STORE_ENTITY(ScanListObject, ORV_ATTRIBUTES_ScanListObject)
    // Derived key "isAllowEdit": true exactly when the row is not a
    // replenishment row. Observers are told when isreplist or fnsku changes.
    bool isAllowEdit() const { return !isreplist(); }
};

// ---------------------------------------------------------------- Amazon

#define ORV_ATTRIBUTES_Amazon(A)                           \
    A(merchantid, setMerchantid, Text)                     \
    A(marketplaceid, setMarketplaceid, Text)               \
    A(access_token, setAccess_token, Text)                 \
    A(refresh_token, setRefresh_token, Text)               \
    A(token_expire_utc, setToken_expire_utc, Date)         \
    A(session_access_token, setSession_access_token, Text) \
    A(session_AccessId, setSession_AccessId, Text)         \
    A(session_Secret, setSession_Secret, Text)             \
    A(session_expire_utc, setSession_expire_utc, Date)     \
    A(mwsauthtoken, setMwsauthtoken, Text)

// One connected seller account per marketplace.
class Amazon : public StoreObject {
    ORV_STORE_ENTITY(Amazon, ORV_ATTRIBUTES_Amazon)
};

// ---------------------------------------------------------------- APIUsage

#define ORV_ATTRIBUTES_APIUsage(A)               \
    A(errorcode, setErrorcode, Int)              \
    A(id, setId, Text)                           \
    A(isok, setIsok, Bool)                       \
    A(apiname, setApiname, Text)                 \
    A(sellerid, setSellerid, Text)               \
    A(marketplaceid, setMarketplaceid, Text)

// One marketplace API call.
class APIUsage : public StoreObject {
    ORV_STORE_ENTITY(APIUsage, ORV_ATTRIBUTES_APIUsage)
};

// ---------------------------------------------------------------- ActiveSTA

#define ORV_ATTRIBUTES_ActiveSTA(A)              \
    A(inboundPlanId, setInboundPlanId, Text)     \
    A(skus, setSkus, Number)                     \
    A(items, setItems, Number)

class ActiveSTA : public StoreObject {
    ORV_STORE_ENTITY(ActiveSTA, ORV_ATTRIBUTES_ActiveSTA)
};

// ---------------------------------------------------------------- Batch

#define ORV_ATTRIBUTES_Batch(A)                          \
    A(packingoptionid, setPackingoptionid, Text)         \
    A(discount, setDiscount, Decimal)                    \
    A(planname, setPlanname, Text)                       \
    A(isready, setIsready, Bool)                         \
    A(mark_deleted, setMark_deleted, Number)             \
    A(scanned, setScanned, Number)                       \
    A(fee, setFee, Decimal)                              \
    A(batchid, setBatchid, Text)                         \
    A(qty, setQty, Int)                                  \
    A(placementoptionid, setPlacementoptionid, Text)     \
    A(freightclass, setFreightclass, Text)               \
    A(created, setCreated, Date)                         \
    A(skus, setSkus, Int)                                \
    A(inboundplanid, setInboundplanid, Text)             \
    A(isltl, setIsltl, Number)                           \
    A(declarevalue, setDeclarevalue, Decimal)            \
    A(name, setName, Text)

// One local Send-to-Amazon batch.
class Batch : public StoreObject {
    ORV_STORE_ENTITY(Batch, ORV_ATTRIBUTES_Batch)
};

// ---------------------------------------------------------------- BatchDetails

#define ORV_ATTRIBUTES_BatchDetails(A)           \
    A(active, setActive, Bool)                   \
    A(condition, setCondition, Text)             \
    A(sku, setSku, Text)                         \
    A(id, setId, Text)                           \
    A(note, setNote, Text)                       \
    A(labelowner, setLabelowner, Text)           \
    A(barcode, setBarcode, Text)                 \
    A(prepowner, setPrepowner, Text)             \
    A(batchid, setBatchid, Text)                 \
    A(name, setName, Text)                       \
    A(qty, setQty, Int)                          \
    A(url, setUrl, Text)                         \
    A(fnsku, setFnsku, Text)                     \
    A(asin, setAsin, Text)                       \
    A(weight, setWeight, Decimal)                \
    A(exp, setExp, Text)

// One SKU line of a batch.
class BatchDetails : public StoreObject {
    ORV_STORE_ENTITY(BatchDetails, ORV_ATTRIBUTES_BatchDetails)
    // Working fields that live only on the object in memory; never stored
    // and never a pending change.
    QString prepCategory() const { return m_prepCategory; }
    void setPrepCategory(const QString& value) { m_prepCategory = value; }
    qint32 isGetPrep() const { return m_isGetPrep; }
    void setIsGetPrep(qint32 value) { m_isGetPrep = value; }

private:
    QString m_prepCategory;
    qint32 m_isGetPrep = 0;
};

// ---------------------------------------------------------------- BoxContent

#define ORV_ATTRIBUTES_BoxContent(A)             \
    A(rowid, setRowid, Text)                     \
    A(condition, setCondition, Text)             \
    A(exp, setExp, Text)                         \
    A(url, setUrl, Text)                         \
    A(box, setBox, Int)                          \
    A(shipmentid, setShipmentid, Text)           \
    A(sku, setSku, Text)                         \
    A(isbn, setIsbn, Text)                       \
    A(qty, setQty, Int)                          \
    A(fnsku, setFnsku, Text)                     \
    A(asin, setAsin, Text)                       \
    A(upc, setUpc, Text)                         \
    A(ean, setEan, Text)                         \
    A(po, setPo, Text)                           \
    A(scandate, setScandate, Date)               \
    A(display_ord, setDisplay_ord, Number)       \
    A(name, setName, Text)                       \
    A(batchid, setBatchid, Text)                 \
    A(marketplaceid, setMarketplaceid, Text)

// One scanned line in a box.
class BoxContent : public StoreObject {
    ORV_STORE_ENTITY(BoxContent, ORV_ATTRIBUTES_BoxContent)
};

// ---------------------------------------------------------------- Boxes

#define ORV_ATTRIBUTES_Boxes(A)                  \
    A(weight, setWeight, Decimal)                \
    A(box, setBox, Int)                          \
    A(lenght, setLenght, Decimal)                \
    A(height, setHeight, Decimal)                \
    A(width, setWidth, Decimal)                  \
    A(packinggroupid, setPackinggroupid, Text)   \
    A(completed, setCompleted, Bool)

// One box of a pack group.
class Boxes : public StoreObject {
    ORV_STORE_ENTITY(Boxes, ORV_ATTRIBUTES_Boxes)
};

// ---------------------------------------------------------------- Category

#define ORV_ATTRIBUTES_Category(A)               \
    A(name, setName, Text)                       \
    A(active, setActive, Bool)                   \
    A(ord, setOrd, Int)                          \
    A(id, setId, Int)

// A condition-note category.
class Category : public StoreObject {
    ORV_STORE_ENTITY(Category, ORV_ATTRIBUTES_Category)
};

// ---------------------------------------------------------------- Condition

#define ORV_ATTRIBUTES_Condition(A)              \
    A(message, setMessage, Text)                 \
    A(index, setIndex, Int)                      \
    A(creationDate, setCreationDate, Date)

// One selectable item condition. creationDate is the moment the object was
// made (also when made without a context).
class Condition : public StoreObject {
    ORV_STORE_ENTITY(Condition, ORV_ATTRIBUTES_Condition)
};

// ---------------------------------------------------------------- ConditionNotes

#define ORV_ATTRIBUTES_ConditionNotes(A)                              \
    A(index, setIndex, Int)                                           \
    A(message, setMessage, Text)                                      \
    A(creationDate, setCreationDate, Date)                            \
    A(associatedConditionMessage, setAssociatedConditionMessage, Text)

// A saved condition note. creationDate is set like Condition's.
class ConditionNotes : public StoreObject {
    ORV_STORE_ENTITY(ConditionNotes, ORV_ATTRIBUTES_ConditionNotes)
    // Derived key "displayMessage": associatedConditionMessage when not
    // empty, else message when not empty, else "". Observers are told when
    // message or associatedConditionMessage changes.
    QString displayMessage() const;
};

// ---------------------------------------------------------------- Feed

#define ORV_ATTRIBUTES_Feed(A)                               \
    A(readycount, setReadycount, Int)                        \
    A(lastupdate, setLastupdate, Date)                       \
    A(amzid, setAmzid, Number)                               \
    A(processed, setProcessed, Number)                       \
    A(uploaddate, setUploaddate, Date)                       \
    A(staid, setStaid, Text)                                 \
    A(feedtype, setFeedtype, Text)                           \
    A(listfile, setListfile, Text)                           \
    A(batchid, setBatchid, Text)                             \
    A(successful, setSuccessful, Int)                        \
    A(resultFeedDocumentId, setResultFeedDocumentId, Text)   \
    A(failedcount, setFailedcount, Int)                      \
    A(skucount, setSkucount, Int)                            \
    A(status, setStatus, Text)                               \
    A(haserror, setHaserror, Bool)                           \
    A(feedname, setFeedname, Text)                           \
    A(items, setItems, Int)                                  \
    A(marketplaceid, setMarketplaceid, Text)

// One submitted listing feed.
class Feed : public StoreObject {
    ORV_STORE_ENTITY(Feed, ORV_ATTRIBUTES_Feed)
};

// ---------------------------------------------------------------- FeedSKU

#define ORV_ATTRIBUTES_FeedSKU(A)                \
    A(sku, setSku, Text)                         \
    A(feedid, setFeedid, Text)                   \
    A(lastupdate, setLastupdate, Date)           \
    A(isdone, setIsdone, Bool)                   \
    A(errors, setErrors, Text)                   \
    A(asin, setAsin, Text)                       \
    A(yourid, setYourid, Text)

// One SKU of a submitted feed.
class FeedSKU : public StoreObject {
    ORV_STORE_ENTITY(FeedSKU, ORV_ATTRIBUTES_FeedSKU)
};

// ---------------------------------------------------------------- ListingSend

#define ORV_ATTRIBUTES_ListingSend(A)            \
    A(listingid, setListingid, Text)             \
    A(sentat, setSentat, Date)                   \
    A(feedtype, setFeedtype, Text)               \
    A(displayname, setDisplayname, Text)         \
    A(mytype, setMytype, Text)                   \
    A(isfba, setIsfba, Bool)                     \
    A(issta, setIssta, Bool)                     \
    A(skus, setSkus, Text)                       \
    A(skucount, setSkucount, Int)                \
    A(items, setItems, Int)                      \
    A(feedid, setFeedid, Text)                   \
    A(marketplaceid, setMarketplaceid, Text)     \
    A(stage, setStage, Int)

// A listing of the scan list written down before its feed is sent, and
// removed with the rows once the listing is settled: the SKUs of its rows
// (one a line), the marketplace's feed type, the kind of listing, when the
// feed was sent (on this machine's clock), how far its requests got (`stage`,
// ListingSendRecord::Stage; empty in a record of an older run: the create-feed
// request may have left) and the feed id once a reply or the marketplace's
// list of feeds names it.
class ListingSend : public StoreObject {
    ORV_STORE_ENTITY(ListingSend, ORV_ATTRIBUTES_ListingSend)
};

// ---------------------------------------------------------------- Mapping

#define ORV_ATTRIBUTES_Mapping(A)                \
    A(upc, setUpc, Text)                         \
    A(asin, setAsin, Text)

// One UPC-to-ASIN pair.
class Mapping : public StoreObject {
    ORV_STORE_ENTITY(Mapping, ORV_ATTRIBUTES_Mapping)
};

// ---------------------------------------------------------------- MissingDimension

#define ORV_ATTRIBUTES_MissingDimension(A)       \
    A(sku, setSku, Text)                         \
    A(asin, setAsin, Text)                       \
    A(pweight, setPweight, Double)               \
    A(pheight, setPheight, Double)               \
    A(pwidth, setPwidth, Number)                 \
    A(plenght, setPlenght, Number)               \
    A(isready, setIsready, Bool)                 \
    A(lastcheck, setLastcheck, Date)             \
    A(isnotify, setIsnotify, Bool)

// A SKU waiting for package dimensions.
class MissingDimension : public StoreObject {
    ORV_STORE_ENTITY(MissingDimension, ORV_ATTRIBUTES_MissingDimension)
};

// ---------------------------------------------------------------- Note1 .. Note6

#define ORV_ATTRIBUTES_Note(A)                   \
    A(catid, setCatid, Number)                   \
    A(name, setName, Text)                       \
    A(ord, setOrd, Int)

// The note snippets of the six columns of the condition-note builder, one
// entity per column; look one up at run time by "Note%ld" with the column.
class Note1 : public StoreObject {
    ORV_STORE_ENTITY(Note1, ORV_ATTRIBUTES_Note)
};
class Note2 : public StoreObject {
    ORV_STORE_ENTITY(Note2, ORV_ATTRIBUTES_Note)
};
class Note3 : public StoreObject {
    ORV_STORE_ENTITY(Note3, ORV_ATTRIBUTES_Note)
};
class Note4 : public StoreObject {
    ORV_STORE_ENTITY(Note4, ORV_ATTRIBUTES_Note)
};
class Note5 : public StoreObject {
    ORV_STORE_ENTITY(Note5, ORV_ATTRIBUTES_Note)
};
class Note6 : public StoreObject {
    ORV_STORE_ENTITY(Note6, ORV_ATTRIBUTES_Note)
};

// ---------------------------------------------------------------- PackingGroupDetails

#define ORV_ATTRIBUTES_PackingGroupDetails(A)    \
    A(weight, setWeight, Decimal)                \
    A(quantity, setQuantity, Int)                \
    A(asin, setAsin, Text)                       \
    A(id, setId, Text)                           \
    A(labelowner, setLabelowner, Text)           \
    A(fnsku, setFnsku, Text)                     \
    A(packinggroupid, setPackinggroupid, Text)   \
    A(prepownner, setPrepownner, Text)           \
    A(msku, setMsku, Text)                       \
    A(expiration, setExpiration, Text)           \
    A(url, setUrl, Text)

// One item of a pack group.
class PackingGroupDetails : public StoreObject {
    ORV_STORE_ENTITY(PackingGroupDetails, ORV_ATTRIBUTES_PackingGroupDetails)
};

// ---------------------------------------------------------------- PackingGroups

#define ORV_ATTRIBUTES_PackingGroups(A)          \
    A(groupname, setGroupname, Text)             \
    A(packinggroupid, setPackinggroupid, Text)   \
    A(ord, setOrd, Int)                          \
    A(batchid, setBatchid, Text)

// One pack group of a batch.
class PackingGroups : public StoreObject {
    ORV_STORE_ENTITY(PackingGroups, ORV_ATTRIBUTES_PackingGroups)
};

// ---------------------------------------------------------------- Pallets

#define ORV_ATTRIBUTES_Pallets(A)                \
    A(quantity, setQuantity, Number)             \
    A(w_, setW_, Decimal)                        \
    A(id, setId, Text)                           \
    A(isstack, setIsstack, Number)               \
    A(h_, setH_, Decimal)                        \
    A(weight_, setWeight_, Decimal)              \
    A(batchid, setBatchid, Text)                 \
    A(l_, setL_, Decimal)

class Pallets : public StoreObject {
    ORV_STORE_ENTITY(Pallets, ORV_ATTRIBUTES_Pallets)
};

// ---------------------------------------------------------------- ShelfLocation

#define ORV_ATTRIBUTES_ShelfLocation(A)              \
    A(id, setId, Text)                               \
    A(code, setCode, Text)                           \
    A(name, setName, Text)                           \
    A(maxcounter, setMaxcounter, Int)                \
    A(currentcounter, setCurrentcounter, Int)        \
    A(ord, setOrd, Int)                              \
    A(startat, setStartat, Int)                      \
    A(issynced, setIssynced, Bool)                   \
    A(isactive, setIsactive, Bool)                   \
    A(countingchanged, setCountingchanged, Bool)     \
    A(balance, setBalance, Int)

// A shelf location of merchant-fulfilled stock.
class ShelfLocation : public StoreObject {
    ORV_STORE_ENTITY(ShelfLocation, ORV_ATTRIBUTES_ShelfLocation)
};

// ---------------------------------------------------------------- ShipFromAddress

#define ORV_ATTRIBUTES_ShipFromAddress(A)        \
    A(name, setName, Text)                       \
    A(line1, setLine1, Text)                     \
    A(line2, setLine2, Text)                     \
    A(city, setCity, Text)                       \
    A(company, setCompany, Text)                 \
    A(email, setEmail, Text)                     \
    A(phone, setPhone, Text)                     \
    A(postalcode, setPostalcode, Text)           \
    A(country, setCountry, Text)                 \
    A(state, setState, Text)                     \
    A(isdefault, setIsdefault, Bool)             \
    A(id, setId, Text)

// One ship-from address.
class ShipFromAddress : public StoreObject {
    ORV_STORE_ENTITY(ShipFromAddress, ORV_ATTRIBUTES_ShipFromAddress)
};

// ---------------------------------------------------------------- Shipments

#define ORV_ATTRIBUTES_Shipments(A)                            \
    A(shipmentid, setShipmentid, Text)                         \
    A(transportationoptionid, setTransportationoptionid, Text) \
    A(deliverywindowoptionid, setDeliverywindowoptionid, Text) \
    A(batchid, setBatchid, Text)

// One confirmed shipment of a batch.
class Shipments : public StoreObject {
    ORV_STORE_ENTITY(Shipments, ORV_ATTRIBUTES_Shipments)
};

// ---------------------------------------------------------------- Tickets

#define ORV_ATTRIBUTES_Tickets(A)                \
    A(sku, setSku, Text)                         \
    A(ticket_number, setTicket_number, Text)     \
    A(generated_date, setGenerated_date, Date)   \
    A(id, setId, Text)                           \
    A(asin, setAsin, Text)                       \
    A(issynced, setIssynced, Bool)               \
    A(productname, setProductname, Text)         \
    A(condition, setCondition, Text)             \
    A(locationid, setLocationid, Text)

// One merchant-fulfilled ticket.
class Tickets : public StoreObject {
    ORV_STORE_ENTITY(Tickets, ORV_ATTRIBUTES_Tickets)
};

// ---------------------------------------------------------------- TicketNumberHeld

#define ORV_ATTRIBUTES_TicketNumberHeld(A)       \
    A(ticket_number, setTicket_number, Text)     \
    A(prefix, setPrefix, Text)                   \
    A(source, setSource, Text)                   \
    A(noted_date, setNoted_date, Date)           \
    A(sku, setSku, Text)

// A ticket number that names an item: one the program issued, imported or
// read from the ticket server. The numbering never hands it out again while
// it is kept; a ticket deleted on the server, or a purge, lets it go. `sku`
// is the item's, where the hold knows it (a ticket sent by the ticket import
// or read from the server); holds of older stores have none.
class TicketNumberHeld : public StoreObject {
    ORV_STORE_ENTITY(TicketNumberHeld, ORV_ATTRIBUTES_TicketNumberHeld)
};

// ---------------------------------------------------------------- TicketFollowUp

#define ORV_ATTRIBUTES_TicketFollowUp(A)         \
    A(ticket_number, setTicket_number, Text)     \
    A(sku, setSku, Text)                         \
    A(ticketid, setTicketid, Text)               \
    A(tolocationid, setTolocationid, Text)       \
    A(noted_date, setNoted_date, Date)

// A server step left for after an upload that was on its way when the seller
// deleted, sold or moved its ticket: the ticket is deleted again (no
// `tolocationid`) or moved again to `tolocationid`, so an upload that lands
// late never undoes what the seller did. Kept until the step has run.
class TicketFollowUp : public StoreObject {
    ORV_STORE_ENTITY(TicketFollowUp, ORV_ATTRIBUTES_TicketFollowUp)
};

// ---------------------------------------------------------------- UnsettledConfirmation

#define ORV_ATTRIBUTES_UnsettledConfirmation(A)  \
    A(operation, setOperation, Text)             \
    A(inboundplanid, setInboundplanid, Text)     \
    A(part, setPart, Text)                       \
    A(optionid, setOptionid, Text)               \
    A(operationid, setOperationid, Text)         \
    A(sentat, setSentat, Date)

// A confirmation of an inbound plan whose outcome is not known, written down
// before its request leaves: the operation ("confirmPlacementOption", ...),
// the plan and what it confirms for within the plan (`part`: the shipment of
// a delivery window; empty for the plan's own options), the option sent, the
// operation the marketplace started for it once a reply names one, and when
// it was sent (on this machine's clock). One row per operation, plan and part;
// removed once the outcome is known (UnsettledConfirmations).
class UnsettledConfirmation : public StoreObject {
    ORV_STORE_ENTITY(UnsettledConfirmation, ORV_ATTRIBUTES_UnsettledConfirmation)
};
