// Every reply of the program's own servers that their models say cannot be
// read (the maker's token service and label extraction, Google Drive and its
// token service, the help desk), made by code from the model and the
// sandbox's own valid reply: each required part taken out, nulled and given
// another type, one at a time, sent as the success it stands for. Each is
// the client's unreadable-reply failure, never a call that went through.
// One case per operation, so they run in parallel.
#include "importexport/GoogleAuthorization.h"
#include "importexport/GoogleDriveClient.h"
#include "printing/PDFAPI.h"
#include "sandbox/LabelPdf.h"
#include "spapi/AuthToken.h"
#include "support/HelpDeskClient.h"
#include "support/ReplyMutations.h"
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

struct OwnCall {
    const char* operationId;
    const char* pathPrefix;  // of the request under test, at the sandbox
    QString unreadable;      // the text the client gives for a reply it cannot read
    // One call, answering the failure text ("" when it went through).
    std::function<QString(Sandbox&)> call;
};

void PrintTo(const OwnCall& c, std::ostream* os) { *os << c.operationId; }

QString written(const QString& name, const QByteArray& bytes) {
    const QString path = QDir::homePath() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(bytes);
    return path;
}

// Drive's folder of the backups, made once.
QString backupFolder(Sandbox& sb) {
    for (const Sandbox::DriveFile& f : sb.driveFiles()) {
        if (f.name == QLatin1String("OrvantaBackup")) return f.id;
    }
    return sb.addDriveFolder(QStringLiteral("OrvantaBackup"));
}

// An authorization with its refresh token alone: each call renews its access
// token first, at the token service's own address.
GoogleAuthorization signedIntoDrive(Sandbox& sb) {
    GoogleAuthorization authorization;
    authorization.refreshToken = sb.issueGoogleRefreshToken();
    return authorization;
}

QString driveOutcome(const GoogleDriveClient::Result& result) { return result.ok ? QString() : result.error; }

QString tokenOutcome(const std::optional<GetAccessTokenResponse>& reply) {
    return reply ? reply->errorText() : QStringLiteral("no reply");
}

class OwnServerReplyTable : public ::testing::TestWithParam<OwnCall> {
protected:
    SandboxFixture fx;
};

TEST_P(OwnServerReplyTable, EveryRequiredPartMissingNullOrOfAnotherTypeIsUnreadable) {
    const OwnCall& c = GetParam();
    ASSERT_FALSE(ReplyModels::shared().modelOf(QLatin1String(c.operationId)).isEmpty()) << c.operationId;
    EXPECT_GT(expectEveryMutationUnreadable(
                  fx.sandbox, QLatin1String(c.operationId), QLatin1String(c.pathPrefix),
                  [&] { return c.call(fx.sandbox); }, c.unreadable),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    OwnServers, OwnServerReplyTable,
    ::testing::Values(
        // ---------------------------------------------------------------- the maker's server
        OwnCall{"exchangeToken", "/OrvantaClientAPI/Token/ExchangeToken/", TokenService::unreadableReplyText(),
                [](Sandbox& sb) { return tokenOutcome(AuthToken::GetAccessToken(sb.issueAuthorizationCode())); }},
        OwnCall{"refreshToken", "/OrvantaClientAPI/Token/RefreshToken/", TokenService::unreadableReplyText(),
                [](Sandbox& sb) {
                    return tokenOutcome(
                        TokenService::requestToken(QStringLiteral("/Token/RefreshToken/"), sb.issueRefreshToken()));
                }},
        OwnCall{"extractProductsFromPDF", "/OrvantaClientAPI/PDF/ExtractProducts", PDFAPI::unreadableReplyText(),
                [](Sandbox&) {
                    LabelPage page;
                    page.shipmentConfirmationId = QStringLiteral("FBA15SBXSMALL");
                    page.shipmentName = QStringLiteral("Spring stock");
                    page.boxNumber = 1;
                    page.boxCount = 1;
                    page.boxId = QStringLiteral("FBA15SBXSMALLU000001");
                    page.warehouseId = QStringLiteral("ABE8");
                    page.contents = {QStringLiteral("2 x SBX-BIRDS-01")};
                    const QString file = written(QStringLiteral("labels.pdf"),
                                                 sandboxLabelPdf({page}, QStringLiteral("PackageLabel_Letter_2")));
                    const ExtractProductsFromPDFResult result = PDFAPI::ExtractProducts(file);
                    return result.replied ? QString() : result.status;
                }},
        // ---------------------------------------------------------------- Google Drive
        OwnCall{"refreshGoogleToken", "/google/oauth2/token",
                QStringLiteral("Google's token service sent a reply that could not be read"),
                [](Sandbox& sb) {
                    GoogleAuthorization authorization = signedIntoDrive(sb);
                    return driveOutcome(GoogleDriveClient::findFolders(authorization, QStringLiteral("OrvantaBackup")));
                }},
        OwnCall{"listDriveFiles", "/google/apis/drive/v3/files",
                QStringLiteral("Google Drive sent a reply that could not be read"),
                [](Sandbox& sb) {
                    backupFolder(sb);
                    GoogleAuthorization authorization = signedIntoDrive(sb);
                    return driveOutcome(GoogleDriveClient::findFolders(authorization, QStringLiteral("OrvantaBackup")));
                }},
        OwnCall{"createDriveFolder", "/google/apis/drive/v3/files",
                QStringLiteral("Google Drive sent a reply that could not be read"),
                [](Sandbox& sb) {
                    GoogleAuthorization authorization = signedIntoDrive(sb);
                    return driveOutcome(
                        GoogleDriveClient::createFolder(authorization, QStringLiteral("OrvantaBackup")));
                }},
        OwnCall{"uploadDriveFile", "/google/apis/upload/drive/v3/files",
                QStringLiteral("Google Drive sent a reply that could not be read"),
                [](Sandbox& sb) {
                    const QString folder = backupFolder(sb);
                    GoogleAuthorization authorization = signedIntoDrive(sb);
                    const QString archive = written(QStringLiteral("May backup.zip"), "PK archive bytes");
                    return driveOutcome(GoogleDriveClient::uploadFile(authorization, archive, folder));
                }},
        // ---------------------------------------------------------------- the help desk
        OwnCall{
            "uploadHelpDeskFile", "/helpdesk/api/v2/uploads", QStringLiteral("Cannot upload file"),
            [](Sandbox&) {
                return HelpDeskClient::uploadFile(written(QStringLiteral("scanner.log"), "the scanner stops")).error;
            }},
        OwnCall{"createHelpDeskTicket", "/helpdesk/api/v2/tickets", QStringLiteral("Cannot Create Ticket"),
                [](Sandbox&) {
                    HelpDeskClient::Ticket ticket;
                    ticket.description = QStringLiteral("The scanner stops");
                    ticket.name = QStringLiteral("Pat Seller");
                    ticket.email = QStringLiteral("pat@example.com");
                    ticket.countryCode = QStringLiteral("US");
                    return HelpDeskClient::createTicket(ticket).error;
                }}),
    [](const auto& info) { return std::string(info.param.operationId); });

}  // namespace
