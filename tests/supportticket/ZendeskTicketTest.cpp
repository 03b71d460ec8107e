// The support-ticket window against the sandbox's help desk: the form's
// checks, the uploads and the ticket exactly as sent, the answers that count
// as failures, the ticket-created window, the support backup (made, sent,
// removed) and what the window keeps between openings.
#include "app/AppState.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "app/SupportTicketService.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Commands.h"
#include "platform/FileDialogs.h"
#include "platform/Paths.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"
#include "support/HelpDeskClient.h"
#include "support/SupportTickets.h"
#include "support/ZenDeskTicketSuccess.h"
#include "support/ZendeskTicket.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>

namespace {

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString tempFolder() { return Paths::documents() + QStringLiteral("/OrvantaTemp"); }

QStringList supportBackups() {
    return QDir(tempFolder()).entryList({QStringLiteral("MAC_*.orvanta")}, QDir::Files);
}

}  // namespace

class TicketWindow : public ::testing::Test {
protected:
    TicketWindow() {
        AppState::shared().resetForTests();
        Settings::shared().setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.CO.UK"));
    }

    template <class T>
    static T* control(QDialog& window, const char* name) {
        T* found = window.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    struct Form {
        QString name = QStringLiteral("Dana Seller");
        QString email = QStringLiteral("dana@example.com");
        QString content = QStringLiteral("  The labels print twice.  ");
        QString file1;
        QString file2;
        bool backup = false;
    };

    static void fill(QDialog& window, const Form& form) {
        control<QLineEdit>(window, "txtYourName")->setText(form.name);
        control<QLineEdit>(window, "txtEmail")->setText(form.email);
        control<QPlainTextEdit>(window, "txtContent")->setPlainText(form.content);
        control<QLineEdit>(window, "txtFile1")->setText(form.file1);
        control<QLineEdit>(window, "txtFile2")->setText(form.file2);
        control<QCheckBox>(window, "chkConfirm")->setChecked(form.backup);
    }

    // Opens a window, fills it, presses Submit; `more` runs after (still
    // inside the modal run). With `created`, the ticket-created window that
    // the submission opens is read and closed.
    int submit(const Form& form, const std::function<void(QDialog&)>& more = {}, bool created = false) {
        modal.then([&](QDialog& window) {
            fill(window, form);
            control<QPushButton>(window, "cmdSubmit")->click();
            if (more) more(window);
        });
        if (created) closeSuccessWindow();
        ZendeskTicket ticket;
        return ticket.runModal();
    }

    // The ticket-created window's run: its confirmation is kept and it is closed.
    void closeSuccessWindow() {
        modal.then([this](QDialog& success) {
            confirmation = control<QLabel>(success, "lblTicket")->text();
            control<QPushButton>(success, "cmdCancel")->click();
        });
    }

    QJsonObject lastTicket() const {
        const auto bodies = fx.sandbox.helpDeskTicketBodies();
        return bodies.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(bodies.last()).object();
    }

    SandboxFixture fx;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    QTemporaryDir files;
    QString confirmation;
};

TEST_F(TicketWindow, TheFormIsCheckedInOrderAndTheFirstFailureIsShown) {
    writeBytes(files.filePath(QStringLiteral("present.txt")), "x");
    struct Case {
        const char* what;
        std::function<void(Form&)> edit;
        QString message;
        const char* focus;  // the field that has the focus afterwards; nullptr: none asked
    };
    const QString folder = files.path();
    const QString missing = files.filePath(QStringLiteral("missing.txt"));
    // One byte above the limit (a sparse file: nothing of it is in memory).
    const QString large = files.filePath(QStringLiteral("large.zip"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(HelpDeskClient::kAttachmentLimit + 1));
    }
    const Case cases[] = {
        {"blank name", [](Form& f) { f.name = QStringLiteral("   "); },
         QStringLiteral("Please enter your name"), "txtYourName"},
        {"no e-mail", [](Form& f) { f.email = QStringLiteral("  "); }, QStringLiteral("Please enter your email"), "txtEmail"},
        {"e-mail without a dot", [](Form& f) { f.email = QStringLiteral("dana@example"); },
         QStringLiteral("Email is not valid"), "txtEmail"},
        {"one letter after the dot", [](Form& f) { f.email = QStringLiteral("dana@example.c"); },
         QStringLiteral("Email is not valid"), "txtEmail"},
        {"text around the address", [](Form& f) { f.email = QStringLiteral("mail dana@example.com"); },
         QStringLiteral("Email is not valid"), "txtEmail"},
        {"blank description", [](Form& f) { f.content = QStringLiteral(" \n "); },
         QStringLiteral("Please enter the details of your request"), nullptr},
        {"a folder as first file", [&](Form& f) { f.file1 = QStringLiteral(" ") + folder + QStringLiteral(" "); },
         QStringLiteral("Cannot access: ") + folder, "txtFile1"},
        {"a missing second file", [&](Form& f) { f.file2 = missing; }, QStringLiteral("Cannot access: ") + missing,
         "txtFile2"},
        {"a second file above the help desk's limit", [&](Form& f) { f.file2 = large; },
         QStringLiteral("The file is larger than the help desk accepts (50 MB): ") + large, "txtFile2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form form;
        c.edit(form);
        const size_t before = alerts.count();
        QString focused;
        submit(form, [&](QDialog& window) {
            if (QWidget* f = window.focusWidget()) focused = f->objectName();
            control<QPushButton>(window, "cmdCancel")->click();
        });
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, c.message);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Invalid"));
        EXPECT_TRUE(alerts.last().warning);
        if (c.focus) {
            EXPECT_EQ(focused, QLatin1String(c.focus));
        }
    }
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/helpdesk")), 0);
    // The client itself sends nothing of a file above the limit (a support
    // backup grown too large takes this road).
    EXPECT_EQ(HelpDeskClient::uploadFile(large).error, HelpDeskClient::tooLargeMessage(large));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/helpdesk")), 0);
    EXPECT_TRUE(ZendeskTicket::isValidEmail(QStringLiteral("a.b%c+d-e@sub.example.co.uk")));
    EXPECT_FALSE(ZendeskTicket::isValidEmail(QString()));
}

TEST_F(TicketWindow, TheFilesAndTheTicketGoToTheHelpDeskExactlyAndTheNumberIsShown) {
    writeBytes(files.filePath(QStringLiteral("errors one.xlsx")), "first attachment");
    writeBytes(files.filePath(QStringLiteral("screen.png")), "second attachment");
    Form form;
    form.email = QStringLiteral("  dana@example.com ");
    form.file1 = files.filePath(QStringLiteral("errors one.xlsx"));
    form.file2 = QStringLiteral(" ") + files.filePath(QStringLiteral("screen.png"));
    QString emailField;
    const int result =
        submit(form, [&](QDialog& window) { emailField = control<QLineEdit>(window, "txtEmail")->text(); }, true);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(emailField, QStringLiteral("dana@example.com"));
    EXPECT_EQ(alerts.last().message, QStringLiteral("Create this ticket?"));
    EXPECT_FALSE(alerts.last().warning);

    const QByteArray basic =
        "Basic " + QStringLiteral("%1/token:%2").arg(fx.sandbox.helpDeskEmail(), fx.sandbox.helpDeskToken()).toUtf8().toBase64();
    const auto uploads = fx.sandbox.requests(QStringLiteral("/helpdesk/api/v2/uploads"));
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads[0].queryValue(QStringLiteral("filename")), QStringLiteral("errors one.xlsx"));
    EXPECT_EQ(uploads[0].rawQuery, QStringLiteral("filename=errors%20one.xlsx"));
    EXPECT_EQ(uploads[1].queryValue(QStringLiteral("filename")), QStringLiteral("screen.png"));
    for (const auto& upload : uploads) {
        EXPECT_EQ(upload.header("Authorization"), basic);
        EXPECT_EQ(upload.header("Content-Type"), QByteArray("application/binary"));
    }
    EXPECT_EQ(fx.sandbox.helpDeskUploads()[0].content, QByteArray("first attachment"));

