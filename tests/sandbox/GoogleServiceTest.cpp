// Google's address validation as the sandbox serves it: the key checks, the
// three kinds of answer, and the shape of the reply.
#include "SandboxClient.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kValidatePath = "/google/addressvalidation/v1:validateAddress";

class GoogleService : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sb.start()); }

    HttpReply validate(const QJsonObject& address, const httplib::Headers& headers, const std::string& query = {}) {
        SandboxClient http(sb);
        const QJsonObject body{{"address", address}, {"enableUspsCass", true}};
        return http.post(kValidatePath + query, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), headers);
    }
    HttpReply validate(const QJsonObject& address) {
        return validate(address, {{"X-Goog-Api-Key", sb.googleApiKey().toStdString()}});
    }
    static QJsonObject address(const char* state, const char* postalCode, const char* region = "US") {
        return {{"addressLines", QJsonArray{"1600 Amphitheatre Pkwy"}},
                {"locality", "Mountain View"},
                {"administrativeArea", state},
                {"postalCode", postalCode},
                {"regionCode", region}};
    }
    // componentType -> confirmationLevel, in reply order.
    static QList<QPair<QString, QString>> levels(const HttpReply& reply) {
        QList<QPair<QString, QString>> out;
        for (const QJsonValue& c : reply.json()["result"]["address"]["addressComponents"].toArray()) {
            out.append({c["componentType"].toString(), c["confirmationLevel"].toString()});
        }
        return out;
    }

    Sandbox sb;
};

}  // namespace

TEST_F(GoogleService, TheKeyComesInItsHeaderOrTheQueryAndMustBeTheSandboxs) {
    EXPECT_EQ(QString::fromLatin1(Sandbox::kDefaultGoogleApiKey).size(), 39);
    const HttpReply none = validate(address("CA", "94043"), {});
    EXPECT_EQ(none.status, 403);
    EXPECT_EQ(none.json()["error"]["status"].toString(), QStringLiteral("PERMISSION_DENIED"));

    const HttpReply wrong = validate(address("CA", "94043"), {{"X-Goog-Api-Key", "AIzaSyNOTTHEKEY"}});
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.json()["error"]["message"].toString(), QStringLiteral("API key not valid. Please pass a valid API key."));
    EXPECT_EQ(wrong.json()["error"]["details"][0]["reason"].toString(), QStringLiteral("API_KEY_INVALID"));

    EXPECT_EQ(validate(address("CA", "94043"), {}, "?key=" + sb.googleApiKey().toStdString()).status, 200);
    sb.setGoogleApiKey(QStringLiteral("AIzaSyOTHER"));
    EXPECT_EQ(validate(address("CA", "94043"), {{"X-Goog-Api-Key", Sandbox::kDefaultGoogleApiKey}}).status, 400);
}

TEST_F(GoogleService, AKnownAddressIsConfirmedPartByPart) {
    const HttpReply reply = validate(address("CA", "94043"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(levels(reply), (QList<QPair<QString, QString>>{{"street_number", "CONFIRMED"},
                                                             {"route", "CONFIRMED"},
                                                             {"locality", "CONFIRMED"},
                                                             {"administrative_area_level_1", "CONFIRMED"},
                                                             {"postal_code", "CONFIRMED"},
                                                             {"country", "CONFIRMED"}}));
    const QJsonObject result = reply.json()["result"].toObject();
    EXPECT_TRUE(result["verdict"]["addressComplete"].toBool());
    EXPECT_FALSE(result["verdict"]["hasUnconfirmedComponents"].toBool());
    EXPECT_EQ(result["address"]["formattedAddress"].toString(),
              QStringLiteral("1600 Amphitheatre Pkwy, Mountain View, CA 94043, US"));
    EXPECT_EQ(result["address"]["addressComponents"][1]["componentName"]["text"].toString(),
              QStringLiteral("Amphitheatre Pkwy"));
    EXPECT_EQ(result["uspsData"]["standardizedAddress"]["state"].toString(), QStringLiteral("CA"));
    EXPECT_FALSE(reply.json()["responseId"].toString().isEmpty());
    // Outside the regions whose codes it knows, any state is confirmed.
    EXPECT_FALSE(validate(address("Yorkshire", "LS1 4AP", "GB")).json()["result"]["verdict"]["hasUnconfirmedComponents"].toBool());
}

TEST_F(GoogleService, AnUnknownStateGivesTwoUnconfirmedAdministrativeAreas) {
    const HttpReply reply = validate(address("ZZ", "940"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(levels(reply), (QList<QPair<QString, QString>>{{"street_number", "CONFIRMED"},
                                                             {"route", "CONFIRMED"},
                                                             {"locality", "CONFIRMED"},
                                                             {"administrative_area_level_2", "UNCONFIRMED_BUT_PLAUSIBLE"},
                                                             {"administrative_area_level_1", "UNCONFIRMED_BUT_PLAUSIBLE"},
                                                             {"postal_code", "UNCONFIRMED_AND_SUSPICIOUS"},
                                                             {"country", "CONFIRMED"}}));
    const QJsonArray components = reply.json()["result"]["address"]["addressComponents"].toArray();
    EXPECT_EQ(components[3]["componentName"]["text"].toString(), QStringLiteral("Mountain View County"));
    EXPECT_EQ(components[4]["componentName"]["text"].toString(), QStringLiteral("ZZ"));
    EXPECT_TRUE(reply.json()["result"]["verdict"]["hasUnconfirmedComponents"].toBool());
}

TEST_F(GoogleService, RequestsItCannotTakeAre400InGooglesShape) {
    struct Case {
        const char* what;
        std::string body;
        QString message;
    };
    const Case cases[] = {
        {"not JSON", "{\"address\":", "Invalid JSON payload received."},
        {"no address line", R"({"address":{"addressLines":["  "],"regionCode":"US"}})",
         "Address lines are missing from the request."},
        {"a region it does not cover", R"({"address":{"addressLines":["1 Main St"],"regionCode":"XX"}})",
         "Unsupported region code: XX."},
    };
    SandboxClient http(sb);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpReply reply = http.post(kValidatePath, c.body, {{"X-Goog-Api-Key", sb.googleApiKey().toStdString()}});
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.json()["error"]["code"].toInt(), 400);
        EXPECT_EQ(reply.json()["error"]["status"].toString(), QStringLiteral("INVALID_ARGUMENT"));
        EXPECT_EQ(reply.json()["error"]["message"].toString(), c.message);
    }
    // An address under /google that is not served answers Google's 404.
    const HttpReply unknown = http.get("/google/addressvalidation/v2:nothing");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.json()["error"]["status"].toString(), QStringLiteral("NOT_FOUND"));
}
