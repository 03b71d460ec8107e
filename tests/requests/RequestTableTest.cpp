// The request table against the models the program reads its replies by:
// each row that names a model operation sends the method and path of that
// operation, and every operation of the program's own servers' models is a
// row. Together with the check every over-the-sandbox table makes (each
// request that arrived matches a row, RequestRows), no request the program
// can send goes without its repeatable mark.
#include "platform/RequestTable.h"
#include "spapi/json/ReplyModels.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// The models written for the program's own servers, whose operations are
// exactly what the program sends them.
const QStringList kOwnServerModels{QStringLiteral("ticketServer.json"), QStringLiteral("makerServer.json"),
                                   QStringLiteral("googleDrive.json"), QStringLiteral("helpDesk.json")};

TEST(RequestTableRows, EachModelOperationIsSentWithItsModelsMethodAndPath) {
    for (const RequestTable::Entry& entry : RequestTable::all()) {
        const QString model = QLatin1String(entry.model);
        if (model.isEmpty()) continue;
        const QString file = ReplyModels::shared().modelOf(model);
        ASSERT_FALSE(file.isEmpty()) << entry.name << ": no model holds the operation " << entry.model;
        EXPECT_EQ(ReplyModels::shared().operationAt(file, entry.method, QLatin1String(entry.path)), model)
            << entry.name << ": " << entry.method << " " << entry.path << " is not " << entry.model << " of "
            << file.toStdString();
        EXPECT_NE(*entry.path, 0) << entry.name;
    }
}

TEST(RequestTableRows, EveryOperationOfTheProgramsOwnServersHasARow) {
    QSet<QString> rows;
    for (const RequestTable::Entry& entry : RequestTable::all()) rows.insert(QLatin1String(entry.model));
    int owned = 0;
    for (const QString& operation : ReplyModels::shared().operations()) {
        if (!kOwnServerModels.contains(ReplyModels::shared().modelOf(operation))) continue;
        ++owned;
        EXPECT_TRUE(rows.contains(operation))
            << operation.toStdString() << " of " << ReplyModels::shared().modelOf(operation).toStdString()
            << " has no row in the request table";
    }
    EXPECT_GT(owned, 0) << "the own servers' models are missing from the resources";
}

// A request finds its row by method and the end of its path, whatever
// address the service sits under; a name the table does not hold is noted.
TEST(RequestTableRows, ARequestFindsItsRowByMethodAndPath) {
    struct Case {
        const char* method;
        const char* path;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"POST", "/inbound/fba/2024-03-20/inboundPlans", {"createInboundPlan"}},
        {"GET", "/inbound/fba/2024-03-20/inboundPlans", {"listInboundPlans"}},
        {"post", "/inbound/fba/2024-03-20/inboundPlans/wf1/packingOptions/po1/confirmation", {"confirmPackingOption"}},
        {"PUT", "/inbound/fba/2024-03-20/inboundPlans/wf1/cancellation", {"cancelInboundPlan"}},
        {"GET", "/OrvantaClientAPI/Token/RefreshToken/", {"refreshToken"}},
        {"POST", "/OrvantaClientAPI/MFTicket/SaveTickets/", {"MFTicket/SaveTickets"}},
        {"POST", "/google/apis/upload/drive/v3/files", {"driveUpload"}},
        {"GET", "/catalog/2022-04-01/items", {"searchCatalogItemsUsingKeyword", "searchCatalogItemsByItemType"}},
        {"GET", "/inbound/fba/2024-03-20/inboundPlans//items", {}},  // an empty id is no id
        {"DELETE", "/feeds/2021-06-30/feeds/F1", {}},
        {"GET", "/nowhere", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        for (const RequestTable::Entry* entry : RequestTable::at(c.method, QString::fromLatin1(c.path))) {
            found.push_back(entry->name);
        }
        EXPECT_EQ(found, c.names) << c.method << " " << c.path;
    }
    EXPECT_FALSE(RequestTable::isRepeatable(u"anOperationNobodyListed"));
    EXPECT_TRUE(RequestTable::namesAskedButMissing().contains(QStringLiteral("anOperationNobodyListed")));
    EXPECT_EQ(RequestTable::namesAskedButMissing().count(QStringLiteral("anOperationNobodyListed")), 1);
}

}  // namespace
