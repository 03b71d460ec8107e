#pragma once
#include <QString>

#include <optional>

// The usage plan the marketplace publishes for one of its operations: the
// sustained rate (requests per second) and the burst (requests that may
// come at once after a quiet spell).
struct SPAPIUsagePlan {
    double perSecond = 0;
    int burst = 0;
};

// The published usage plans of the marketplace operations the program calls,
// by the operation's name as the API models spell it ("searchCatalogItems",
// "getItemOffers", ...). The one table of them: a client of another API adds
// the rows of its operations here (SPAPIUsagePlans.cpp), and each of its
// SPAPIOperations names its operation in `rateOperation`.
class SPAPIUsagePlans {
public:
    // Nothing for an operation the table does not hold (it is not paced).
    static std::optional<SPAPIUsagePlan> of(const QString& operation);
};
