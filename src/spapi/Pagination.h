#pragma once
#include "spapi/json/JsonModel.h"

// Paging of a marketplace reply: the token of the next page (absent on the
// last page) and of the previous one.
struct Pagination : JsonModel<Pagination> {
    std::optional<QString> nextToken;
    std::optional<QString> previousToken;

    static auto fields() {
        return std::tuple{opt("nextToken", &Pagination::nextToken), opt("previousToken", &Pagination::previousToken)};
    }
    bool operator==(const Pagination&) const = default;
};
