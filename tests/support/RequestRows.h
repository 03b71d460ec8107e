#pragma once
// Every request the program sent has its row in the request table: each
// request that reached the sandbox matches a row by method and path, and no
// client asked the table for a name it does not hold.
//
//   const RequestRows rows;            // at the start of a case
//   ... the program's calls over the sandbox ...
//   rows.expectEveryRequestHasARow(sandbox);
#include "platform/RequestTable.h"
#include "sandbox/Sandbox.h"

#include <QStringList>

#include <gtest/gtest.h>

class RequestRows {
public:
    RequestRows() : m_missingBefore(RequestTable::namesAskedButMissing()) {}

    void expectEveryRequestHasARow(const Sandbox& sandbox) const {
        for (const SandboxRequest& r : sandbox.arrivals()) {
            if (r.path.startsWith(QLatin1String("/_sandbox"))) continue;  // the test's own controls
            EXPECT_FALSE(RequestTable::at(r.method.toLatin1(), r.path).empty())
                << r.method.toStdString() << " " << r.path.toStdString() << " has no row in the request table";
        }
        QStringList asked = RequestTable::namesAskedButMissing();
        for (const QString& name : m_missingBefore) asked.removeOne(name);
        EXPECT_EQ(asked, QStringList()) << "operations the request table does not hold";
    }

private:
    QStringList m_missingBefore;
};
