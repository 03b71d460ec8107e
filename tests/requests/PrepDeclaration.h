#pragma once
// The seller's declaration that `sku` needs no preparation: the request
// every inbound table of this folder sends as setPrepDetails.
#include "inbound/InboundTestSupport.h"

namespace inboundtest {

inline SetPrepDetailsRequest noPrepDeclaration(const QString& sku) {
    SetPrepDetailsRequest declare;
    declare.marketplaceId = kUS;
    MskuPrepDetailInput none;
    none.msku = sku;
    none.prepCategory = QStringLiteral("NONE");
    none.prepTypes = QStringList{QStringLiteral("ITEM_NO_PREP")};
    declare.mskuPrepDetails = {none};
    return declare;
}

}  // namespace inboundtest
