#include "media/DeferredMediaPlayer.h"

#include <filesystem>
#include <fstream>
#include <utility>

namespace lumivane {

namespace {

// What a platform player checks at once before it opens a file.
bool ReadableFile(const std::string& file)
{
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error) || error)
        return false;
    return std::ifstream(file, std::ios::binary).is_open();
}

}  // namespace

DeferredMediaPlayer::DeferredMediaPlayer(Factory make) : m_make(std::move(make)) {}

DeferredMediaPlayer::~DeferredMediaPlayer()
{
    if (!m_player)
        return;
    m_player->EndOfPlay = nullptr;
    m_player->Failed = nullptr;
    m_player->PictureSize = nullptr;
}

MediaPlayer& DeferredMediaPlayer::Player()
{
    if (!m_player) {
        m_player = m_make();
        // The platform player reports every end; this player's own notification decides.
        m_player->SetNotify(true);
        m_player->EndOfPlay = [this] { ReportEndOfPlay(); };
        m_player->Failed = [this] {
            if (Failed)
                Failed();
        };
        m_player->PictureSize = [this](Size size) {
            if (PictureSize)
                PictureSize(size);
        };
        if (m_volume)
            m_player->SetVolume(*m_volume);
    }
    return *m_player;
}

void DeferredMediaPlayer::Start(bool warmUp)
{
    m_held = false;
    if (m_waitingFile.empty()) {
        if (warmUp)
            Player();
        return;
    }
    const std::string file = std::move(m_waitingFile);
    const bool play = m_playWaiting;
    m_waitingFile.clear();
    m_playWaiting = false;
    if (!Player().Open(file)) {
        // The logic was told the file opened: it hears of the failure as of one found while
        // decoding, with the name still there for it to clean up after.
        m_waitingFile = file;
        if (Failed)
            Failed();
        m_waitingFile.clear();
        return;
    }
    if (play)
        m_player->Play();
}

bool DeferredMediaPlayer::Open(const std::string& file)
{
    if (!m_held)
        return Player().Open(file);
    Close();
    if (!ReadableFile(file))
        return false;
    m_waitingFile = file;
    return true;
}

void DeferredMediaPlayer::Play()
{
    if (!m_held) {
        if (m_player)
            m_player->Play();
        return;
    }
    if (!m_waitingFile.empty())
        m_playWaiting = true;
}

void DeferredMediaPlayer::Close()
{
    m_waitingFile.clear();
    m_playWaiting = false;
    if (m_player)
        m_player->Close();
}

const std::string& DeferredMediaPlayer::FileName() const
{
    if (m_held || !m_waitingFile.empty() || !m_player)
        return m_waitingFile;
    return m_player->FileName();
}

void DeferredMediaPlayer::SetVolume(int volume)
{
    m_volume = volume;
    if (!m_held)
        Player().SetVolume(volume);
}

}  // namespace lumivane