    const auto ticketRequest = fx.sandbox.lastRequest(QStringLiteral("/helpdesk/api/v2/tickets"));
    ASSERT_TRUE(ticketRequest);
    EXPECT_EQ(ticketRequest->header("Authorization"), basic);
    EXPECT_EQ(ticketRequest->header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(ticketRequest->header("Content-Length"), QByteArray::number(ticketRequest->body.size()));
    const QJsonObject expected{
        {"ticket",
         QJsonObject{{"subject", "  The labels print twice.  "},
                     {"comment", QJsonObject{{"body", "  The labels print twice.  "},
                                             {"uploads", QJsonArray{fx.sandbox.helpDeskUploads()[0].token,
                                                                    fx.sandbox.helpDeskUploads()[1].token}}}},
                     {"requester", QJsonObject{{"name", "Dana Seller"}, {"email", "dana@example.com"}}},
                     {"priority", "normal"},
                     {"custom_fields", QJsonArray{QJsonObject{{"id", "360017515631"}, {"value", "Dana Seller"}},
                                                  QJsonObject{{"id", "360017368552"}, {"value", "technical_issue"}},
                                                  QJsonObject{{"id", "360010937431"}, {"value", "mac"}},
                                                  QJsonObject{{"id", "360010860912"}, {"value", "UK"}}}}}}};
    EXPECT_EQ(lastTicket(), expected) << ticketRequest->body.toStdString();
    // Compact, as one line.
    EXPECT_FALSE(ticketRequest->body.contains('\n'));
    EXPECT_EQ(confirmation, QStringLiteral("The ticket #4711 was created successfully!"));
}

TEST_F(TicketWindow, WithNoFilesTheTicketHasAnEmptyUploadList) {
    submit(Form(), {}, true);
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/helpdesk/api/v2/uploads")), 0);
    const QJsonObject comment = lastTicket().value("ticket").toObject().value("comment").toObject();
    ASSERT_TRUE(comment.value("uploads").isArray());
    EXPECT_EQ(comment.value("uploads").toArray(), QJsonArray());
}

TEST_F(TicketWindow, OnlyA201CountsAndTheIdIsTakenAsANumberOrAText) {
    struct Case {
        const char* what;
        const char* prefix;
        int status;
        QByteArray body;
        QString alert;         // the failure shown; empty for success
        QString confirmation;  // the success window's text
    };
    writeBytes(files.filePath(QStringLiteral("a.txt")), "a");
    const Case cases[] = {
        {"a ticket answered 200", "/helpdesk/api/v2/tickets", 200, R"({"ticket":{"id":55}})",
         QStringLiteral("Cannot Create Ticket"), {}},
        {"an upload answered 200", "/helpdesk/api/v2/uploads", 200, R"({"upload":{"token":"t"}})",
         QStringLiteral("Cannot upload file"), {}},
        {"an upload without a token", "/helpdesk/api/v2/uploads", 201, R"({"upload":{}})",
         QStringLiteral("Cannot upload file"), {}},
        {"a ticket without an id", "/helpdesk/api/v2/tickets", 201, R"({"ticket":{"id":null}})",
         QStringLiteral("Cannot Create Ticket"), {}},
        {"a numeric id", "/helpdesk/api/v2/tickets", 201, R"({"ticket":{"id":123}})", {},
         QStringLiteral("The ticket #123 was created successfully!")},
        {"a text id", "/helpdesk/api/v2/tickets", 201, R"({"ticket":{"id":"ZD-0042"}})", {},
         QStringLiteral("The ticket #ZD-0042 was created successfully!")},
        {"a server error", "/helpdesk/api/v2/tickets", 500, R"({"error":"boom"})", QStringLiteral("Cannot Create Ticket"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx.sandbox.answerNext(1, c.status, c.body, QLatin1String(c.prefix));
        confirmation.clear();
        Form form;
        form.file1 = files.filePath(QStringLiteral("a.txt"));
        bool stillOpen = false;
        const int result = submit(
            form,
            [&](QDialog& window) {
                stillOpen = window.isVisible();
                if (stillOpen) control<QPushButton>(window, "cmdCancel")->click();
            },
            c.alert.isEmpty());
        if (c.alert.isEmpty()) {
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_EQ(confirmation, c.confirmation);
        } else {
            EXPECT_TRUE(stillOpen);
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_EQ(alerts.last().message, c.alert);
            EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        }
    }
}

TEST_F(TicketWindow, ASupportBackupIsSentWithoutSecretsAndRemovedAfterTheTicket) {
    // Every secret the seller keeps, and tokens planted in a stored account: none may travel.
    QStringList secrets;
    for (const QString& key : SettingsRegistry::secretKeys()) {
        const QString value = QStringLiteral("SECRET-%1-2b9e").arg(key);
        Settings::shared().setValue(key, value);
        secrets.append(value);
    }
    // The help desk's own token is sent as a credential, never inside the backup.
    Settings::shared().setValue(QLatin1String(SettingKeys::HelpDeskAPIToken), fx.sandbox.helpDeskToken());
    secrets.removeIf([](const QString& s) { return s.contains(QLatin1String(SettingKeys::HelpDeskAPIToken)); });
    secrets.append(fx.sandbox.helpDeskToken());
    auto* account = fx.mainContext()->insertNewObject<Amazon>();
    account->setMarketplaceid(QStringLiteral("A1F83G8C2ARO7P"));
    account->setAccess_token(QStringLiteral("Atza|PLANTED-IN-STORE-7c41"));
    account->setRefresh_token(QStringLiteral("Atzr|PLANTED-IN-STORE-d0e3"));
    ASSERT_TRUE(fx.mainContext()->save());
    fx.app->persistentStoreCoordinator()->checkpoint();
    secrets << QStringLiteral("Atza|PLANTED-IN-STORE-7c41") << QStringLiteral("Atzr|PLANTED-IN-STORE-d0e3");

    // Backups are named by the second: the clock moves on between the two.
    TestClock& clock = fx.useTestClock();
    // A failed ticket leaves the backup in the temporary folder.
    Form form;
    form.backup = true;
    fx.sandbox.answerNext(1, 422, R"({"error":"RecordInvalid"})", QStringLiteral("/helpdesk/api/v2/tickets"));
    submit(form, [&](QDialog& window) { control<QPushButton>(window, "cmdCancel")->click(); });
    ASSERT_EQ(supportBackups().size(), 1);
    EXPECT_TRUE(supportBackups().first().contains(QRegularExpression(QStringLiteral("^MAC_\\d{14}\\.orvanta$"))));

    clock.advance(std::chrono::seconds(5));
    submit(form, {}, true);
    ASSERT_FALSE(confirmation.isEmpty());
    // The one of this submission is gone; the earlier one stays.
    EXPECT_EQ(supportBackups().size(), 1);
    const auto uploads = fx.sandbox.helpDeskUploads();
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_TRUE(uploads.last().fileName.startsWith(QStringLiteral("MAC_")));

    // What the help desk received, byte for byte and member by member once inflated.
    const QString received = files.filePath(QStringLiteral("received.orvanta"));
    writeBytes(received, uploads.last().content);
    QList<QByteArray> haystacks{uploads.last().content};
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(received).constData(), ZIP_RDONLY, &code);
    ASSERT_NE(archive, nullptr);
    QStringList members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        members.append(QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0)));
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        ASSERT_NE(file, nullptr);
        QByteArray bytes;
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
        zip_fclose(file);
        haystacks.append(bytes);
    }
    zip_discard(archive);
    EXPECT_TRUE(members.contains(QStringLiteral("OSXCoreDataObjC.storedata")));
    EXPECT_TRUE(members.contains(QStringLiteral("Orvanta.conf")));
    for (const QString& secret : secrets) {
        for (const QByteArray& bytes : haystacks) EXPECT_FALSE(bytes.contains(secret.toUtf8())) << secret.toStdString();
    }
}

