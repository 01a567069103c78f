/*
 * Builds the presentation's button panel, connects it to the toolbar logic, and restarts a run
 * whose window gets minimised. A button click reaches the toolbar's Execute directly, while a
 * presentation key or a click on the show arrives there through Post, one turn of the event loop
 * later. The toolbar works back on the window through the controller's PresentationHost overrides,
 * which share the playing flag in Modes() and the transition flags with the rest of the show. The
 * minimise watcher stands apart from the controller: it needs only the window and a close
 * callback.
 */
#include "app/Presentation.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QPointer>
#include <QProcess>
#include <QToolBar>
#include <QWidget>

#include "app/ModeFlags.h"
#include "app/ShowController.h"
#include "common/Trace.h"
#include "platform/PresentationIcons.h"
#include "trans/TransitionFlags.h"

namespace lumivane {

// ---- The panel ------------------------------------------------------------------------------

namespace {
// A 28-pixel icon with a 1-pixel border and a 1-pixel pad: five of them and two separators
// fit the panel.
constexpr int kButtonSize = 32;
}  // namespace

// The layout, toolbar and actions have the panel as their parent, so Qt deletes them with it.
// Button order, captions and starting states come from the PresActions() table, and each action's
// connection holds its own copy of onAction.
PresPanel::PresPanel(QWidget& parent, std::function<void(PresAction)> onAction) : QFrame(&parent)
{
    setObjectName(QStringLiteral("PresPanel"));
    setFixedSize(kWidth, kHeight);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
    colours.setColor(QPalette::Button, QColor(0xEC, 0xEC, 0xEC));
    setPalette(colours);
    // The cursor of the panel is the arrow even while the show's cursor is blank.
    setCursor(Qt::ArrowCursor);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 2);
    layout->setSpacing(0);
    TBXToolbar1 = new QToolBar(this);
    TBXToolbar1->setObjectName(QStringLiteral("TBXToolbar1"));
    TBXToolbar1->setMovable(false);
    TBXToolbar1->setFloatable(false);
    TBXToolbar1->setIconSize(QSize(kPresentationIconSize, kPresentationIconSize));
    TBXToolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    TBXToolbar1->setStyleSheet(QStringLiteral(
        "QToolBar { border: 0; padding: 0; spacing: 0; }"
        "QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 1px; margin: 0; }"
        "QToolButton:hover { border-color: #8AA4C8; background: #DCE6F4; }"
        "QToolButton:pressed { background: #B8CCE8; }"
        "QToolBar::separator { width: 6px; }"));
    TBXToolbar1->setContentsMargins(0, 0, 0, 0);
    if (QLayout* buttons = TBXToolbar1->layout()) {
        buttons->setSpacing(0);
        buttons->setContentsMargins(0, 0, 0, 0);
    }
    for (const PresActionInfo& info : PresActions()) {
        auto* action = new QAction(PresentationIcon(info.Icon), QString::fromLatin1(info.Caption), this);
        action->setObjectName(QString::fromLatin1(info.Name));
        action->setToolTip(QString::fromLatin1(info.Hint));
        action->setStatusTip(QString::fromLatin1(info.Hint));
        action->setEnabled(info.EnabledAtStart);
        // Copied out of the table entry so that the click handler captures a plain value, not the
        // loop's reference.
        const PresAction which = info.Action;
        QObject::connect(action, &QAction::triggered, this, [onAction, which] { onAction(which); });
        TBXToolbar1->addAction(action);
        if (QWidget* button = TBXToolbar1->widgetForAction(action))
            button->setFixedSize(kButtonSize, kButtonSize);
        if (SeparatorFollows(which))
            TBXToolbar1->addSeparator();
        m_actions[which] = action;
    }
    // The buttons sit in the middle of the dock, not at its left end.
    TBXToolbar1->setFixedSize(TBXToolbar1->sizeHint());
    layout->addWidget(TBXToolbar1, 0, Qt::AlignCenter);
    hide();
}

