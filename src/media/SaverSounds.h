#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/MediaPlayer.h"
#include "media/MusicPlaylist.h"
#include "package/PackageReader.h"
#include "package/Records.h"

namespace lumivane {

// The settings that decide the music.
struct MusicSettings {
    bool Loop = true;
    bool ShuffleMelody = false;
    bool UseCustomPlaylist = false;  // the user's own files instead of the built-in melodies
};

// The playlist preparation while the package is read: with PlayOneRandom and more than one
// entry, a randomly chosen entry takes the place of entry 0 and is the only one left.
// Works on the user's list when useCustomPlaylist, else on the built-in melodies.
void PreparePlaylist(std::vector<TSaverItem>& melodies, std::vector<std::string>& customPlaylist,
                     bool useCustomPlaylist, bool playOneRandom);

// The music and the enter sounds of a show: the two hidden players `SndPlay` and
// `EnterSndPlay`, the playlist order and the temporary files the built-in sounds play
// from ("SSSND" + type and "SSSnd" + extension in the package's temporary folder). A file
// exists only while it plays; the finish step deletes what is left. Every failure is
// swallowed: a sound that cannot play is skipped, and a melody that cannot play reports
// no end, so the playlist stops there.
class SaverSounds {
public:
    SaverSounds(MediaPlayer& music, MediaPlayer& enterSounds);
    ~SaverSounds();

    // The tables are read and the playlist prepared; both stay alive as long as this object.
    void SetPackage(const PackageReader* package, const std::vector<TSaverItem>* melodies,
                    const std::vector<std::string>* customPlaylist, const std::vector<TEnterSoundRecord>* enterSounds);
    void SetSettings(const MusicSettings& settings);

    // The music start (not with Mute): shuffle picks the first melody at random through
    // the end-of-melody path, else melody 0 plays.
    void StartMusic();
    // Starts melody index of the playlist; false when it could not be started.
    bool LoadMelody(std::int32_t index);
    // The end-of-play handler of the music player: the next melody of the order.
    void SndPlayNotify();
    // Plays enter sound index over the music, cutting off the one before.
    void LoadEnterSound(std::int32_t index);

    // The finish step: both players stop and their files go (never the user's own files).
    void Finish();
    // The close step: the temporary file of the current built-in melody goes.
    void DeleteCurrentMelodyFile();

    std::int32_t CurrentMelody() const { return m_playlist.CurrentMelody; }
    const MusicPlaylist& Playlist() const { return m_playlist; }
    std::int32_t PlaylistCount() const;

private:
    std::string MelodyFileName(std::int32_t index) const;

    MediaPlayer& SndPlay;
    MediaPlayer& EnterSndPlay;
    const PackageReader* m_package = nullptr;
    const std::vector<TSaverItem>* m_melodies = nullptr;
    const std::vector<std::string>* m_customPlaylist = nullptr;
    const std::vector<TEnterSoundRecord>* m_enterSounds = nullptr;
    MusicSettings m_settings;
    MusicPlaylist m_playlist;
};

// A type or extension as the package gives it can be appended to a temporary file's name:
// a dot and up to seven letters or digits. Anything else names no file of ours.
bool IsPlainFileType(const std::string& type);

}  // namespace lumivane
