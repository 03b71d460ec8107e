/*
 * Asks the sandbox's seller consent pages over HTTP and checks the replies: an HTML page while
 * nothing is approved, a 302 to the redirect page once approve=1 arrives by query or by form post,
 * and an error status for requests it cannot accept. The fixture starts a Sandbox for each test,
 * and the test sends its requests through a SandboxClient built on it. Settings changed on the
 * running Sandbox show in the replies that follow. The code carried by the redirect is also traded
 * at the maker's exchange, so the approval is checked through to its use.
 */
#include "SandboxClient.h"

#include "support/QtPrinters.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Holds only letters, digits, dots and hyphens, so consentPath can put it into a query without
// percent-encoding.
const char* kAppId = "amzn1.sp.solution.0b7c3a52-1d2e-4f60-8a9b-5c6d7e8f9a01";

// The consent page address as the program builds it on a seller site.
std::string consentPath(const QString& site, const QString& extra = {}) {
    // `extra` lands directly behind the state value, so it has to bring its own ampersand:
    // "&approve=1" gives "state=windowapp2.0&approve=1". All three values go into one arg() call,
    // which keeps a percent sign inside one of them from being read as a placeholder.
    return QStringLiteral("/sellercentral/%1/apps/authorize/consent?application_id=%2&state=windowapp2.0%3")
        .arg(site, QLatin1String(kAppId), extra)
        .toStdString();
}

class ConsentPages : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test sends requests to a sandbox
    // that did not start.
    void SetUp() override { ASSERT_TRUE(sb.start()); }
    Sandbox sb;
};

TEST_F(ConsentPages, ApprovalRedirectsToTheRedirectPageWithSellerAndCode) {
    SandboxClient http(sb);
    HttpReply page = http.get(consentPath("us"));
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.header("Content-Type").startsWith("text/html"));
    EXPECT_TRUE(page.body.contains("<title>Authorize Orvanta</title>"));
    EXPECT_TRUE(page.body.contains(R"(<span id="seller">A1SBXSELLER001</span>)"));
    EXPECT_TRUE(page.body.contains(R"(data-id="ATVPDKIKX0DER")"));
    EXPECT_TRUE(page.body.contains(R"(<form id="consent" method="post" action="consent">)"));
    EXPECT_TRUE(page.body.contains("mons_sel_mkid=A2EUQ1WTGCTBG2")) << "marketplace choices";

    // The same address with approve=1 answers with the redirect at once, without the form being
    // posted.
    HttpReply approved = http.get(consentPath("us", "&approve=1"));
    ASSERT_EQ(approved.status, 302);
    const QUrl location(QString::fromUtf8(approved.header("Location")));
    // The query is cut off before comparing, because the approval adds its parameters to the
    // configured address.
    EXPECT_EQ(location.adjusted(QUrl::RemoveQuery).toString(), sb.redirectPageUrl());
    const QUrlQuery query(location);
    EXPECT_EQ(query.queryItemValue("state"), "windowapp2.0");
    EXPECT_EQ(query.queryItemValue("selling_partner_id"), "A1SBXSELLER001");
    const QString code = query.queryItemValue("spapi_oauth_code");
    ASSERT_FALSE(code.isEmpty());

    // The code is one the maker's exchange takes.
    httplib::Headers headers = SandboxClient::makerHeaders(sb.makerApiKey());
    // The exchange reads the authorization code from the header named refresh_token.
    headers.emplace("refresh_token", code.toStdString());
    HttpReply exchanged = http.get("/OrvantaClientAPI/Token/ExchangeToken/", headers);
    EXPECT_EQ(exchanged.status, 200) << exchanged.body.toStdString();

    // The redirect page itself.
    HttpReply thanks = http.get(location.toString(QUrl::FullyEncoded).mid(sb.baseUrl().size()).toStdString());
    EXPECT_EQ(thanks.status, 200);
    EXPECT_TRUE(thanks.body.contains("<title>Thank you</title>"));
    EXPECT_TRUE(thanks.body.contains("A1SBXSELLER001"));
}

TEST_F(ConsentPages, FormPostApprovesToo) {
    SandboxClient http(sb);
    sb.setSellerId("A2OTHERSELLER9");
    // The address already has a query; the approval must add to it, so lang=en is expected next to
    // the seller and the code. Only the Location header is read here, the address is not fetched.
    sb.setRedirectPageUrl("https://maker.example/authorize/accept?lang=en");
    const std::string form = QStringLiteral("application_id=%1&state=windowapp2.0&approve=1")
                                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(kAppId)))
                                 .toStdString();
    HttpReply approved =
        http.post("/sellercentral/eu/apps/authorize/consent", form, {}, "application/x-www-form-urlencoded");
    ASSERT_EQ(approved.status, 302);
    const QUrl location(QString::fromUtf8(approved.header("Location")));
    EXPECT_EQ(location.host(), "maker.example");
    const QUrlQuery query(location);
    EXPECT_EQ(query.queryItemValue("lang"), "en");
    EXPECT_EQ(query.queryItemValue("selling_partner_id"), "A2OTHERSELLER9");
    EXPECT_FALSE(query.queryItemValue("spapi_oauth_code").isEmpty());
}

// Without mons_sel_mkid the page shows the site's own default, which is the United Kingdom for eu;
// with it, the us site shows Canada. The "<" after each name makes the match cover the end of the
// name.
TEST_F(ConsentPages, MarketplaceChoiceShowsThatMarketplace) {
    SandboxClient http(sb);
    HttpReply page = http.get(consentPath("us", "&mons_sel_mkid=A2EUQ1WTGCTBG2"));
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains(R"(data-id="A2EUQ1WTGCTBG2">Canada<)"));
    HttpReply uk = http.get(consentPath("eu"));
    EXPECT_TRUE(uk.body.contains(R"(data-id="A1F83G8C2ARO7P">United Kingdom<)"));
}

TEST_F(ConsentPages, RefusesIncompleteOrForeignRequests) {
    SandboxClient http(sb);
    // With an application id set, other ids are refused. That check comes before the one for the
    // state, so the "no state" case, which sends the id x, is answered with "not known".
    sb.setApplicationId(kAppId);
    struct Case {
        const char* what;
        std::string path;
        int status;
        const char* says;
    };
    // Each path carries approve=1, so a request that slipped through would be answered as an
    // approval and not with the error expected here.
    const Case cases[] = {
        {"no application id", "/sellercentral/us/apps/authorize/consent?state=windowapp2.0&approve=1", 400,
         "The application_id parameter is missing."},
        {"no state", "/sellercentral/us/apps/authorize/consent?application_id=x&approve=1", 400, "not known"},
        {"other application",
         "/sellercentral/us/apps/authorize/consent?application_id=amzn1.sp.solution.other&state=s&approve=1", 400,
         "The application amzn1.sp.solution.other is not known."},
        {"unknown site", consentPath("zz", "&approve=1"), 404, "no seller site"},
    };
    for (const Case& c : cases) {
        HttpReply r = http.get(c.path);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_TRUE(r.body.contains(c.says)) << c.what << ": " << r.body.toStdString();
    }
    // With no application id set, x is accepted, and the same request now gets as far as the check
    // for the missing state.
    sb.setApplicationId({});
    HttpReply noState = http.get("/sellercentral/us/apps/authorize/consent?application_id=x&approve=1");
    EXPECT_EQ(noState.status, 400);
    EXPECT_TRUE(noState.body.contains("The state parameter is missing."));
}

}  // namespace
