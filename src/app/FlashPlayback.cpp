/*
 * Plays Flash items in a black panel on the main window, through a player that runs in a separate
 * host process. Prepare or the first Flash item creates panel and player; PlayFlashItem loads,
 * places and starts a movie, and CloseAndStopFlash ends it but keeps both for the next one. For
 * items that need it, a timer polls the player and asks for the next item once the movie has
 * stopped. Release drops the player, and a later EnsurePlayer makes a new one. The panel, the
 * player and the playing flag are shared by all these steps.
 */
#include "app/FlashPlayback.h"

#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

#include "common/Clock.h"
#include "common/Trace.h"
#include "display/Composer.h"
#include "media/FlashItem.h"
#include "media/VideoItems.h"
#include "platform/FlashHostProcess.h"

namespace lumivane {
namespace {

// Adapts the host process to the FlashPlayer interface and adds a measurement of the time to the
// first frame.
class HostFlashPlayer final : public FlashPlayer {
public:
    HostFlashPlayer(const QString& program, QWidget& panel, bool soundOn) : m_host(program, panel, soundOn)
    {
        // ScriptCommand is looked up when a command arrives, not now: EnsurePlayer sets it only
        // after construction.
        m_host.ScriptCommand = [this](const std::string& command, const std::string& arguments) {
            if (ScriptCommand)
                ScriptCommand(command, arguments);
        };
        m_host.FirstFrame = [this] {
            Trace("Time taken from the Flash item's start to its first frame: " +
                  std::to_string(MsClock() - m_loadedAt));
        };
    }
    bool Started() const { return m_host.Started(); }
    bool Alive() const { return m_host.Running(); }

