/*
 * Checks how web addresses are opened and how the open, save and folder dialogs answer.
 * FileDialogs is worked through two presenters: a script that replies from a queue, and Qt's own
 * dialog, driven by events that arrive while it is open. Whatever answers a dialog, and the
 * ScriptedAlerts that answer a replace question, is set up before the dialog call, because that
 * call returns only once the dialog has been answered. Tests that need files on disk keep them in
 * a QTemporaryDir.
 */
#include "platform/Browser.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "support/SavePanelDriver.h"
#include "support/ScriptedAlerts.h"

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
    // Constructing it is what puts it behind Browser::open: no other line here installs it, so it
    // must exist before the first call.
    RecordingBrowser browser;
    EXPECT_TRUE(Browser::open(QUrl(QStringLiteral("https://example.com/download"))));
    EXPECT_FALSE(Browser::open(QUrl()));  // refused before the browser
    // This false comes from the opener and not from a refusal, so the address still appears in
    // opened(); the empty QUrl above leaves no entry there.
    browser.setResult(false);
    EXPECT_FALSE(Browser::open(QUrl(QStringLiteral("https://example.com/other"))));
    EXPECT_EQ(browser.opened(), (QList<QUrl>{QUrl(QStringLiteral("https://example.com/download")),
                                             QUrl(QStringLiteral("https://example.com/other"))}));
}

TEST(FileDialogs, ScriptAnswersInOrderAndCancelsWhenEmpty) {
    ScriptedFileDialogs dialogs;
    // Answers are taken first in, first out, whatever kind of dialog asks: the open gets in.txt,
    // the save gets out.xlsx and the folder request finds the queue empty.
    dialogs.answer(QStringLiteral("/tmp/in.txt"));
    dialogs.answer(QStringLiteral("/tmp/out.xlsx"));

    EXPECT_EQ(FileDialogs::openFile(nullptr, QStringLiteral("Open"), QStringLiteral("/tmp"), QStringLiteral("Text (*.txt)")),
              QStringLiteral("/tmp/in.txt"));
    // From a worker the dialog still runs on the GUI thread, which waits by pumping.
    QString saved;
    // The flag is set after saved is written, so the GUI thread reads the plain QString only once
    // the worker has finished with it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        saved = FileDialogs::saveFile(nullptr, QStringLiteral("Save"), QStringLiteral("/tmp"), QStringLiteral("list.xlsx"),
                                      QStringLiteral("Excel workbook (*.xlsx)"), QStringLiteral("xlsx"));
        done = true;
    });
    // Joining straight away would deadlock: the worker needs the GUI thread for its dialog, and a
    // joining GUI thread runs no events.
    Dispatch::waitUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(saved, QStringLiteral("/tmp/out.xlsx"));
    EXPECT_EQ(FileDialogs::chooseFolder(nullptr, QStringLiteral("Folder")), QString());  // nothing queued: cancelled

    // A cancelled request is recorded too, which is why two answers leave three requests.
    const auto requests = dialogs.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, FileDialogRequest::Kind::OpenFile);
    EXPECT_EQ(requests[0].filter, QStringLiteral("Text (*.txt)"));
    EXPECT_EQ(requests[1].kind, FileDialogRequest::Kind::SaveFile);
    EXPECT_EQ(requests[1].fileName, QStringLiteral("list.xlsx"));
    EXPECT_EQ(requests[1].suffix, QStringLiteral("xlsx"));
    EXPECT_EQ(requests[2].kind, FileDialogRequest::Kind::ChooseFolder);
    EXPECT_EQ(requests[2].title, QStringLiteral("Folder"));
}

