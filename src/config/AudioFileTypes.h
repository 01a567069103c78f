#pragma once

#include <QString>
#include <QStringList>

namespace lumivane {

// The extensions (lower case, without the dot) of the audio files the media layer can play
// on this system.
QStringList PlayableAudioExtensions();

// The open dialog's filter for these extensions: every playable audio type together first,
// then the familiar types one by one in the order MIDI, MP3, Wave, Windows Media Audio,
// then the other playable types. Types that cannot be played are not offered.
QString AudioFileFilter(const QStringList& playableExtensions);

}  // namespace lumivane