    void LoadMovie(std::vector<std::uint8_t> movie) override
    {
        // Stamped before the load, so that the time traced at the first frame includes the
        // loading.
        m_loadedAt = MsClock();
        m_host.LoadMovie(movie);
    }
    void Play() override { m_host.Play(); }
    void Stop() override { m_host.Stop(); }
    void Unload() override { m_host.Unload(); }
    bool IsPlaying() const override { return m_host.IsPlaying(); }
    void SetSoundOn(bool on) override { m_host.SetSoundOn(on); }
    // Only the size is passed on; the position is that of the panel around the player.
    void SetBounds(const Rect& bounds) override { m_host.SetSize(bounds.Width(), bounds.Height()); }

private:
    FlashHostProcess m_host;
    std::uint32_t m_loadedAt = 0;
};

Size PrimaryScreenSize(const QWidget& mainWindow)
{
    // The panel lies on the main window, which covers the primary monitor in a show.
    if (mainWindow.width() > 0 && mainWindow.height() > 0)
        return {mainWindow.width(), mainWindow.height()};
    // Used while the window has no size yet; without a screen the result is an empty size.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? Size{screen->geometry().width(), screen->geometry().height()} : Size{};
}

}  // namespace

FlashPlayerFactory HostFlashPlayerFactory(QWidget& panel, std::function<bool()> soundOn)
{
    // The panel is captured by reference and must outlive the factory. The sound setting is asked
    // for anew with each player. A null result means that the host program is absent or did not
    // start.
    return [&panel, soundOn = std::move(soundOn)]() -> std::unique_ptr<FlashPlayer> {
        const QString program = FlashHostProcess::FindHostProgram();
        if (program.isEmpty()) {
            Trace("No Flash player: lumivane-flash is not installed");
            return nullptr;
        }
        auto player = std::make_unique<HostFlashPlayer>(program, panel, soundOn());
        if (!player->Started())
            return nullptr;
        return player;
    };
}

FlashPlayback::FlashPlayback(QWidget& mainWindow, FlashPlayerFactory factory, Hooks hooks)
    : m_mainWindow(mainWindow), m_factory(std::move(factory)), m_hooks(std::move(hooks))
{
    // The end of a movie is noticed by polling, so up to about a tenth of a second late.
    m_flashTimer.setInterval(100);
    QObject::connect(&m_flashTimer, &QTimer::timeout, [this] { FlashTimerTimer(); });
}

QWidget& FlashPlayback::PanelDisplay()
{
    // Made with the first Flash item's player: a show without Flash has no such panel.
    if (m_panel)
        return *m_panel;
    // The main window is the Qt parent and owns the panel, which is why Release merely hides it.
    m_panel = new QWidget(&m_mainWindow);
    m_panel->setObjectName("PanelDisplay");
    m_panel->setAutoFillBackground(true);
    QPalette black = m_panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_panel->setPalette(black);
    m_panel->hide();
    // The default factory needs the panel and so can be made only here; a factory given to the
    // constructor is kept.
    if (!m_factory)
        m_factory = HostFlashPlayerFactory(*m_panel, [this] { return !m_hooks.Muted(); });
    return *m_panel;
}

FlashPlayback::~FlashPlayback() { Release(); }

// Creates the player ahead of time if the list holds at least one Flash item, so the first one
// need not wait for the host to start.
void FlashPlayback::Prepare(const std::vector<TSaverItem>& items)
{
    for (const TSaverItem& item : items) {
        if (IsFlashType(item.Type)) {
            EnsurePlayer();
            return;
        }
    }
}

FlashPlayer* FlashPlayback::EnsurePlayer()
{
    // Only the host-backed player can be asked whether its process lives; players from another
    // factory are kept as they are.
    if (auto* host = dynamic_cast<HostFlashPlayer*>(m_player.get()); host && !host->Alive())
        m_player.reset();  // a host that ended is made anew
    // Must come before the test of m_factory, which this call may fill in.
    PanelDisplay();
    if (!m_player && m_factory) {
        // A factory that returns null is tried again at the next call.
        m_player = m_factory();
        if (m_player)
            m_player->ScriptCommand = [this](const std::string& command, const std::string& arguments) {
                FlashCommand(command, arguments);
            };
    }
    return m_player.get();
}

void FlashPlayback::PlayFlashItem(TSaverItem& item, MemoryStream& data)
{
    // The movie's size first: a movie whose header cannot be read fails before anything
    // shows.
    const Size size = FlashMovieSize(data.Bytes());
    // Without a player the item fails here, before the panel or the playing state has changed.
    FlashPlayer* player = EnsurePlayer();
    if (!player)
        throw std::runtime_error("no Flash player");
    player->Stop();
    player->SetSoundOn(!m_hooks.Muted());
    player->LoadMovie(data.Bytes());
    // With ExitMouseMove the panel takes no mouse input: the saver sees every move.
    PanelDisplay().setEnabled(!m_hooks.ExitMouseMove());
    // -1 in the item stands for the general stretch setting. Mode and movie size are remembered
    // because FollowScreenSize places the panel again without the item.
    m_sizeMode = item.SizeMode != -1 ? item.SizeMode : m_hooks.StretchSetting();
    m_movieSize = size;
    PlacePanel(Placement::New);
    m_panel->show();
    m_panel->raise();

    m_flashPlaying = true;
    // The timer runs only for items whose end has to be detected. The duration decided here is
    // written back into the caller's item.
    const FlashItemStart start = StartFlashItem(item.DurationSeconds);
    if (start.EndDetection)
        m_flashTimer.start();
    item.DurationSeconds = start.DurationSeconds;
    player->Play();
}

void FlashPlayback::PlacePanel(Placement placement)
{
    const Size screen = PrimaryScreenSize(m_mainWindow);
    const Rect movie{0, 0, m_movieSize.Width, m_movieSize.Height};
    const QRect current = m_panel->geometry();
    // A new movie is placed from the screen and movie sizes alone; placing again also takes the
    // panel's present bounds into account.
    const Rect bounds =
        placement == Placement::New
            ? PlaceMediaPanel(m_sizeMode, movie, screen.Width, screen.Height)
            : PlaceMediaPanelAgain(m_sizeMode, movie, screen.Width, screen.Height,
                                   Rect::FromSize(current.x(), current.y(), current.width(), current.height()));
    m_panel->setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    // The player sits inside the panel, so its bounds start at 0, 0 whatever the panel's position.
    if (m_player)
        m_player->SetBounds(Rect{0, 0, bounds.Width(), bounds.Height()});
}

void FlashPlayback::FollowScreenSize()
{
    if (m_flashPlaying && m_panel)
        PlacePanel(Placement::Again);
}

void FlashPlayback::CloseAndStopFlash()
{
    // Player and panel may both be absent if no Flash item was played; the call is then harmless
    // and may be repeated.
    if (m_player) {
        m_player->Stop();
        m_player->Unload();
    }
    if (m_panel)
        m_panel->hide();
    m_flashPlaying = false;
    m_flashTimer.stop();
}

void FlashPlayback::FlashTimerTimer()
{
    // A missing player counts as a stopped movie, so the show moves on instead of waiting.
    if (!m_flashPlaying || (m_player && m_player->IsPlaying()))
        return;
    // The movie stopped (or its player failed): the next item comes at once.
    m_flashTimer.stop();
    // The timer is stopped before this call because the next item may be Flash and start it again;
    // stopping it afterwards would end that item's detection.
    m_hooks.ShowNextItemNow();
    m_hooks.RepaintScreens();
}

void FlashPlayback::FlashCommand(const std::string& command, const std::string&)
{
    // Compared exactly; every other command is ignored. The finish runs from the event
    // loop, not inside the player's notification: it frees the player.
    if (command == "quit")
        QMetaObject::invokeMethod(&m_mainWindow, [finish = m_hooks.FinishScreenSaver] { finish(true); },
                                  Qt::QueuedConnection);
}

void FlashPlayback::Release()
{
    // Timer and flag go first, so no tick can take the missing player for a movie that has ended.
    m_flashTimer.stop();
    m_flashPlaying = false;
    m_player.reset();
    if (m_panel)
        m_panel->hide();
}

}  // namespace lumivane
