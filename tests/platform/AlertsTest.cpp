/*
 * Checks that a question asked on a worker thread is shown on the GUI thread while the worker
 * waits for its answer, and that captured log lines lose their credentials but keep the harmless
 * fields beside them.
 */
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "support/ScriptedAlerts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(Alerts, AskedFromWorkerShowsOnGuiThreadAndWorkerWaitsForTheAnswer) {
    ScriptedAlerts alerts;
    alerts.answer(kAlertSecondButton);
    std::atomic<long long> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = Alerts::run({"Delete?", "", "Question", true, {"YES", "NO"}});
        done = true;
    });
    // Wait before joining: the alert needs this thread to show it, so a join first would leave
    // both threads waiting for each other.
    Dispatch::waitUntil([&] { return done.load(); });
    worker.join();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.shown()[0].onGuiThread);
    EXPECT_EQ(answer, kAlertSecondButton);
}

TEST(Log, SecretValuesNeverReachALogLine) {
    Log::clearCapture();
    Log::write("x-amz-access-token: Atza|IwEBIabc123");
    Log::write("body {\"refresh_token\":\"Atzr|secret-refresh\",\"grant\":\"x\"}");
    Log::write("Authorization: Bearer eyJhbGciOi.payload");
    Log::write("api_key=0123456789abcdef&x=1");
    const QString all = Log::captured().join('\n');
    for (const char* secret : {"Atza|IwEBIabc123", "Atzr|secret-refresh", "eyJhbGciOi", "0123456789abcdef"}) {
        EXPECT_FALSE(all.contains(secret)) << secret;
    }
    // Dropping whole lines would pass the loop above but fail here.
    EXPECT_TRUE(all.contains("\"grant\":\"x\""));
    EXPECT_TRUE(all.contains("x=1"));
}
