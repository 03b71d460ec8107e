#pragma once
// The reply of getInboundOperationStatus: the state of an asynchronous
// operation and the problems the marketplace reports for it.
#include "spapi/SPAPIResponse.h"
#include "spapi/json/JsonModel.h"

#include <QList>
#include <QString>

#include <optional>

struct OperationProblem : JsonModel<OperationProblem> {
    std::optional<QString> code;
    std::optional<QString> details;
    std::optional<QString> message;
    std::optional<QString> severity;  // "WARNING" (any case) marks a warning; anything else is an error

    static auto fields() {
        return std::tuple{opt("code", &OperationProblem::code), opt("details", &OperationProblem::details),
                          opt("message", &OperationProblem::message), opt("severity", &OperationProblem::severity)};
    }
};

struct InboundOperationStatus : SPAPIResponse, JsonModel<InboundOperationStatus> {
    std::optional<QString> operation;
    std::optional<QString> operationId;
    std::optional<QString> operationStatus;  // SUCCESS, FAILED or IN_PROGRESS, any case
    QList<OperationProblem> operationProblems;

    static auto fields() {
        return std::tuple{opt("operation", &InboundOperationStatus::operation),
                          opt("operationId", &InboundOperationStatus::operationId),
                          opt("operationStatus", &InboundOperationStatus::operationStatus),
                          req("operationProblems", &InboundOperationStatus::operationProblems),
                          opt("error", &InboundOperationStatus::error)};
    }
};
