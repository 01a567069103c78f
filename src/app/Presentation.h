#pragma once

#include <QFrame>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Geometry.h"
#include "show/PresentationToolbar.h"

class QAction;
class QToolBar;

namespace lumivane {

class ShowController;

// The toolbar panel of a presentation: 193 x 41, a raised inner bevel, and a borderless
// toolbar with the five actions. Hidden at start.
class PresPanel final : public QFrame {
public:
    static constexpr int kWidth = 193;
    static constexpr int kHeight = 41;
    // The gap between the panel and the bottom edge of the primary screen.
    static constexpr int kBottomGap = 20;

    PresPanel(QWidget& parent, std::function<void(PresAction)> onAction);
    QAction* Action(PresAction action) const;
    // Horizontally centred on the primary screen, kBottomGap above its bottom edge;
    // `window` is where the panel's parent lies on the desktop.
    void PlaceOnPrimaryScreen(const Rect& primary, const Rect& window);

private:
    QToolBar* TBXToolbar1 = nullptr;
    std::map<PresAction, QAction*> m_actions;
};

// The presentation of an .exe run: the panel and its hide timer over the saver window, the
// toolbar's logic, and the window's side of it (the wait for a running transition, the
// cursor, the close step).
class PresentationController final : private PresentationHost {
public:
    struct Callbacks {
        std::function<void()> CloseWindow;
        std::function<void(bool)> SetCursorVisible;
    };
    PresentationController(QWidget& window, ShowController& show, Callbacks callbacks);
    ~PresentationController() override;

    // The exit filter's side: a mouse move shows the panel and restarts its hide timer; a
    // left click outside it and the presentation keys act after the filter has returned.
    void ShowPresentationToolbar();
    bool CursorInsidePresentationToolbar(Point cursor) const;
    void PresentationNext();
    bool PresentationKey(int virtualKey);

    PresPanel& Panel() { return *m_panel; }
    PresentationToolbar& Toolbar() { return *m_toolbar; }

private:
    // PresentationHost
    bool PresentationPlaying() const override;
    void SetPresentationPlaying(bool playing) override;
    bool TransitionRunning() const override;
    void SkipTransition() override;
    void WaitForTransition(int ms) override;
    void StopGif() override;
    void CloseSaverWindow() override;
    bool CursorInsidePanel() const override;
    void HidePanel() override;
    void SetCursorVisible(bool visible) override;
    void ActionStatesChanged() override;

    // Runs the action once the current event has been dispatched: the filter that asks for
    // it sits inside the dispatch of an input event.
    void Post(PresAction action);

    QWidget& m_window;
    ShowController& m_show;
    Callbacks m_callbacks;
    PresPanel* m_panel = nullptr;  // owned by the window
    std::unique_ptr<PresentationToolbar> m_toolbar;
    QTimer PresPanelHideTimer;
};

// `ApplicationEventsMinimize`: a full-screen run that the desktop minimises is hidden,
// started again from its own file (maximised, as it was) and closed, so the show comes back
// instead of staying minimised. Watches the saver window for as long as it lives.
void InstallMinimiseRestart(QWidget& window, std::function<void()> closeWindow);

// The program and arguments that start this run again: the file under the name it was
// started with (a presentation by its .exe name) and, for a screen saver, its full-screen
// switch.
std::vector<std::string> RestartCommand(const std::vector<std::string>& startArguments, bool presentation);

}  // namespace lumivane