// The QFileDialog presenter, driven as a user would: find the open dialog,
// pick the path, accept (or reject).
TEST(FileDialogs, GuiPresenterAnswersWhatTheUserPicked) {
    QTemporaryDir dir;
    const QString existing = QDir(dir.path()).filePath(QStringLiteral("in.txt"));
    {
        // The inner scope closes the file, so it is complete before a dialog looks for it.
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
    // The save row shows how a suffix is added: "new.csv" has an extension, but not the requested
    // "txt", so the type is appended and not swapped in, giving "new.csv.txt".
    const Case cases[] = {
        {FileDialogRequest::Kind::OpenFile, existing, existing},
        {FileDialogRequest::Kind::SaveFile, QDir(dir.path()).filePath(QStringLiteral("new.csv")),
         QDir(dir.path()).filePath(QStringLiteral("new.csv.txt"))},
        {FileDialogRequest::Kind::ChooseFolder, folder, folder},
        {FileDialogRequest::Kind::OpenFile, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        QString seenTitle;
        // ask() blocks in the dialog's own event loop, so the user's part has to come from a timer
        // started beforehand. It ticks every 10 ms until a QFileDialog is the active modal widget.
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Stopped before the dialog is worked, so a later tick cannot answer it a second time.
            driver.stop();
            seenTitle = dialog->windowTitle();
            if (c.pick.isEmpty()) {
                dialog->reject();
                return;
            }
            // The pick is a child of dir, so the dialog is first placed in the parent, where "sub"
            // is an entry that can be selected.
            if (c.kind == FileDialogRequest::Kind::ChooseFolder) {
                dialog->setDirectory(dir.path());
            }
            dialog->selectFile(c.pick);
            // QFileDialog makes accept() protected, while QDialog's is public; the call is
            // virtual, so QFileDialog's version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        driver.start();
        FileDialogRequest request;
        request.kind = c.kind;
        request.title = QStringLiteral("Pick");
        request.directory = dir.path();
        // Set for every kind, yet the folder row must come back as "sub" with nothing added.
        request.suffix = QStringLiteral("txt");
        GuiFileDialogPresenter gui;
        EXPECT_EQ(QDir::cleanPath(gui.ask(request)), QDir::cleanPath(c.expected));
        EXPECT_EQ(seenTitle, QStringLiteral("Pick"));
    }
}

namespace {
// A file that cannot be opened gives empty bytes, so a missing "x.txt" fails the comparison with
// "old" just as a changed one does.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// The name a save panel takes carries its type before the panel takes it:
// an existing "x.txt" is not replaced by a seller typing "x" unless asked.
// Qt's panel, worked by typing and its Save button, and the scripted panel
// follow the one rule.
TEST(FileDialogs, ASavePanelAddsItsTypeBeforeItAsksToReplace) {
    QTemporaryDir dir;
    const QString existing = QDir(dir.path()).filePath(QStringLiteral("x.txt"));
    QFile earlier(existing);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write("old") == 3);
    earlier.close();
    const auto inDir = [&](const char* name) { return QDir(dir.path()).filePath(QLatin1String(name)); };
    struct Case {
        const char* typed;
        long long answer;   // to the replace question, when it is asked
        bool asked;
        QString expected;   // empty: the panel stayed open and was cancelled
    };
    // Typing "x" means "x.txt", which exists, so the question comes up; the second button declines
    // and nothing is saved. In "x.v2" the ending is not the panel's type, so the name becomes
    // "x.v2.txt", which is free, and no question is asked.
    const Case cases[] = {
        {"x", kAlertSecondButton, true, QString()},
        {"x", kAlertFirstButton, true, inDir("x.txt")},
        {"y", kAlertFirstButton, false, inDir("y.txt")},
        {"x.v2", kAlertFirstButton, false, inDir("x.v2.txt")},
    };
    for (const bool real : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(real ? "Qt's panel: " : "scripted: ") + c.typed);
            ScriptedAlerts alerts;
            // Queued even for rows that must not ask; the count checked below shows whether a
            // question came up.
            alerts.answer(c.answer);
            QString saved;
            if (real) {
                SavePanelDriver panel(dir.path(), QString::fromLatin1(c.typed));
                saved = FileDialogs::saveFile(nullptr, QStringLiteral("Export"), QString(), QString(),
                                              QStringLiteral("Text files (*.txt)"), QStringLiteral("txt"));
                EXPECT_EQ(panel.panelsOpened(), 1);
                EXPECT_EQ(panel.stayedOpenAfterSave(), c.expected.isEmpty());
            } else {
                ScriptedFileDialogs panel;
                // The name goes in without its type, as if typed. After a declined replace the
                // queue is empty, which counts as cancelling and gives the empty result.
                panel.answer(QDir(dir.path()).filePath(QString::fromLatin1(c.typed)));
                saved = FileDialogs::saveFile(nullptr, QStringLiteral("Export"), QString(), QString(),
                                              QStringLiteral("Text files (*.txt)"), QStringLiteral("txt"));
            }
            EXPECT_EQ(saved, c.expected);
            ASSERT_EQ(alerts.count(), c.asked ? 1u : 0u);
            if (c.asked) {
                EXPECT_EQ(alerts.last().message,
                          QStringLiteral("\u201Cx.txt\u201D already exists. Do you want to replace it?"));
                // This order gives the button constants their meaning here: the first replaces,
                // the second cancels.
                EXPECT_EQ(alerts.last().buttons, (QStringList{"Replace", "Cancel"}));
                EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Export"));
            }
            EXPECT_EQ(bytesOf(existing), QByteArray("old"));  // the panel itself writes nothing
        }
    }
}

// A declined replace keeps the scripted panel open: its next answer is the
// seller's next name.
TEST(FileDialogs, AScriptedPanelTakesTheNextNameAfterADeclinedReplace) {
    QTemporaryDir dir;
    QFile f(QDir(dir.path()).filePath(QStringLiteral("x.orvanta")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ScriptedAlerts alerts;
    // One alert answer is enough: "x" becomes "x.orvanta", which exists and is declined, then "z"
    // becomes "z.orvanta", which is free and raises no question.
    alerts.answer(kAlertSecondButton);
    ScriptedFileDialogs panel;
    panel.answer(QDir(dir.path()).filePath(QStringLiteral("x")));
    panel.answer(QDir(dir.path()).filePath(QStringLiteral("z")));
    EXPECT_EQ(FileDialogs::saveFile(nullptr, QStringLiteral("Back Up"), QString(), QString(),
                                    QStringLiteral("Orvanta backup (*.orvanta)"), QStringLiteral("orvanta")),
              QDir(dir.path()).filePath(QStringLiteral("z.orvanta")));
    EXPECT_EQ(alerts.count(), 1u);
    EXPECT_EQ(panel.requests().size(), 1u);  // one panel
}
