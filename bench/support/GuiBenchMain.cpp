// The entry point of the benchmarks that drive windows: each run gets a home
// of its own (so it never touches the user's data), an offscreen platform
// unless one is asked for, the application object, the program's paths and
// its painting set-up, then Google Benchmark runs what the executable
// registered; what the benchmarks left for the end runs before the
// application object goes.
#include "GuiBench.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<std::function<void()>>& endJobs() {
    static std::vector<std::function<void()>> jobs;
    return jobs;
}

}  // namespace

void atGuiBenchEnd(std::function<void()> job) { endJobs().push_back(std::move(job)); }

int main(int argc, char** argv) {
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/orvanta-bench-XXXXXX"));
    for (const char* sub : {"/.local/share", "/.config", "/.cache", "/Documents"}) {
        QDir().mkpath(home.path() + QLatin1String(sub));
    }
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toLocal8Bit());
    qputenv("ORVANTA_DOCUMENTS_DIR", (home.path() + "/Documents").toLocal8Bit());
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    Log::install(/*toSyslog=*/false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setOrganizationName(QStringLiteral("Nimbrel"));
    Paths::setRoots(Paths::rootsFromEnvironment());
    // As the program does.
    Dispatch::limitPaintHelpers();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    while (!endJobs().empty()) {
        const std::function<void()> job = std::move(endJobs().back());
        endJobs().pop_back();
        job();
    }
    benchmark::Shutdown();
    return 0;
}
