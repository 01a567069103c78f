/*
 * Plays melodies one after another and single enter sounds over them, extracting packaged sounds
 * to temporary files first. StartMusic begins the music; an end of play leads to SndPlayNotify,
 * which clears up, asks the playlist for the next index and calls LoadMelody, which turns the
 * notification on again. SetPackage and SetSettings come before that, since they decide which list
 * is played. The loading and ending steps close a player before its file is deleted or
 * overwritten.
 */
#include "media/SaverSounds.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "common/Trace.h"
#include "package/Extract.h"
#include "package/TempFolder.h"

namespace lumivane {

namespace {

void DeleteFile(const std::string& path)
{
    if (!path.empty())
        std::remove(path.c_str());
}

// Writes one stored sound to its temporary file; false, with no file left, when the block
// cannot be had. A stored size of 0 means no sound at all here (a raw block of size 0
// would otherwise stand for the whole program file).
bool WriteSoundFile(const PackageReader& package, const std::string& file, std::int32_t size,
                    std::int32_t compressedSize, std::int64_t position)
{
    if (size <= 0)
        return false;
    const ExtractResult result =
        ExtractBlockToFile(package.Path(), file, compressedSize > 0, size, compressedSize, position);
    std::error_code error;
    // On an error file_size returns a nonzero value, hence the separate test of error after it; an
    // empty file counts as a failure too.
    if (result != ExtractResult::Done || std::filesystem::file_size(file, error) == 0 || error) {
        DeleteFile(file);
        return false;
    }
    return true;
}

}  // namespace

bool IsPlainFileType(const std::string& type)
{
    // At least one character must follow the dot: .mp3 passes, a lone dot or .tar.gz does not.
    if (type.size() < 2 || type.size() > 8 || type[0] != '.')
        return false;
    for (std::size_t i = 1; i < type.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(type[i])))
            return false;
    return true;
}

void PreparePlaylist(std::vector<TSaverItem>& melodies, std::vector<std::string>& customPlaylist,
                     bool useCustomPlaylist, bool playOneRandom)
{
    if (!playOneRandom)
        return;
    if (useCustomPlaylist) {
        const std::int32_t chosen = ChooseOneRandomMelody(static_cast<std::int32_t>(customPlaylist.size()));
        // -1 means zero or one entry, and the list is left alone. With five entries and 3 chosen,
        // entry 3 is copied over entry 0 and the rest is cut off.
        if (chosen >= 0) {
            customPlaylist[0] = customPlaylist[static_cast<std::size_t>(chosen)];
            customPlaylist.resize(1);
        }
    } else {
        const std::int32_t chosen = ChooseOneRandomMelody(static_cast<std::int32_t>(melodies.size()));
        if (chosen >= 0) {
            melodies[0] = melodies[static_cast<std::size_t>(chosen)];
            melodies.resize(1);
        }
    }
}

SaverSounds::SaverSounds(MediaPlayer& music, MediaPlayer& enterSounds) : SndPlay(music), EnterSndPlay(enterSounds)
{
    SndPlay.EndOfPlay = [this] { SndPlayNotify(); };
    // A melody that cannot be decoded ends nothing: the playlist stops there, and its
    // temporary file goes at once.
    SndPlay.Failed = [this] {
        // A copy, because Close empties the name that FileName refers to.
        const std::string file = SndPlay.FileName();
        SndPlay.SetNotify(false);
        SndPlay.Close();
        if (!m_settings.UseCustomPlaylist)
            DeleteFile(file);
    };
    EnterSndPlay.Failed = [this] {
        const std::string file = EnterSndPlay.FileName();
        EnterSndPlay.Close();
        DeleteFile(file);
    };
}

SaverSounds::~SaverSounds()
{
    // The handlers capture this and the players are only referenced, so a later report would reach
    // a destroyed object. Stopping playback and deleting files is left to Finish.
    SndPlay.EndOfPlay = nullptr;
    SndPlay.Failed = nullptr;
    EnterSndPlay.Failed = nullptr;
}

void SaverSounds::SetPackage(const PackageReader* package, const std::vector<TSaverItem>* melodies,
                             const std::vector<std::string>* customPlaylist,
                             const std::vector<TEnterSoundRecord>* enterSounds)
{
    m_package = package;
    m_melodies = melodies;
    m_customPlaylist = customPlaylist;
    m_enterSounds = enterSounds;
    // A fresh playlist starts at melody 0 with no permutation; SetSettings keeps the position and
    // only counts again, since UseCustomPlaylist selects the list.
    m_playlist = MusicPlaylist{};
    m_playlist.Count = PlaylistCount();
}

void SaverSounds::SetSettings(const MusicSettings& settings)
{
    m_settings = settings;
    m_playlist.Count = PlaylistCount();
}

std::int32_t SaverSounds::PlaylistCount() const
{
    if (m_settings.UseCustomPlaylist)
        return m_customPlaylist ? static_cast<std::int32_t>(m_customPlaylist->size()) : 0;
    return m_melodies ? static_cast<std::int32_t>(m_melodies->size()) : 0;
}

