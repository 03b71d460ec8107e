#include "platform/Sound.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {
std::mutex g_soundMutex;
SoundPlayer* g_player = nullptr;

SoundPlayer& player() {
    // Never destroyed: a play hopping to the GUI thread may outlive static teardown.
    static QtSoundPlayer* qt = new QtSoundPlayer;
    std::lock_guard lock(g_soundMutex);
    return g_player ? *g_player : *qt;
}
}  // namespace

void Sound::play(const QString& name) { player().play(name); }

void Sound::install(SoundPlayer* p) {
    std::lock_guard lock(g_soundMutex);
    g_player = p;
}

QString Sound::resourcePath(const QString& name) { return QStringLiteral(":/sounds/%1.wav").arg(name); }

// ---------------------------------------------------------------- QSoundEffect

void QtSoundPlayer::play(const QString& name) {
    Dispatch::asyncMain([this, name] { playOnGui(name); });
}

void QtSoundPlayer::unavailable(const QString& reason) {
    std::call_once(m_logged, [&] { Log::write(QStringLiteral("Sound is unavailable: %1").arg(reason)); });
}

void QtSoundPlayer::playOnGui(const QString& name) {
    if (!QCoreApplication::instance()) return;
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        unavailable(QStringLiteral("no audio output device"));
        return;
    }
    const QString path = Sound::resourcePath(name);
    if (!QFile::exists(path)) {
        Log::write(QStringLiteral("Cannot play the sound \"%1\": %2 is missing").arg(name, path));
        return;
    }
    QPointer<QSoundEffect>& effect = m_effects[name];
    if (!effect) {
        // Owned by the application object, so it goes before Qt does.
        effect = new QSoundEffect(QCoreApplication::instance());
        QSoundEffect* raw = effect;
        QObject::connect(raw, &QSoundEffect::statusChanged, raw, [this, raw, name] {
            if (raw->status() == QSoundEffect::Error) unavailable(QStringLiteral("cannot play \"%1\"").arg(name));
        });
        effect->setSource(QUrl(QStringLiteral("qrc") + path));
    }
    if (effect->status() == QSoundEffect::Error) return;
    effect->play();
}

// ---------------------------------------------------------------- test double

RecordingSoundPlayer::RecordingSoundPlayer() { Sound::install(this); }
RecordingSoundPlayer::~RecordingSoundPlayer() { Sound::install(nullptr); }

void RecordingSoundPlayer::play(const QString& name) {
    std::lock_guard lock(m_mutex);
    m_played.append(name);
}

QStringList RecordingSoundPlayer::played() const {
    std::lock_guard lock(m_mutex);
    return m_played;
}
