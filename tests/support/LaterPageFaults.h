#pragma once
// The ways a later page of a list can fail, each armed on the sandbox for the
// next call under a path: a 503 that outlasts every retry, a 200 whose body
// lacks the page's list, a 200 that is no JSON, and a connection dropped
// before any answer. A pager's test lets the first page through its own way,
// arms one of these for the second page, and checks that nothing read before
// the failure is used. Faults a fault kind leaves unused are the test's to
// clear (Sandbox::clearFaults).
//
//   class MyPager : public ::testing::TestWithParam<LaterPageFault> {};
//   TEST_P(MyPager, ...) { sb.delayNext(1, 0, path); GetParam().arm(sb, path, R"({"pagination":{}})"); ... }
//   INSTANTIATE_TEST_SUITE_P(LaterPage, MyPager, ::testing::ValuesIn(laterPageFaults()), laterPageFaultName);
#include "sandbox/Sandbox.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct LaterPageFault {
    const char* name;
    // Arms the fault for the next call under `path`; `listless` is a 200
    // body of that call's shape without its list.
    std::function<void(Sandbox& sb, const QString& path, const QByteArray& listless)> arm;
};

inline void PrintTo(const LaterPageFault& fault, std::ostream* out) { *out << fault.name; }

// More answers than any client retries.
inline constexpr int kBeyondRetries = 12;

inline const std::vector<LaterPageFault>& laterPageFaults() {
    static const std::vector<LaterPageFault> faults{
        {"ServiceUnavailablePastRetries",
         [](Sandbox& sb, const QString& path, const QByteArray&) { sb.failNext(kBeyondRetries, 503, path); }},
        {"SuccessWithoutItsList",
         [](Sandbox& sb, const QString& path, const QByteArray& listless) { sb.answerNext(1, 200, listless, path); }},
        {"SuccessThatIsNoJson", [](Sandbox& sb, const QString& path, const QByteArray&) { sb.malformedNext(1, path); }},
        {"DroppedConnection",
         [](Sandbox& sb, const QString& path, const QByteArray&) { sb.dropConnectionNext(kBeyondRetries, path); }},
    };
    return faults;
}

// The faults but the one named, for a list whose model lets a page go
// without its list (such a page is an empty page, not a fault).
inline std::vector<LaterPageFault> laterPageFaultsExcept(const std::string& name) {
    std::vector<LaterPageFault> kept;
    for (const LaterPageFault& fault : laterPageFaults()) {
        if (name != fault.name) kept.push_back(fault);
    }
    return kept;
}

inline std::string laterPageFaultName(const ::testing::TestParamInfo<LaterPageFault>& info) {
    return info.param.name;
}

// A reshape of a first page's reply that announces a second page under
// `token`, for lists the sandbox answers in one page.
inline std::function<QByteArray(const QByteArray&)> announceNextPage(const QString& tokenPath,
                                                                      const QString& token = QStringLiteral("page-two")) {
    return [tokenPath, token](const QByteArray& body) {
        QJsonObject root = QJsonDocument::fromJson(body).object();
        const QStringList keys = tokenPath.split(QLatin1Char('.'));
        // tokenPath "pagination.nextToken" or "payload.NextToken": one level down.
        QJsonObject inner = root.value(keys.first()).toObject();
        inner.insert(keys.last(), token);
        root.insert(keys.first(), inner);
        return QJsonDocument(root).toJson(QJsonDocument::Compact);
    };
}
