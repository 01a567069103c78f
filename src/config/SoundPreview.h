#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace lumivane {

// The playlist editor's preview player, with the operations of the media-player control it
// stands for: open a file, play it, close it. The player is made on first use, so an editor
// that never plays opens no audio device.
// FIXME: moves onto the shared media player once the sound layer offers one.
class SoundPreview {
public:
    SoundPreview();
    ~SoundPreview();
    SoundPreview(const SoundPreview&) = delete;
    SoundPreview& operator=(const SoundPreview&) = delete;

    void Open(const QString& path);
    void Play();
    void Close();

private:
    void MakePlayer();

    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};

// The extensions (lower case, without the dot) of the audio files the media layer can play
// on this system.
QStringList PlayableAudioExtensions();

// The open dialog's filter for these extensions: every playable audio type together first,
// then the familiar types one by one in the order MIDI, MP3, Wave, Windows Media Audio,
// then the other playable types. Types that cannot be played are not offered.
QString AudioFileFilter(const QStringList& playableExtensions);

}  // namespace lumivane
