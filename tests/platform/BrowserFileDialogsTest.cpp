#include "platform/Browser.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(Browser, OpensValidAddressesThroughTheInstalledOpener) {
    RecordingBrowser browser;
    EXPECT_TRUE(Browser::open(QUrl(QStringLiteral("https://example.com/download"))));
    EXPECT_FALSE(Browser::open(QUrl()));  // refused before the browser
    browser.setResult(false);
    EXPECT_FALSE(Browser::open(QUrl(QStringLiteral("https://example.com/other"))));
    EXPECT_EQ(browser.opened(), (QList<QUrl>{QUrl(QStringLiteral("https://example.com/download")),
                                             QUrl(QStringLiteral("https://example.com/other"))}));
}

TEST(FileDialogs, ScriptAnswersInOrderAndCancelsWhenEmpty) {
    ScriptedFileDialogs dialogs;
    dialogs.answer(QStringLiteral("/tmp/in.txt"));
    dialogs.answer(QStringLiteral("/tmp/out.xlsx"));

    EXPECT_EQ(FileDialogs::openFile(nullptr, QStringLiteral("Open"), QStringLiteral("/tmp"), QStringLiteral("Text (*.txt)")),
              QStringLiteral("/tmp/in.txt"));
    // From a worker the dialog still runs on the GUI thread, which waits by pumping.
    QString saved;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        saved = FileDialogs::saveFile(nullptr, QStringLiteral("Save"), QStringLiteral("/tmp"), QStringLiteral("list.xlsx"));
        done = true;
    });
    Dispatch::waitUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(saved, QStringLiteral("/tmp/out.xlsx"));
    EXPECT_EQ(FileDialogs::chooseFolder(nullptr, QStringLiteral("Folder")), QString());  // nothing queued: cancelled

    const auto requests = dialogs.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, FileDialogRequest::Kind::OpenFile);
    EXPECT_EQ(requests[0].filter, QStringLiteral("Text (*.txt)"));
    EXPECT_EQ(requests[1].kind, FileDialogRequest::Kind::SaveFile);
    EXPECT_EQ(requests[1].fileName, QStringLiteral("list.xlsx"));
    EXPECT_EQ(requests[2].kind, FileDialogRequest::Kind::ChooseFolder);
    EXPECT_EQ(requests[2].title, QStringLiteral("Folder"));
}

// The QFileDialog presenter, driven as a user would: find the open dialog,
// pick the path, accept (or reject).
TEST(FileDialogs, GuiPresenterAnswersWhatTheUserPicked) {
    QTemporaryDir dir;
    const QString existing = QDir(dir.path()).filePath(QStringLiteral("in.txt"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("sub"));
    QDir().mkpath(folder);

    struct Case {
        FileDialogRequest::Kind kind;
        QString pick;     // empty: the user cancels
        QString expected;
    };
    const Case cases[] = {
        {FileDialogRequest::Kind::OpenFile, existing, existing},
        {FileDialogRequest::Kind::SaveFile, QDir(dir.path()).filePath(QStringLiteral("new.csv")),
         QDir(dir.path()).filePath(QStringLiteral("new.csv"))},
        {FileDialogRequest::Kind::ChooseFolder, folder, folder},
        {FileDialogRequest::Kind::OpenFile, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        QString seenTitle;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            driver.stop();
            seenTitle = dialog->windowTitle();
            if (c.pick.isEmpty()) {
                dialog->reject();
                return;
            }
            if (c.kind == FileDialogRequest::Kind::ChooseFolder) {
                dialog->setDirectory(dir.path());
            }
            dialog->selectFile(c.pick);
            static_cast<QDialog*>(dialog)->accept();
        });
        driver.start();
        FileDialogRequest request;
        request.kind = c.kind;
        request.title = QStringLiteral("Pick");
        request.directory = dir.path();
        GuiFileDialogPresenter gui;
        EXPECT_EQ(QDir::cleanPath(gui.ask(request)), QDir::cleanPath(c.expected));
        EXPECT_EQ(seenTitle, QStringLiteral("Pick"));
    }
}
