// Every request the request table marks not repeatable, over the sandbox,
// met by each fault a server can give after it acted on it: a success that
// carries errors (whose words read as the program's own "RETRY" and expired
// token), a connection dropped before the answer, a 5xx. The request reaches
// its server exactly once, and the program ends where the server is: an
// operation the marketplace started is followed to its end and its errors
// shown; any other outcome is reported as one that may have happened, for
// the caller to settle by reading state. The cases are made from the table
// itself: an operation added to it without a way to run it here fails.
#include "inbound/InboundRoad.h"

#include "PrepDeclaration.h"

#include "feeds/FeedAPI.h"
#include "importexport/GoogleAuthorization.h"
#include "importexport/GoogleDriveClient.h"
#include "mftickets/MFTicketAPI.h"
#include "platform/RequestTable.h"
#include "spapi/AccountAPI.h"
#include "spapi/SPAPIUpgrade.h"
#include "support/HelpDeskClient.h"
#include "support/RequestRows.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <cctype>
#include <map>
#include <set>
#include <memory>

using namespace inboundtest;

namespace {

using Service = RequestTable::Service;

enum class Fault { ErrorsInSuccess, DroppedAfterActing, ServerErrorAfterActing };

const char* faultName(Fault fault) {
    switch (fault) {
    case Fault::ErrorsInSuccess:
        return "ErrorsInSuccess";
    case Fault::DroppedAfterActing:
        return "DroppedAfterActing";
    case Fault::ServerErrorAfterActing:
        break;
    }
    return "ServerErrorAfterActing";
}

const QString kExpiredWords = QStringLiteral("The security token included in the request is expired");

// What a success carries beside its answer, in each service's own form:
// words that read as the program's control words.
QByteArray errorsBesideAnswer(Service service) {
    QJsonObject merged;
    switch (service) {
    case Service::Marketplace:
    case Service::MakerServer:
        merged["errors"] = QJsonArray{QJsonObject{{"code", "InternalFailure"}, {"message", "RETRY"}},
                                      QJsonObject{{"code", "Unauthorized"}, {"message", kExpiredWords}}};
        break;
    case Service::TicketServer:
        merged["error"] = "RETRY";
        merged["status"] = kExpiredWords;
        break;
    case Service::GoogleDrive:
        merged["error"] = QJsonObject{{"code", 401}, {"message", kExpiredWords}, {"status", "RETRY"}};
        break;
    case Service::HelpDesk:
        merged["error"] = "RETRY";
        merged["description"] = kExpiredWords;
        break;
    case Service::Keepa:
    case Service::Google:
    case Service::Program:
        // Every request of these is repeatable: none is driven here.
        merged["error"] = "RETRY";
        break;
    }
    return QJsonDocument(merged).toJson(QJsonDocument::Compact);
}

struct Case {
    std::string operation;
    Fault fault;
};

// Every operation of the table that is not repeatable, with each fault.
std::vector<Case> onceOnlyCases() {
    std::vector<Case> cases;
    for (const RequestTable::Entry& entry : RequestTable::all()) {
        if (entry.repeatable) continue;
        for (Fault fault : {Fault::ErrorsInSuccess, Fault::DroppedAfterActing, Fault::ServerErrorAfterActing}) {
            cases.push_back({entry.name, fault});
        }
    }
    return cases;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.operation << " / " << faultName(c.fault); }

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.operation + "_" + faultName(info.param.fault);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class OnceOnly : public InboundRoad, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        InboundRoad::SetUp();
        fault = GetParam().fault;
    }

    // The request under test: its record cleared, its fault armed. Requests
    // the program makes before it (a token renewal, a search) pass by.
    void arm(const QByteArray& method, const QString& path, Service service) {
        targetMethod = method;
        targetPath = path;
        sb.clearRequests();
        switch (fault) {
        case Fault::ErrorsInSuccess:
            sb.errorsInSuccessNext(1, errorsBesideAnswer(service), path);
            break;
        case Fault::DroppedAfterActing:
            sb.dropConnectionNext(1, path);
            break;
        case Fault::ServerErrorAfterActing:
            sb.failAfterServingNext(1, 500, path);
            break;
        }
        armed = true;
    }
    // How often the request under test reached its server.
    int sent() const {
        int n = 0;
        for (const SandboxRequest& r : sb.arrivals(targetPath)) {
            if (r.method.toLatin1() == targetMethod && r.path == targetPath) ++n;
        }
        return n;
    }

    // An inbound-plan request: a success with errors beside its operation id
    // is an operation the marketplace started, followed to its end with the
    // errors shown; a dropped connection or a 5xx is a failure that may have
    // acted, never sent again.
    template <class Response>
    void inbound(const QByteArray& method, const QString& path, const QString& stepTitle,
                 const std::function<Response(FulfillmentInbound2024&)>& call) {
        arm(method, path, Service::Marketplace);
        FulfillmentInbound2024 api = client();
        const Response reply = call(api);
        if (fault == Fault::ErrorsInSuccess) {
            EXPECT_EQ(reply.errorText(), "");
            EXPECT_TRUE(reply.warnings.contains(kExpiredWords)) << reply.warnings.toStdString();
            ASSERT_TRUE(reply.operationId);
            GeneralResponse started;
            started.operationId = reply.operationId;
            answer(false);
            EXPECT_TRUE(waitFor(started, stepTitle));
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].contains(kExpiredWords)) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains(QStringLiteral("RETRY")));
        } else {
            EXPECT_TRUE(reply.hasError());
            EXPECT_TRUE(api.lastCallMayHaveActed());
        }
        // A dropped answer is told in the program's words: the outcome is
        // not known and what comes next, never the transport's text.
        if (fault == Fault::DroppedAfterActing) {
            const QStringList own{SPAPIClient::lostAnswerText(), FulfillmentInbound2024::lostConfirmationText(),
                                  FulfillmentInbound2024::lostCancelText()};
            EXPECT_TRUE(own.contains(reply.errorText())) << reply.errorText().toStdString();
        }
    }

    static QString planPath(const QString& plan) { return kApi + QStringLiteral("/inboundPlans/") + plan; }
    static QList<ItemInput> items() { return {itemInput(kBook, 4), itemInput(kTv, 2)}; }

    // A confirmed placement of one shipment: the plan, the option, its shipment.
    struct Placed {
        QString plan;
        PlacementOption placement;
        QString shipment;
    };
    Placed placedOnOneShipment() {
        auto [plan, placement] = placedPlan(items(), 1);
        return {plan, placement, placement.shipmentIds.value_or(QStringList()).value(0)};
    }

    MFTicketAPI tickets() { return MFTicketAPI(SPAPIUpgrade::getActiveAccount()); }
    std::unique_ptr<ShelfLocation> shelf(const QString& id, const QString& code) {
        auto s = std::make_unique<ShelfLocation>();
        s->setId(id);
        s->setCode(code);
        s->setName(QStringLiteral("SHELF ") + code);
        s->setMaxcounter(100);
        s->setCurrentcounter(3);
        s->setIsactive(true);
        s->setStartat(1);
        s->setBalance(2);
        s->setOrd(1);
        return s;
    }
    // A ticket-server request: never sent twice; the program reports what it read.
    void ticketServer(const QString& path, const std::function<QString(MFTicketAPI&)>& call) {
        arm("POST", QStringLiteral("/OrvantaClientAPI/MFTicket/") + path, Service::TicketServer);
        MFTicketAPI api = tickets();
        EXPECT_FALSE(call(api).isEmpty()) << "the outcome is not reported as a success";
    }

    GoogleAuthorization signedIntoDrive() {
        GoogleAuthorization authorization;
        authorization.refreshToken = sb.issueGoogleRefreshToken();
        return authorization;
    }
    int driveFilesNamed(const QString& name) const {
        int n = 0;
        for (const Sandbox::DriveFile& f : sb.driveFiles()) n += f.name == name ? 1 : 0;
        return n;
    }

    using Driver = std::function<void(OnceOnly&)>;
    static const std::map<std::string, Driver>& drivers();

    Fault fault = Fault::ErrorsInSuccess;
    QByteArray targetMethod;
    QString targetPath;
    bool armed = false;
};

