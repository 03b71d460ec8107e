// Entry point of every test program. CTest runs each test case in a process
// of its own; each process gets a fresh HOME with its own XDG folders, so no
// test sees another's settings, store or caches, and none touches the user's.
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A test program may make its own application object (the app tests use
// the program's own OVApplication); the default is a plain QApplication.
__attribute__((weak)) QApplication* orvCreateTestApplication(int& argc, char** argv) {
    return new QApplication(argc, argv);
}

int main(int argc, char** argv) {
    // A test that runs its own program as a child (to signal it, or to start
    // it twice over one profile) hands it its HOME with ORV_TEST_HOME.
    const QString given = qEnvironmentVariable("ORV_TEST_HOME");
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/orvanta-test-XXXXXX"));
    const QString root = given.isEmpty() ? home.path() : given;
    for (const char* sub : {"/.local/share", "/.config", "/.cache", "/Documents", "/runtime"}) {
        QDir().mkpath(root + QLatin1String(sub));
    }
    qputenv("HOME", root.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + "/.local/share").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + "/.config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (root + "/.cache").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toLocal8Bit());
    qputenv("ORVANTA_DOCUMENTS_DIR", (root + "/Documents").toLocal8Bit());
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test reaches the printers of the machine: CUPS is pointed at a socket
    // where nothing listens, unless a test attaches to the print tests' own
    // daemon (support/print/CupsSandbox.h).
    qputenv("CUPS_SERVER", (root + "/runtime/no-cups.sock").toLocal8Bit());
    QFile(root + "/runtime").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    Log::install(/*toSyslog=*/false);
    Log::startCapture();
    std::unique_ptr<QApplication> app(orvCreateTestApplication(argc, argv));
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setOrganizationName(QStringLiteral("Nimbrel"));
    Paths::setRoots(Paths::rootsFromEnvironment());

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
