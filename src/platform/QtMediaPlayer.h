#pragma once

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QVideoWidget;

namespace lumivane {

// One hidden media player over Qt Multimedia: opens a file by name, plays it from the
// start, and reports its successful end, a failure, or the natural size of its picture.
// Reports never come from inside a call: they are posted to the event loop and dropped when
// the player has been closed or given another file since, so a report handler may open,
// play and close the player freely.
//
// A player whose sound has nowhere to go (no audio device, no sound server) still plays the
// picture of a video silently; a sound-only player then refuses to open anything.
class QtMediaPlayer {
public:
    // A sound-only player, or one whose picture shows in video (which must outlive it).
    explicit QtMediaPlayer(QVideoWidget* video = nullptr);
    ~QtMediaPlayer();
    QtMediaPlayer(const QtMediaPlayer&) = delete;
    QtMediaPlayer& operator=(const QtMediaPlayer&) = delete;

    // Closes what was open and opens file. False, closed, when the file is not a readable
    // regular file, or for a sound-only player when no sound can be heard.
    bool Open(const std::string& file);
    void Play();
    void Close();
    const std::string& FileName() const { return m_fileName; }
    void SetVolume(int volume);  // 0 .. 1000

    std::function<void()> Ended;
    std::function<void()> Failed;
    std::function<void(int width, int height)> PictureSize;

    // Whether the system has an audio output device right now.
    static bool AudioOutputAvailable();

private:
    void MakePlayer();
    // A file opened and asked to play whose first frames are not ready yet.
    bool StillLoading() const;
    // Closes such a file by unmaking the player; the next Open makes a new one.
    void DropLoadingPlayer();
    void Post(std::function<void()> report);
    void OnStatus(QMediaPlayer::MediaStatus status);
    void OnPictureSize(QSize size);

    QVideoWidget* m_video = nullptr;
    // The player goes before its audio output. No player between closing a file that was
    // still loading and the next Open.
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QMediaPlayer> m_player;
    std::string m_fileName;
    // Counts the files opened; a report posted for an earlier one is dropped.
    unsigned m_generation = 0;
    bool m_sizeReported = false;
    bool m_failed = false;
};

// `PanelDisplay` as a widget: a child of the saver window that shows a video over the
// window's own painting and takes no input, so the saver's exit filter sees the mouse as
// everywhere else.
class MediaPanelWidget final : public QWidget {
public:
    explicit MediaPanelWidget(QWidget* parent);
    QVideoWidget* Video() const { return m_video; }

private:
    QVideoWidget* m_video = nullptr;
};

}  // namespace lumivane
