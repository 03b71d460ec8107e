/*
 * Checks the sounds from three sides: the files built into the program, the recording player that
 * stands in during tests, and the real player on a machine without audio output.
 */
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Sound.h"

#include <QAudioDevice>
#include <QFile>
#include <QImage>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <thread>

TEST(Sound, ResourcesAreBuiltIntoTheProgram) {
    for (const char* name : {"beep", "notfound", "reject"}) {
        SCOPED_TRACE(name);
        QFile file(Sound::resourcePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Fatal, so the header checks below have bytes to look at. A plain WAV header takes 44
        // bytes, with RIFF at offset 0 and WAVE at offset 8, after the four size bytes.
        ASSERT_GT(bytes.size(), 44);  // a WAV header and some samples
        EXPECT_EQ(bytes.left(4), "RIFF");
        EXPECT_EQ(bytes.mid(8, 4), "WAVE");
    }
    const QImage warning(QStringLiteral(":/images/warning.png"));
    EXPECT_FALSE(warning.isNull());
}

TEST(Sound, RecordingPlayerKeepsEveryNameFromEveryThread) {
    RecordingSoundPlayer recorder;
    Sound::play(QStringLiteral("beep"));
    std::thread worker([] { Sound::play(QStringLiteral("reject")); });
    // Joining before the next play fixes the order the list is compared in.
    worker.join();
    Sound::play(QStringLiteral("notfound"));
    EXPECT_EQ(recorder.played(), (QStringList{"beep", "reject", "notfound"}));
}

TEST(Sound, WithoutAnAudioDeviceItLogsOnceAndNeverBlocks) {
    if (!QMediaDevices::defaultAudioOutput().isNull()) GTEST_SKIP() << "this machine has an audio device";
    QtSoundPlayer player;  // the real one, not installed: driven directly
    Log::clearCapture();
    std::thread worker([&] { player.play(QStringLiteral("beep")); });
    worker.join();
    player.play(QStringLiteral("notfound"));
    player.play(QStringLiteral("beep"));
    Dispatch::pumpFor(50);  // the plays run on the GUI thread

    int lines = 0;
    for (const QString& line : Log::captured()) {
        if (line.startsWith(QLatin1String("Sound is unavailable: "))) ++lines;
    }
    // Three plays, of two names and from two threads, share one line.
    EXPECT_EQ(lines, 1);
}
