#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/FlashPlayer.h"
#include "package/MemoryStream.h"
#include "package/Records.h"

namespace lumivane {

// Flash items of a show: the media panel `PanelDisplay` on the main window, `FlashTimer`
// and the player. The player is made once, when the show starts with Flash items in its
// package (starting a browser engine takes seconds), and each item loads its movie into it
// as a fresh player; a player that ended is made anew for the next item.
class FlashPlayback final {
public:
    struct Hooks {
        std::function<void()> ShowNextItemNow;       // slide timer 1 ms and StartSlideTimer
        std::function<void()> RepaintScreens;
        std::function<void(bool exit)> FinishScreenSaver;
        std::function<bool()> Muted;                 // the Mute setting
        std::function<bool()> ExitMouseMove;
        std::function<std::int32_t()> StretchSetting;
    };

    // Without a factory the player is the installed host (HostFlashPlayerFactory).
    FlashPlayback(QWidget& mainWindow, FlashPlayerFactory factory, Hooks hooks);
    ~FlashPlayback();

    // The player set-up at start: made when the items include a Flash movie.
    void Prepare(const std::vector<TSaverItem>& items);
    // The Flash path of LoadImage for `item` (its table entry is updated): the movie's size,
    // the panel's place, the 24-hour rule, play. Throws when the movie cannot be played
    // (no player, a header that cannot be read); the item then fails.
    void PlayFlashItem(TSaverItem& item, MemoryStream& data);
    void CloseAndStopFlash();
    // The main window took a new size: a playing movie's panel takes the place its size mode
    // gives it on the window of that size (PlaceMediaPanelAgain) and the movie plays on.
    void FollowScreenSize();
    void FlashTimerTimer();
    void FlashCommand(const std::string& command, const std::string& arguments);
    // Ends the player (the finish step and the close step).
    void Release();

    bool FlashPlaying() const { return m_flashPlaying; }
    QWidget& PanelDisplay();
    QTimer& FlashTimer() { return m_flashTimer; }
    FlashPlayer* Player() { return m_player.get(); }

private:
    FlashPlayer* EnsurePlayer();
    // A new movie's place, or the playing one's after a resize.
    enum class Placement { New, Again };
    void PlacePanel(Placement placement);

    QWidget& m_mainWindow;
    FlashPlayerFactory m_factory;
    Hooks m_hooks;
    QWidget* m_panel = nullptr;  // owned by the main window
    QTimer m_flashTimer;
    std::unique_ptr<FlashPlayer> m_player;
    bool m_flashPlaying = false;
    Size m_movieSize;            // of the playing movie
    std::int32_t m_sizeMode = 0;  // the playing item's effective size mode
};

// The player of this platform: `lumivane-flash` in a child process, embedded in the
// panel. None when the host program is not installed.
FlashPlayerFactory HostFlashPlayerFactory(QWidget& panel, std::function<bool()> soundOn);

}  // namespace lumivane