TEST_F(TicketWindow, WithoutAHelpDeskNothingIsMadeOrSent) {
    Settings::shared().setValue(QLatin1String(SettingKeys::HelpDeskAPIToken), QString());
    Form form;
    form.backup = true;
    submit(form, [&](QDialog& window) { control<QPushButton>(window, "cmdCancel")->click(); });
    EXPECT_EQ(alerts.last().message, QStringLiteral("The help desk is not configured"));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/helpdesk")), 0);
    EXPECT_TRUE(supportBackups().isEmpty());

    // A help desk not reached over https is none either.
    Settings::shared().setValue(QLatin1String(SettingKeys::HelpDeskAPIToken), fx.sandbox.helpDeskToken());
    Settings::shared().setValue(QLatin1String(SettingKeys::HelpDeskBaseURL), QStringLiteral("http://helpdesk.example.com"));
    submit(form, [&](QDialog& window) { control<QPushButton>(window, "cmdCancel")->click(); });
    EXPECT_EQ(alerts.last().message, QStringLiteral("The help desk is not configured"));
    EXPECT_TRUE(supportBackups().isEmpty());
}

TEST_F(TicketWindow, AnsweringNoSendsNothingAndKeepsTheForm) {
    alerts.answer(kAlertSecondButton);
    QString kept;
    submit(Form(), [&](QDialog& window) {
        kept = control<QPlainTextEdit>(window, "txtContent")->toPlainText();
        EXPECT_TRUE(control<QPushButton>(window, "cmdSubmit")->isEnabled());
        control<QPushButton>(window, "cmdCancel")->click();
    });
    EXPECT_EQ(kept, QStringLiteral("  The labels print twice.  "));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/helpdesk")), 0);
}