const std::map<std::string, OnceOnly::Driver>& OnceOnly::drivers() {
    static const std::map<std::string, Driver> all{
        // ---------------------------------------------------------------- the marketplace
        {"createInboundPlan",
         [](OnceOnly& t) {
             const int before = int(t.sb.inboundPlanIds().size());
             t.inbound<CreateInboundPlanResponse>("POST", kApi + "/inboundPlans", "Create Workflow",
                                                  [](FulfillmentInbound2024& api) {
                                                      return api.createInboundPlan(planRequest(items()));
                                                  });
             EXPECT_EQ(t.sb.inboundPlanIds().size(), before + 1);  // one plan, made once
         }},
        {"cancelInboundPlan",
         [](OnceOnly& t) {
             const QString plan = t.createPlan(items());
             t.inbound<GeneralResponse>("PUT", planPath(plan) + "/cancellation", "Cancel Workflow",
                                        [&](FulfillmentInbound2024& api) { return api.cancelInboundPlan(plan); });
         }},
        {"setPrepDetails",
         [](OnceOnly& t) {
             const SetPrepDetailsRequest declare = noPrepDeclaration(kBook);
             t.inbound<GeneralResponse>("POST", kApi + "/items/prepDetails", "Set preparation details",
                                        [&](FulfillmentInbound2024& api) { return api.setPrepDetails(declare); });
         }},
        {"generatePackingOptions",
         [](OnceOnly& t) {
             const QString plan = t.createPlan(items());
             t.inbound<GeneralResponse>("POST", planPath(plan) + "/packingOptions", "Generate packing options",
                                        [&](FulfillmentInbound2024& api) { return api.generatePackingOptions(plan); });
         }},
        {"confirmPackingOption",
         [](OnceOnly& t) {
             const QString plan = t.createPlan(items());
             ASSERT_TRUE(t.waitFor(client().generatePackingOptions(plan), QStringLiteral("Generate packing options")));
             QString option;
             for (const PackingOption& o : t.packingOptions(plan)) {
                 if (o.packingGroups && o.packingGroups->size() == 2) option = o.packingOptionId.value_or(QString());
             }
             ASSERT_FALSE(option.isEmpty());
             t.inbound<GeneralResponse>("POST", planPath(plan) + "/packingOptions/" + option + "/confirmation",
                                        "Confirm Packing Option", [&](FulfillmentInbound2024& api) {
                                            return api.confirmPackingOption_packingOptionId(plan, option);
                                        });
         }},
        {"setPackingInformation",
         [](OnceOnly& t) {
             auto [plan, option] = t.planWithConfirmedOption(items(), 2);
             QList<std::pair<QString, QList<InventoryItem>>> groups;
             for (const QString& group : option.packingGroups.value_or(QStringList())) {
                 groups.append({group, t.groupItems(plan, group)});
             }
             t.inbound<GeneralResponse>("POST", planPath(plan) + "/packingInformation", "Set Packing Information",
                                        [&](FulfillmentInbound2024& api) {
                                            return api.setPackingInformation_content(plan, packingOf(groups));
                                        });
         }},
        {"generatePlacementOptions",
         [](OnceOnly& t) {
             auto [plan, option] = t.planWithConfirmedOption(items(), 2);
             ASSERT_TRUE(t.packAll(plan, option));
             t.inbound<GeneralResponse>("POST", planPath(plan) + "/placementOptions", "Placement",
                                        [&](FulfillmentInbound2024& api) {
                                            return api.generatePlacementOptions_content(plan, {});
                                        });
         }},
        {"confirmPlacementOption",
         [](OnceOnly& t) {
             auto [plan, option] = t.planWithConfirmedOption(items(), 2);
             ASSERT_TRUE(t.packAll(plan, option));
             ASSERT_TRUE(t.waitFor(client().generatePlacementOptions_content(plan, {}), QStringLiteral("Placement")));
             const QList<PlacementOption> placements = t.placementOptions(plan);
             ASSERT_FALSE(placements.isEmpty());
             const QString placement = placements.first().placementOptionId.value_or(QString());
             t.inbound<GeneralResponse>("POST", planPath(plan) + "/placementOptions/" + placement + "/confirmation",
                                        "Placement", [&](FulfillmentInbound2024& api) {
                                            return api.confirmPlacementOption_placementOptionId(plan, placement);
                                        });
         }},
        {"generateTransportationOptions",
         [](OnceOnly& t) {
             const Placed placed = t.placedOnOneShipment();
             GenerateTransportationOptionsRequest request;
             request.placementOptionId = placed.placement.placementOptionId.value_or(QString());
             ShipmentTransportationConfiguration c;
             c.shipmentId = placed.shipment;
             c.readyToShipWindow.start =
                 t.clock->now().addDays(2).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
             request.shipmentTransportationConfigurations = {c};
             t.inbound<GeneralResponse>("POST", planPath(placed.plan) + "/transportationOptions", "Carrier",
                                        [&](FulfillmentInbound2024& api) {
                                            return api.generateTransportationOptions_content(placed.plan, request);
                                        });
         }},
        {"confirmTransportationOptions",
         [](OnceOnly& t) {
             const Placed placed = t.placedOnOneShipment();
             ASSERT_TRUE(t.generateTransportation(placed.plan, placed.placement));
             const QList<TransportationOption> carriers =
                 t.transportationOptions(placed.plan, placed.placement.placementOptionId.value_or(QString()));
             const TransportationOption* ups = optionOf(carriers, placed.shipment, "UPSN");
             ASSERT_TRUE(ups);
             ConfirmTransportationOptionsRequest confirm;
             TransportationSelection s;
             s.shipmentId = ups->shipmentId;
             s.transportationOptionId = ups->transportationOptionId;
             confirm.transportationSelections = {s};
             t.inbound<GeneralResponse>("POST", planPath(placed.plan) + "/transportationOptions/confirmation",
                                        "Carrier", [&](FulfillmentInbound2024& api) {
                                            return api.confirmTransportationOptions_content(placed.plan, confirm);
                                        });
         }},
        {"generateDeliveryWindowOptions",
         [](OnceOnly& t) {
             const Placed placed = t.placedOnOneShipment();
             t.inbound<GeneralResponse>(
                 "POST", planPath(placed.plan) + "/shipments/" + placed.shipment + "/deliveryWindowOptions",
                 "Delivery window", [&](FulfillmentInbound2024& api) {
                     return api.generateDeliveryWindowOptions_shipmentId(placed.plan, placed.shipment);
                 });
         }},
        {"confirmDeliveryWindowOptions",
         [](OnceOnly& t) {
             const Placed placed = t.placedOnOneShipment();
             ASSERT_TRUE(t.waitFor(client().generateDeliveryWindowOptions_shipmentId(placed.plan, placed.shipment),
                                   QStringLiteral("Delivery window")));
             const QList<DeliveryWindowOption> windows = t.deliveryWindows(placed.plan, placed.shipment);
             ASSERT_FALSE(windows.isEmpty());
             const QString window = windows.first().deliveryWindowOptionId.value_or(QString());
             t.inbound<GeneralResponse>("POST",
                                        planPath(placed.plan) + "/shipments/" + placed.shipment +
                                            "/deliveryWindowOptions/" + window + "/confirmation",
                                        "Delivery window", [&](FulfillmentInbound2024& api) {
                                            return api.confirmDeliveryWindowOptions_shipmentId_deliveryWindowOptionId(
                                                placed.plan, placed.shipment, window);
                                        });
         }},
        {"createFeed",
         [](OnceOnly& t) {
             FeedAPI api = FeedAPI::InitUsingDefaultAccount();
             const auto document = api.createFeedDocument(QStringLiteral("application/json; charset=UTF-8"));
             ASSERT_TRUE(document && document->feedDocumentId);
             t.arm("POST", QStringLiteral("/feeds/2021-06-30/feeds"), Service::Marketplace);
             const auto created = api.createFeed_inputFeedDocumentId_mytype(QStringLiteral("JSON_LISTINGS_FEED"),
                                                                            *document->feedDocumentId, "FBA");
             // The marketplace made the feed; the caller settles it from the list of feeds.
             ASSERT_TRUE(created);
             EXPECT_TRUE(created->hasError());
             EXPECT_TRUE(api.lastCallMayHaveActed());
             EXPECT_NE(created->errorText(), "RETRY");
             if (t.fault == Fault::DroppedAfterActing) EXPECT_EQ(created->errorText(), SPAPIClient::lostAnswerText());
         }},
        // ---------------------------------------------------------------- the maker's server
        {"uploadUsage",
         [](OnceOnly& t) {
             t.arm("POST", QStringLiteral("/OrvantaClientAPI/APIUsage/usage/"), Service::MakerServer);
             AccountAPI api;
             const bool accepted = api.LogAPIUsage_SellerId_OrvantaKey_APINamesOK_Failed400_Failed403_Failed404_Failed429_Failed500_FailedOther(
                 kUS, t.sb.sellerId(), QStringLiteral("key-1"), {QStringLiteral("getItemOffers")}, {}, {}, {}, {}, {}, {});
             EXPECT_EQ(accepted, t.fault == Fault::ErrorsInSuccess);
         }},
        // ---------------------------------------------------------------- the ticket server
        {"MFTicket/UpdateLocations",
         [](OnceOnly& t) {
             auto a1 = t.shelf(QStringLiteral("S-A1"), QStringLiteral("A1"));
             t.ticketServer("UpdateLocations/", [&](MFTicketAPI& api) { return api.Save(*a1).status; });
         }},
        {"MFTicket/SaveTickets",
         [](OnceOnly& t) {
             auto ticket = std::make_unique<Tickets>();
             ticket->setId(QStringLiteral("T-1"));
             ticket->setTicket_number(QStringLiteral("A1001"));
             ticket->setSku(QStringLiteral("SKU-1"));
             ticket->setLocationid(QStringLiteral("A1"));
             t.ticketServer("SaveTickets/",
                            [&](MFTicketAPI& api) { return api.SaveTickets_overwrite({ticket.get()}, true).status; });
         }},
        {"MFTicket/DeleteRows",
         [](OnceOnly& t) {
             auto a1 = t.shelf(QStringLiteral("S-A1"), QStringLiteral("A1"));
             t.ticketServer("DeleteRows/", [&](MFTicketAPI& api) { return api.DeleteLocation(*a1).status; });
         }},
        {"MFTicket/DeleteTicket",
         [](OnceOnly& t) {
             t.ticketServer("DeleteTicket/", [](MFTicketAPI& api) { return api.DeleteTicket_sku("A1001", "SKU-1").status; });
         }},
        {"MFTicket/UpdateCounting",
         [](OnceOnly& t) {
             auto a1 = t.shelf(QStringLiteral("S-A1"), QStringLiteral("A1"));
             t.ticketServer("UpdateCounting/", [&](MFTicketAPI& api) { return api.updateCountings({a1.get()}).status; });
         }},
        {"MFTicket/Purge",
         [](OnceOnly& t) { t.ticketServer("Purge/", [](MFTicketAPI& api) { return api.purgeTicket().status; }); }},
        {"MFTicket/moveTickets",
         [](OnceOnly& t) {
             t.ticketServer("moveTickets/", [](MFTicketAPI& api) { return api.moveTickets({{"T-9", "A1"}}).status; });
         }},
        {"MFTicket/updatePickList",
         [](OnceOnly& t) {
             t.ticketServer("updatePickList/", [](MFTicketAPI& api) {
                 return api.updatePickList({{"SKU-1", "OI-1", "O-1", "A1001"}}).status;
             });
         }},
        // ---------------------------------------------------------------- Google Drive
        {"driveCreateFolder",
         [](OnceOnly& t) {
             GoogleAuthorization authorization = t.signedIntoDrive();
             t.arm("POST", QStringLiteral("/google/apis/drive/v3/files"), Service::GoogleDrive);
             const GoogleDriveClient::Result made = GoogleDriveClient::createFolder(authorization, "OrvantaBackup");
             // The folder Drive made is the one the program goes on with, whatever the answer.
             EXPECT_EQ(t.driveFilesNamed("OrvantaBackup"), 1);
             ASSERT_TRUE(made.ok) << made.error.toStdString();
             EXPECT_EQ(made.ids, QStringList{t.sb.driveFiles().first().id});
         }},
        {"driveUpload",
         [](OnceOnly& t) {
             GoogleAuthorization authorization = t.signedIntoDrive();
             const QString folder = t.sb.addDriveFolder(QStringLiteral("OrvantaBackup"));
             QTemporaryDir dir;
             const QString archive = dir.filePath(QStringLiteral("May backup.zip"));
             QFile file(archive);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("PK archive bytes");
             file.close();
             t.arm("POST", QStringLiteral("/google/apis/upload/drive/v3/files"), Service::GoogleDrive);
             const GoogleDriveClient::Result uploaded = GoogleDriveClient::uploadFile(authorization, archive, folder);
             EXPECT_EQ(t.driveFilesNamed("May backup.zip"), 1);
             ASSERT_TRUE(uploaded.ok) << uploaded.error.toStdString();
         }},
        // ---------------------------------------------------------------- the help desk
        {"helpDeskCreateTicket",
         [](OnceOnly& t) {
             t.arm("POST", QStringLiteral("/helpdesk/api/v2/tickets"), Service::HelpDesk);
             HelpDeskClient::Ticket ticket;
             ticket.description = QStringLiteral("The scanner stops");
             ticket.name = QStringLiteral("Pat Seller");
             ticket.email = QStringLiteral("pat@example.com");
             ticket.countryCode = QStringLiteral("US");
             const ZendeskResponse reply = HelpDeskClient::createTicket(ticket);
             EXPECT_EQ(t.sb.helpDeskTicketBodies().size(), 1);
             // Made, and said so only when its number came back.
             EXPECT_EQ(reply.error.isEmpty(), t.fault == Fault::ErrorsInSuccess) << reply.error.toStdString();
         }},
    };
    return all;
}

