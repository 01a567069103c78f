#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "media/MediaPlayer.h"

namespace lumivane {

// A media player whose platform player is made only when it is first needed. Making one
// loads the sound and video libraries and connects to the sound server, which takes a few
// hundred milliseconds, more than showing the first picture: a show that plays nothing
// never pays for it, and one whose music starts with the show pays for it after its first
// picture is on the screen.
//
// While held (Hold, until Start), the player takes the calls of the media logic as they
// come but plays nothing yet: Open checks only that the file can be read and keeps its
// name, Play and the volume are remembered, Close forgets. Start then makes the platform
// player if a file waits, and opens and plays it as asked. A file the platform player
// refuses at that point reports Failed, as a file that opened but cannot be decoded does.
// Outside a hold every call goes to the platform player, made by the first Open or volume.
class DeferredMediaPlayer final : public MediaPlayer {
public:
    using Factory = std::function<std::unique_ptr<MediaPlayer>()>;
    explicit DeferredMediaPlayer(Factory make);
    ~DeferredMediaPlayer() override;
    DeferredMediaPlayer(const DeferredMediaPlayer&) = delete;
    DeferredMediaPlayer& operator=(const DeferredMediaPlayer&) = delete;

    void Hold() { m_held = true; }
    // Ends a hold: what waits plays now. With warmUp the platform player is made even when
    // nothing waits (also outside a hold), so that the first sound later starts at once.
    void Start(bool warmUp = false);
    bool Held() const { return m_held; }
    // Whether the platform player exists.
    bool Made() const { return m_player != nullptr; }

    bool Open(const std::string& file) override;
    void Play() override;
    void Close() override;
    const std::string& FileName() const override;
    void SetVolume(int volume) override;

private:
    MediaPlayer& Player();

    Factory m_make;
    std::unique_ptr<MediaPlayer> m_player;
    bool m_held = false;
    // What a hold keeps for Start.
    std::string m_waitingFile;
    bool m_playWaiting = false;
    std::optional<int> m_volume;
};

}  // namespace lumivane