TEST_F(TicketWindow, NameAndEmailTypedBeforeCancelComeBackAndAPresetFileIsShown) {
    modal.then([](QDialog& window) {
        control<QLineEdit>(window, "txtYourName")->setText(QStringLiteral(" Dana "));
        control<QLineEdit>(window, "txtEmail")->setText(QStringLiteral("dana@example.com "));
        control<QPushButton>(window, "cmdCancel")->click();
    });
    {
        ZendeskTicket ticket;
        EXPECT_EQ(ticket.runModal(), QDialog::Rejected);
    }
    EXPECT_EQ(Settings::shared().stringValue(QStringLiteral("ZenDeskName")), QStringLiteral(" Dana "));
    EXPECT_EQ(Settings::shared().stringValue(QStringLiteral("ZenDeskEmail")), QStringLiteral("dana@example.com "));

    QString name, email, file1;
    QString helpLink;
    modal.then([&](QDialog& window) {
        name = control<QLineEdit>(window, "txtYourName")->text();
        email = control<QLineEdit>(window, "txtEmail")->text();
        file1 = control<QLineEdit>(window, "txtFile1")->text();
        helpLink = control<QLabel>(window, "lblVisitHelp")->text();
        window.reject();  // the title bar's close: the same as Cancel
    });
    ZendeskTicket ticket;
    ticket.addFile(QStringLiteral("/tmp/B0001_errors.xlsx"));
    ticket.runModal();
    EXPECT_EQ(name, QStringLiteral(" Dana "));
    EXPECT_EQ(email, QStringLiteral("dana@example.com "));
    EXPECT_EQ(file1, QStringLiteral("/tmp/B0001_errors.xlsx"));
    EXPECT_TRUE(helpLink.contains(QStringLiteral("Click Here to Visit our Frequently Asked Questions")));
    EXPECT_TRUE(helpLink.contains(fx.sandbox.helpDeskUrl() + QStringLiteral("/hc/en-us")));
}

