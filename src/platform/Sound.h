#pragma once
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <mutex>

class QSoundEffect;

// Plays a named sound. Called on the caller's thread; never blocks it.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString& name) = 0;
};

// QSoundEffect on the GUI thread. Without an audio device (or when a sound
// cannot be played) it writes "Sound is unavailable: ..." once and stays quiet.
class QtSoundPlayer : public SoundPlayer {
public:
    void play(const QString& name) override;

private:
    void playOnGui(const QString& name);
    void unavailable(const QString& reason);

    QHash<QString, QPointer<QSoundEffect>> m_effects;  // GUI thread only
    std::once_flag m_logged;
};

class Sound {
public:
    // Plays the sound resource ":/sounds/<name>.wav" ("beep", "notfound", "reject").
    static void play(const QString& name);
    // nullptr restores the QSoundEffect player. The caller keeps ownership.
    static void install(SoundPlayer* player);
    static QString resourcePath(const QString& name);
};

// Test double: records the names played, in order. Installed for its lifetime.
class RecordingSoundPlayer : public SoundPlayer {
public:
    RecordingSoundPlayer();
    ~RecordingSoundPlayer() override;
    void play(const QString& name) override;
    QStringList played() const;

private:
    mutable std::mutex m_mutex;
    QStringList m_played;
};
