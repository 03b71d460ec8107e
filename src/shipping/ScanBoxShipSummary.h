#pragma once
// The figures of the wizard's summary panel. A new summary is all zeros.
#include <cstdint>
#include <memory>

struct ScanBoxShipSummary {
    // Shipments of the chosen placement option.
    std::int32_t shipmentcount = 0;
    // Stored boxes over all pack groups of the batch.
    std::int32_t boxcount = 0;
    // Active SKU lines of the batch that have an FNSKU, and their quantities.
    std::int32_t skucount = 0;
    std::int32_t units = 0;
    // Stored weights of those boxes, in the unit they are stored in.
    float weight = 0;
    // Prep fees: not computed, stays 0.
    float prep = 0;
    // The chosen placement option's fees less discounts.
    float placement = 0;
    // The chosen carrier's fee over the option's shipments.
    float shippingfee = 0;
};

using ScanBoxShipSummaryPtr = std::shared_ptr<ScanBoxShipSummary>;
