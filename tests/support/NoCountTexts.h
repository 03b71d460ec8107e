#pragma once
// The stored texts that are no count, each with the count reader's refusal:
// the cases every reader of a stored or typed quantity is tried with, so
// that none of them ever reads as its leading digits, a wrapped or a held
// count. A test adds its own rows after them (the count it takes, the
// largest, a text of its own).
#include "platform/CountText.h"

#include <QString>

#include <initializer_list>
#include <vector>

namespace nocount {

// A text that is no count, and what the seller is told of it.
struct NoCount {
    QString text;
    QString refusal;
};

// Empty, letters, digits then letters, below 0, an exponent, a fraction, a
// number past 32 bits (it wraps to 7) and one past 64 bits, read as counts of
// at most `bound`, each with the count reader's refusal. One that is a count
// within `bound` (4294967303 under a 64-bit bound) is left out: the test
// names what it gives among its own rows.
inline std::vector<NoCount> texts(qint64 bound = CountText::kLargestCount) {
    using CountText::Reading;
    struct Row {
        const char* text;
        Reading reading;
    };
    const Row rows[] = {
        {"", Reading::NotANumber},
        {"abc", Reading::NotANumber},
        {"12abc", Reading::NotANumber},
        {"-1", Reading::Negative},
        {"1e3", Reading::NotANumber},
        {"3.5", Reading::NotANumber},
        {"4294967303", bound < 4294967303LL ? Reading::AboveBound : Reading::Count},
        {"99999999999999999999", Reading::AboveBound},
    };
    std::vector<NoCount> out;
    for (const Row& row : rows) {
        if (row.reading == Reading::Count) continue;
        CountText::Read read;
        read.reading = row.reading;
        out.push_back({QString::fromLatin1(row.text), CountText::refusalText(read, bound)});
    }
    return out;
}

// A case of a test of a count reader's caller: the text, its refusal ("":
// it is a count) and what the caller then gives.
template <typename Result>
struct Case {
    QString text;
    QString refusal;
    Result result;
};

// texts(bound), each giving `refused`, then the test's own rows.
template <typename Result>
std::vector<Case<Result>> cases(qint64 bound, Result refused, std::initializer_list<Case<Result>> own) {
    std::vector<Case<Result>> out;
    for (NoCount& n : texts(bound)) out.push_back({std::move(n.text), std::move(n.refusal), refused});
    out.insert(out.end(), own.begin(), own.end());
    return out;
}

}  // namespace nocount