TEST_F(TicketWindow, TheTicketCreatedWindowLinksTheHelpCentreAndTheCommunityPages) {
    RecordingBrowser browser;
    Settings::shared().setValue(QStringLiteral("HelpSiteText"), QStringLiteral("help.nimbrel.example"));
    ZenDeskTicketSuccess success;
    success.ticketid = QStringLiteral("0042");
    modal.then([&](QDialog& window) {
        EXPECT_EQ(control<QLabel>(window, "lblTicket")->text(), QStringLiteral("The ticket #0042 was created successfully!"));
        QLabel* web = control<QLabel>(window, "lblOrvantaWeb");
        EXPECT_TRUE(web->text().contains(QStringLiteral("help.nimbrel.example")));
        emit web->linkActivated(web->property("linkAddress").toString());
        QLabel* facebook = control<QLabel>(window, "lblFaceBook");
        EXPECT_TRUE(facebook->text().contains(QStringLiteral("Facebook Group")));
        emit facebook->linkActivated(facebook->property("linkAddress").toString());
        EXPECT_TRUE(control<QLabel>(window, "lblYoutube")->text().contains(QStringLiteral("YouTube Channel")));
        control<QPushButton>(window, "cmdCancel")->click();
    });
    EXPECT_EQ(success.runModal(), QDialog::Accepted);
    ASSERT_EQ(browser.opened().size(), 2);
    EXPECT_EQ(browser.opened()[0], QUrl(fx.sandbox.helpDeskUrl() + QStringLiteral("/hc/en-us")));
    EXPECT_EQ(browser.opened()[1], QUrl(fx.sandbox.baseUrl() + QStringLiteral("/unsimulated/FacebookGroupURL")));
}

TEST_F(TicketWindow, TheSupportSubsystemOpensAFreshWindowForEachRequest) {
    Commands::clearForTests();
    EXPECT_FALSE(SupportTicketService::open(nullptr));
    SupportTickets::install();
    EXPECT_TRUE(Commands::isAvailable(QStringLiteral("cmdHelp")));
    std::vector<QString> presets;
    for (int i = 0; i < 2; ++i) {
        modal.then([&](QDialog& window) {
            presets.push_back(control<QLineEdit>(window, "txtFile1")->text());
            control<QPushButton>(window, "cmdCancel")->click();
        });
    }
    EXPECT_TRUE(SupportTicketService::open(nullptr, QStringLiteral("/tmp/errors.xlsx")));
    EXPECT_TRUE(SupportTicketService::open(nullptr));
    EXPECT_EQ(presets, (std::vector<QString>{QStringLiteral("/tmp/errors.xlsx"), QString()}));
    EXPECT_EQ(modal.opened(), (std::vector<QString>{QStringLiteral("ZendeskTicket"), QStringLiteral("ZendeskTicket")}));
    SupportTickets::uninstall();
    EXPECT_FALSE(Commands::isAvailable(QStringLiteral("cmdHelp")));
}