TEST_P(OnceOnly, ReachesItsServerOnceAndEndsWhereTheServerIs) {
    const auto driver = drivers().find(GetParam().operation);
    ASSERT_NE(driver, drivers().end()) << GetParam().operation
                                       << " is not repeatable but has no case here: add its driver";
    const RequestRows rows;
    driver->second(*this);
    if (HasFatalFailure()) return;
    rows.expectEveryRequestHasARow(sb);
    ASSERT_TRUE(armed) << "the driver armed no fault";
    EXPECT_EQ(sb.pendingFaults(), 0) << "the fault never met its request";
    EXPECT_EQ(sent(), 1) << targetMethod.toStdString() << " " << targetPath.toStdString();
}

INSTANTIATE_TEST_SUITE_P(RequestTable, OnceOnly, ::testing::ValuesIn(onceOnlyCases()), caseName);

// The table holds every operation the program names once, and no driver
// here runs an operation the table calls repeatable.
TEST(RequestTableEntries, EachNameOnceAndEveryOnceOnlyDriverNonRepeatable) {
    std::set<std::string> names;
    for (const RequestTable::Entry& entry : RequestTable::all()) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name << " is listed twice";
    }
    EXPECT_FALSE(RequestTable::isRepeatable(u"notInTheTable"));
    for (const char* name : {"createInboundPlan", "createFeed", "setPackingInformation", "confirmPackingOption",
                             "confirmPlacementOption", "confirmTransportationOptions", "confirmDeliveryWindowOptions",
                             "cancelInboundPlan", "helpDeskCreateTicket", "driveUpload"}) {
        EXPECT_FALSE(RequestTable::isRepeatable(QString::fromLatin1(name))) << name;
    }
    for (const char* name : {"getFeed", "getFeedDocument", "downloadFeedDocument", "uploadFeed", "listInboundPlans",
                             "getItemOffers", "getLabels"}) {
        EXPECT_TRUE(RequestTable::isRepeatable(QString::fromLatin1(name))) << name;
    }
}

}  // namespace