// Gives nullptr for an action the table did not supply; ActionStatesChanged tests for that before
// it uses the result.
QAction* PresPanel::Action(PresAction action) const
{
    const auto found = m_actions.find(action);
    return found == m_actions.end() ? nullptr : found->second;
}

// Both rectangles are in desktop coordinates, but move() counts from the parent's corner, hence
// the subtraction. With a 1920 x 1080 primary at 0,0 and a window starting at -1280,0, left is
// (1920 - 193) / 2 = 863 and top is 1080 - 41 - 20 = 1019, so the panel moves to 2143,1019.
void PresPanel::PlaceOnPrimaryScreen(const Rect& primary, const Rect& window)
{
    const int left = primary.Left + (primary.Width() - kWidth) / 2;
    const int top = primary.Top + primary.Height() - kHeight - kBottomGap;
    move(left - window.Left, top - window.Top);
}

// ---- The controller ---------------------------------------------------------------------------

PresentationController::PresentationController(QWidget& window, ShowController& show, Callbacks callbacks)
    : m_window(window), m_show(show), m_callbacks(std::move(callbacks))
{
    // The panel comes first, while m_toolbar is still empty. Its callback reads m_toolbar only
    // when a button is triggered, by which time the next statement has filled it.
    m_panel = new PresPanel(window, [this](PresAction action) { m_toolbar->Execute(action); });
    m_toolbar = std::make_unique<PresentationToolbar>(m_show.Show(), static_cast<PresentationHost&>(*this));
    PresPanelHideTimer.setSingleShot(true);
    QObject::connect(&PresPanelHideTimer, &QTimer::timeout, [this] { m_toolbar->PresPanelHideTimerTimer(); });
    ActionStatesChanged();
}

PresentationController::~PresentationController() = default;

void PresentationController::ShowPresentationToolbar()
{
    m_panel->show();
    m_panel->raise();
    PresPanelHideTimer.start(PresentationToolbar::kHideDelayMs);
}

// Two positions must lie on the panel: the pointer's present one, checked by CursorInsidePanel,
// and the one carried by the message. A hidden panel contains neither.
bool PresentationController::CursorInsidePresentationToolbar(Point cursor) const
{
    return CursorInsidePanel() && m_panel->rect().contains(m_panel->mapFromGlobal(QPoint(cursor.X, cursor.Y)));
}

void PresentationController::PresentationNext() { Post(PresAction::Next); }

// The playing state takes part in choosing the action, so one key can mean different things while
// playing and paused. False tells the caller that the key has no action here and nothing was
// queued.
bool PresentationController::PresentationKey(int virtualKey)
{
    const auto action = PresentationKeyAction(virtualKey, Modes().PresentationPlaying);
    if (!action)
        return false;
    Post(*action);
    return true;
}

void PresentationController::Post(PresAction action)
{
    QPointer<QWidget> window(&m_window);
    // The window is the timer's context object, so its destruction cancels the call. The
    // visibility test drops an action whose window was hidden between the request and its turn.
    QTimer::singleShot(0, &m_window, [this, window, action] {
        if (window && window->isVisible())
            m_toolbar->Execute(action);
    });
}

bool PresentationController::PresentationPlaying() const { return Modes().PresentationPlaying; }

void PresentationController::SetPresentationPlaying(bool playing) { Modes().PresentationPlaying = playing; }

// The namespace qualifier is required: inside the class the bare name would find this method
// instead of the flag.
bool PresentationController::TransitionRunning() const { return lumivane::TransitionRunning.load(); }

// Only raises the flag and returns at once; the transition may still be running afterwards, which
// is what WaitForTransition is for.
void PresentationController::SkipTransition() { TransitionSkip = true; }

