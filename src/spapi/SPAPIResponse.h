#pragma once
#include <QString>

#include <optional>

// The part every response model shares: an error text that is absent or
// empty on success. An attempt that fails before or instead of reading a
// reply makes an empty model of its type and sets only this.
//
//   struct ItemSearchResults : SPAPIResponse, JsonModel<ItemSearchResults> { ... };
struct SPAPIResponse {
    std::optional<QString> error;
    // Errors a success carried beside an operation the marketplace started
    // (the operation is followed; these are shown with it). Empty otherwise.
    QString warnings;

    QString errorText() const { return error.value_or(QString()); }
    bool hasError() const { return error && !error->isEmpty(); }
};
