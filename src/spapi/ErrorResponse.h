#pragma once
#include "spapi/json/JsonModel.h"

#include <QList>
#include <QString>

#include <optional>

// One error of the marketplace's error reply.
struct SPError : JsonModel<SPError> {
    std::optional<QString> code;
    std::optional<QString> message;
    std::optional<QString> details;

    static auto fields() {
        return std::tuple{opt("code", &SPError::code), opt("message", &SPError::message),
                          opt("details", &SPError::details)};
    }
};

// The marketplace's error reply: {"errors":[{"code":..,"message":..,"details":..}]}.
struct ErrorResponse : JsonModel<ErrorResponse> {
    std::optional<QList<SPError>> errors;

    static auto fields() { return std::tuple{opt("errors", &ErrorResponse::errors)}; }
};
