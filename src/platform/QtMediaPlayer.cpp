/*
 * Plays one file at a time through a QMediaPlayer and turns its signals into the three report
 * callbacks. Open checks the file, picks the audio output and sets the source; Play starts it;
 * status, error and sink signals then lead to Post, which delivers from the event loop. A signal
 * that comes while m_fileName is empty is ignored, and a report posted before the latest Open or
 * Close is dropped by its m_generation. Whenever m_fileName is not empty, m_player exists.
 * MediaPanelWidget supplies the video surface.
 */
#include "platform/QtMediaPlayer.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoSink>
#include <QVideoWidget>
#include <algorithm>

namespace lumivane {

QtMediaPlayer::QtMediaPlayer(QVideoWidget* video) : m_video(video), m_audio(std::make_unique<QAudioOutput>())
{
    MakePlayer();
}

void QtMediaPlayer::MakePlayer()
{
    m_player = std::make_unique<QMediaPlayer>();
    QMediaPlayer* player = m_player.get();
    // The player is also the context object, so these connections end with it and MakePlayer must
    // connect each new player again.
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                     [this](QMediaPlayer::MediaStatus status) { OnStatus(status); });
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, [this](QMediaPlayer::Error error, const QString&) {
        if (error == QMediaPlayer::NoError || m_failed || m_fileName.empty())
            return;
        // Shared with the InvalidMedia case in OnStatus: one bad file can raise both signals, and
        // only the first is reported.
        m_failed = true;
        Post([this] {
            if (Failed)
                Failed();
        });
    });
    if (m_video) {
        player->setVideoOutput(m_video);
        // Queued: the sink signals while it holds its own lock, which videoSize() takes too.
        QObject::connect(
            m_video->videoSink(), &QVideoSink::videoSizeChanged, player,
            [this] { OnPictureSize(m_video->videoSink()->videoSize()); }, Qt::QueuedConnection);
    }
}

bool QtMediaPlayer::StillLoading() const
{
    return m_player && m_player->mediaStatus() == QMediaPlayer::LoadingMedia
           && m_player->playbackState() != QMediaPlayer::StoppedState;
}

void QtMediaPlayer::DropLoadingPlayer()
{
    // Stopping a file that is still being opened waits (up to a second) for its first frame,
    // which the video sink hands over only through this thread: the very thread that waits.
    // Unmade instead, the player takes its pipeline straight down, which releases the sink.
    // Its audio output goes with it, so that the next player starts with one of its own.
    const float volume = m_audio->volume();
    // Disconnected first, so that nothing the player signals while it is torn down reaches this
    // object. The volume is carried over because a new QAudioOutput starts at full volume.
    m_player->disconnect();
    m_player.reset();
    m_audio = std::make_unique<QAudioOutput>();
    m_audio->setVolume(volume);
}

QtMediaPlayer::~QtMediaPlayer()
{
    ++m_generation;
    if (!m_player)
        return;
    m_player->disconnect();
    // A file still loading is not stopped: the player goes without (see DropLoadingPlayer).
    if (!StillLoading())
        m_player->stop();
}

bool QtMediaPlayer::AudioOutputAvailable() { return !QMediaDevices::audioOutputs().isEmpty(); }

void QtMediaPlayer::Post(std::function<void()> report)
{
    // The generation is captured now and compared on delivery. With the player as context,
    // unmaking it also cancels the call.
    QTimer::singleShot(0, m_player.get(), [this, generation = m_generation, report = std::move(report)] {
        if (generation == m_generation)
            report();
    });
}

bool QtMediaPlayer::Open(const std::string& file)
{
    Close();
    const QString path = QString::fromStdString(file);
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return false;
    const bool sound = AudioOutputAvailable();
    if (!sound && !m_video)
        return false;
    if (!m_player)
        MakePlayer();
    if (sound) {
        m_audio->setDevice(QMediaDevices::defaultAudioOutput());
        m_player->setAudioOutput(m_audio.get());
    } else {
        m_player->setAudioOutput(nullptr);
    }
    // All of this is set before setSource, whose signals may arrive during the call: OnStatus
    // ignores them without a file name, and flags left from the last file would hold back this
    // one's reports.
    ++m_generation;
    m_fileName = file;
    m_sizeReported = false;
    m_failed = false;
    m_player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}

void QtMediaPlayer::Play()
{
    // This check also covers a missing player: closing a file that was still loading leaves no
    // player and an empty name.
    if (m_fileName.empty())
        return;
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        m_player->setPosition(0);
    m_player->play();
}

void QtMediaPlayer::Close()
{
    ++m_generation;
    m_fileName.clear();
    if (!m_player)
        return;
    if (StillLoading()) {
        DropLoadingPlayer();
        return;
    }
    m_player->stop();
    m_player->setSource(QUrl());
}

void QtMediaPlayer::SetVolume(int volume)
{
    // 250 gives 0.25; 1500 is held to 1000 and gives 1.0.
    m_audio->setVolume(static_cast<float>(std::clamp(volume, 0, 1000)) / 1000.0f);
}

void QtMediaPlayer::OnStatus(QMediaPlayer::MediaStatus status)
{
    if (m_fileName.empty())
        return;
    switch (status) {
    case QMediaPlayer::EndOfMedia:
        Post([this] {
            if (Ended)
                Ended();
        });
        break;
    case QMediaPlayer::InvalidMedia:
        if (!m_failed) {
            m_failed = true;
            Post([this] {
                if (Failed)
                    Failed();
            });
        }
        break;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        // The metadata is a second source for the size besides the video sink; whichever comes
        // first is reported. A file without video reports 0 x 0, and one whose video size is not
        // known yet waits for a later signal.
        if (m_video && !m_sizeReported) {
            const QSize resolution = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
            if (resolution.isValid() && !resolution.isEmpty())
                OnPictureSize(resolution);
            else if (!m_player->hasVideo())
                OnPictureSize(QSize(0, 0));
        }
        break;
    default:
        break;
    }
}

void QtMediaPlayer::OnPictureSize(QSize size)
{
    // isValid accepts 0 x 0, so the report for a file without a picture passes, while a default
    // QSize of -1 x -1 is dropped.
    if (m_sizeReported || m_fileName.empty() || !size.isValid())
        return;
    m_sizeReported = true;
    Post([this, size] {
        if (PictureSize)
            PictureSize(size.width(), size.height());
    });
}

MediaPanelWidget::MediaPanelWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_video = new QVideoWidget(this);
    // The picture fills the panel without bars, so a 4:3 video in a 16:9 panel is stretched.
    m_video->setAspectRatioMode(Qt::IgnoreAspectRatio);
    m_video->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_video->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_video);
    hide();
}

}  // namespace lumivane