// Returns when the transition ends or after about `ms` milliseconds, whichever comes first, so a
// return does not prove that it ended. Each pass runs a nested event loop for about 2 ms and then
// tests the flag again; with `ms` at 0 the loop is not entered.
void PresentationController::WaitForTransition(int ms)
{
    // The worker hands each frame to this thread and waits for it to be painted, so the
    // wait keeps the hand-overs (and the end notification) going; input waits for its end.
    QElapsedTimer elapsed;
    elapsed.start();
    while (lumivane::TransitionRunning.load() && elapsed.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void PresentationController::StopGif() { m_show.StopGif(); }

void PresentationController::CloseSaverWindow()
{
    if (m_callbacks.CloseWindow)
        m_callbacks.CloseWindow();
}

bool PresentationController::CursorInsidePanel() const
{
    // The visibility test is needed because a hidden widget keeps its rectangle, which could still
    // contain the cursor.
    return m_panel->isVisible() && m_panel->rect().contains(m_panel->mapFromGlobal(QCursor::pos()));
}

void PresentationController::HidePanel() { m_panel->hide(); }

void PresentationController::SetCursorVisible(bool visible)
{
    if (m_callbacks.SetCursorVisible)
        m_callbacks.SetCursorVisible(visible);
}

// Copies the toolbar's enabled states onto the buttons. While m_toolbar is still empty every
// action is disabled, so the constructor calls this once more after creating it.
void PresentationController::ActionStatesChanged()
{
    for (const PresActionInfo& info : PresActions())
        if (QAction* action = m_panel->Action(info.Action))
            action->setEnabled(m_toolbar && m_toolbar->Enabled(info.Action));
}

// ---- Minimised ------------------------------------------------------------------------------

std::vector<std::string> RestartCommand(const std::vector<std::string>& startArguments, bool presentation)
{
    // Without a program name there is nothing to start, and the empty result makes the caller skip
    // the launch. Otherwise only the first argument survives: {"show", "x"} becomes {"show", "/s"}
    // for a screen saver and {"show"} for a presentation.
    if (startArguments.empty())
        return {};
    std::vector<std::string> command{startArguments.front()};
    if (!presentation)
        command.push_back("/s");
    return command;
}

namespace {

// A child of the window it filters, so it lives exactly as long as there is something to watch.
class MinimiseRestart final : public QObject {
public:
    MinimiseRestart(QWidget& window, std::function<void()> closeWindow)
        : QObject(&window), m_window(window), m_closeWindow(std::move(closeWindow))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Restoring or maximising also sends a state change, hence the isMinimized() test. m_done
        // limits the run to one restart, however often the window is minimised before it closes.
        if (watched == &m_window && event->type() == QEvent::WindowStateChange && m_window.isMinimized() && !m_done) {
            m_done = true;
            // Not inside the state change: the window closes once it has been dispatched.
            QTimer::singleShot(0, this, [this] { ApplicationEventsMinimize(); });
        }
        return false;
    }

private:
    void ApplicationEventsMinimize()
    {
        Trace("Minimised: starting again");
        m_window.hide();
        std::vector<std::string> arguments;
        for (const QString& argument : QCoreApplication::arguments())
            arguments.push_back(argument.toStdString());
        const std::vector<std::string> command = RestartCommand(arguments, Modes().PresentationMode);
        if (!command.empty()) {
            QStringList rest;
            // Starts at 1 because the front element is the program itself, which startDetached
            // takes separately.
            for (std::size_t i = 1; i < command.size(); ++i)
                rest << QString::fromStdString(command[i]);
            if (!QProcess::startDetached(QString::fromStdString(command.front()), rest))
                Trace("Could not start the saver again");
        }
        // Runs even if the new process could not be started, so the hidden window does not linger.
        // The callback is called without a test and must not be empty.
        m_closeWindow();
    }

    QWidget& m_window;
    std::function<void()> m_closeWindow;
    bool m_done = false;
};

}  // namespace

void InstallMinimiseRestart(QWidget& window, std::function<void()> closeWindow)
{
    // The pointer is not kept because the constructor hands ownership to the window.
    new MinimiseRestart(window, std::move(closeWindow));
}

}  // namespace lumivane