std::string SaverSounds::MelodyFileName(std::int32_t index) const
{
    if (!m_melodies || index < 0 || index >= static_cast<std::int32_t>(m_melodies->size()))
        return {};
    const std::string& type = (*m_melodies)[static_cast<std::size_t>(index)].Type;
    if (!IsPlainFileType(type))
        return {};
    // Melodies of one type share this name, so the player must let go of one before the next is
    // written.
    return GetTempFolder() + "SSSND" + type;
}

void SaverSounds::StartMusic()
{
    try {
        // Shuffle has to go through Advance to draw its permutation. Melody 0 matches the initial
        // CurrentMelody, so the first end of play moves on to 1.
        if (m_settings.ShuffleMelody)
            SndPlayNotify();
        else
            LoadMelody(0);
    } catch (const std::exception& error) {
        Trace(std::string("Music not started: ") + error.what());
    }
}

// Does not touch CurrentMelody. A rejected index returns before Close, so what is playing goes on,
// while a failed extraction or opening leaves the player closed.
bool SaverSounds::LoadMelody(std::int32_t index)
{
    try {
        std::string file;
        if (m_settings.UseCustomPlaylist) {
            if (!m_customPlaylist || index < 0 || index >= static_cast<std::int32_t>(m_customPlaylist->size()))
                return false;
            file = (*m_customPlaylist)[static_cast<std::size_t>(index)];
            std::error_code error;
            if (file.empty() || !std::filesystem::exists(file, error))
                return false;
            SndPlay.Close();
            if (!SndPlay.Open(file)) {
                Trace("Melody cannot be opened: " + file);
                return false;
            }
        } else {
            if (!m_package || !m_melodies || index < 0 || index >= static_cast<std::int32_t>(m_melodies->size()))
                return false;
            const TSaverItem& melody = (*m_melodies)[static_cast<std::size_t>(index)];
            file = MelodyFileName(index);
            if (file.empty())
                return false;
            // The player may still hold the file of that name (a melody that repeats).
            SndPlay.Close();
            if (!WriteSoundFile(*m_package, file, melody.Size, melody.CompressedSize, m_package->MelodyPosition(melody)))
                return false;
            if (!SndPlay.Open(file)) {
                DeleteFile(file);
                return false;
            }
        }
        SndPlay.Play();
        SndPlay.SetNotify(true);
        return true;
    } catch (const std::exception& error) {
        Trace(std::string("Melody not loaded: ") + error.what());
        return false;
    }
}

void SaverSounds::SndPlayNotify()
{
    try {
        // Stays off until LoadMelody succeeds, so if the next melody fails no end is reported and
        // the playlist stops.
        SndPlay.SetNotify(false);
        SndPlay.Close();
        // Must precede Advance, while CurrentMelody still names the melody that ended.
        if (!m_settings.UseCustomPlaylist)
            DeleteFile(MelodyFileName(m_playlist.CurrentMelody));
        m_playlist.Count = PlaylistCount();
        const std::int32_t next = m_playlist.Advance({m_settings.Loop, m_settings.ShuffleMelody});
        if (next >= 0)
            LoadMelody(next);
    } catch (const std::exception& error) {
        Trace(std::string("Next melody not loaded: ") + error.what());
    }
}

void SaverSounds::LoadEnterSound(std::int32_t index)
{
    try {
        // Comes before the index check, so an invalid index just silences the previous sound. No
        // end of play is handled for this player, so a sound's file stays until the next call, a
        // failure or Finish.
        const std::string previous = EnterSndPlay.FileName();
        EnterSndPlay.Close();
        DeleteFile(previous);
        if (!m_package || !m_enterSounds || index < 0 || index >= static_cast<std::int32_t>(m_enterSounds->size()))
            return;
        const TEnterSoundRecord& sound = (*m_enterSounds)[static_cast<std::size_t>(index)];
        if (!IsPlainFileType(sound.Ext))
            return;
        const std::string file = GetTempFolder() + "SSSnd" + sound.Ext;
        DeleteFile(file);
        if (!WriteSoundFile(*m_package, file, sound.Size, sound.CompressedSize, m_package->DataPosition(sound)))
            return;
        if (!EnterSndPlay.Open(file)) {
            DeleteFile(file);
            return;
        }
        EnterSndPlay.Play();
    } catch (const std::exception& error) {
        Trace(std::string("Enter sound not played: ") + error.what());
    }
}

void SaverSounds::Finish()
{
    SndPlay.SetNotify(false);
    // Taken from the player rather than the playlist, so it names the file really open; it is
    // empty when the player was closed.
    const std::string music = SndPlay.FileName();
    SndPlay.Close();
    if (!m_settings.UseCustomPlaylist)
        DeleteFile(music);
    const std::string sound = EnterSndPlay.FileName();
    EnterSndPlay.Close();
    DeleteFile(sound);
}

void SaverSounds::DeleteCurrentMelodyFile()
{
    if (m_settings.UseCustomPlaylist)
        return;
    try {
        // Rebuilt from the index without asking the player. Past the end of the list the name is
        // empty and DeleteFile skips it.
        DeleteFile(MelodyFileName(m_playlist.CurrentMelody));
    } catch (const std::exception& error) {
        Trace(std::string("Melody file not deleted: ") + error.what());
    }
}

}  // namespace lumivane
