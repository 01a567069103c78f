#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "show/SlideShow.h"
#include "trans/TransitionFlags.h"

namespace lumivane::testing_show {

struct FakeItem {
    std::int32_t DurationSeconds = 0;
    std::string Type = ".JPG";
    bool Broken = false;  // LoadImage fails on it: nothing shown, no transition
};

enum class ShownHow { Directly, Transition, Cut, Flash, Video, Desktop };

struct Shown {
    std::uint32_t At;
    std::int32_t Item;
    ShownHow How;
    bool operator==(const Shown&) const = default;
};

// The saver window as the slide show sees it. LoadImage behaves like the real one in
// the ways that matter to timing: the first composition is shown directly, every later
// picture starts a transition (a cut once the effect list is empty) that ends
// TransitionMs later, a Flash or video item plays without a transition. The driver below delivers
// the timer ticks and the ends of transitions in time order on a virtual clock.
class FakeShowHost final : public SlideShowHost {
public:
    std::vector<FakeItem> Items;
    std::vector<std::string> Calls;  // every command, in order, with its arguments
    std::vector<Shown> ShownLog;

    bool TimerOn = false;
    std::int32_t Interval = 0;
    std::uint32_t TimerDue = 0;

    bool ShowDirectly = true;  // the window's creation step sets it for the first frame
    std::int32_t Current = -1;
    bool EffectListEmpty = false;
    bool DesktopStart = true;
    bool Flash = false;
    bool Video = false;
    bool Playing = true;
    std::uint32_t TransitionMs = 4000;
    // When set, no transition worker can be started and LoadImage calls the show's
    // RestartTimer itself, as the real one does in that case.
    SlideShow* NoWorkerShow = nullptr;
    bool TransitionPending = false;
    std::uint32_t TransitionEnd = 0;

    void SetTimer(bool enabled, std::int32_t intervalMs) override
    {
        Calls.push_back("SetTimer " + std::to_string(enabled) + " " + std::to_string(intervalMs));
        TimerOn = enabled;
        Interval = intervalMs;
        TimerDue = MsClock() + static_cast<std::uint32_t>(intervalMs);
    }
    std::int32_t ItemCount() const override { return static_cast<std::int32_t>(Items.size()); }
    std::int32_t ItemDurationSeconds(std::int32_t index) const override { return Items.at(index).DurationSeconds; }
    std::string ItemType(std::int32_t index) const override { return Items.at(index).Type; }
    void SetShowDirectly() override
    {
        Calls.push_back("SetShowDirectly");
        ShowDirectly = true;
    }
    void LoadImage(std::int32_t index, bool desktopStart) override
    {
        Calls.push_back("LoadImage " + std::to_string(index) + (desktopStart ? " desktop" : ""));
        Compose(index, desktopStart);
        ShowDirectly = false;
    }
    void LoadPreviewImage() override { Calls.push_back("LoadPreviewImage"); }
    std::int32_t CurrentItem() const override { return Current; }
    void RestorePaintHandlers() override { Calls.push_back("RestorePaintHandlers"); }
    void StopGif() override { Calls.push_back("StopGif"); }
    void AnimateGif() override { Calls.push_back("AnimateGif"); }
    bool FlashPlaying() const override { return Flash; }
    void CloseAndStopFlash() override
    {
        Calls.push_back("CloseAndStopFlash");
        Flash = false;
    }
    void RepaintScreens() override { Calls.push_back("RepaintScreens"); }
    bool VideoPlaying() const override { return Video; }
    void BroadcastNewSlide() override { Calls.push_back("BroadcastNewSlide"); }
    bool PresentationPlaying() const override { return Playing; }
    void EmptyEffectList() override { EffectListEmpty = true; }
    void ClearDesktopStart() override
    {
        Calls.push_back("ClearDesktopStart");
        DesktopStart = false;
    }
    void FinishScreenSaver(bool exit) override { Calls.push_back("FinishScreenSaver " + std::to_string(exit)); }
    void DisplayExitBanner() override { Calls.push_back("DisplayExitBanner"); }

    // Delivers, in time order, every timer tick and transition end due up to `until`,
    // then leaves the clock at `until`. A transition end comes before a tick due at the
    // same moment, as the worker's notification is already queued by then.
    void RunUntil(VirtualClock& clock, SlideShow& show, std::uint32_t until)
    {
        for (int guard = 0; guard < 100000; ++guard) {
            const bool transitionDue = TransitionPending && TransitionEnd <= until;
            const bool tickDue = TimerOn && TimerDue <= until;
            if (!transitionDue && !tickDue)
                break;
            if (transitionDue && (!tickDue || TransitionEnd <= TimerDue)) {
                clock.Set(TransitionEnd);
                TransitionPending = false;
                TransitionRunning = false;
                show.RestartTimer();
            } else {
                clock.Set(TimerDue);
                TimerDue += static_cast<std::uint32_t>(Interval);
                show.TimerTimer();
            }
        }
        clock.Set(until);
    }

    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : Calls)
            n += c == call;
        return n;
    }

private:
    void Compose(std::int32_t index, bool desktopStart)
    {
        const std::uint32_t now = MsClock();
        if (desktopStart) {
            ShownLog.push_back({now, -1, ShownHow::Desktop});
            return;
        }
        if (index < 0 || Items.at(index).Broken)
            return;
        Current = index;
        if (IsFlashItemType(Items[index].Type)) {
            Flash = true;
            ShownLog.push_back({now, index, ShownHow::Flash});
            return;
        }
        if (Items[index].Type == ".AVI") {
            Video = true;
            ShownLog.push_back({now, index, ShownHow::Video});
            return;
        }
        if (ShowDirectly) {
            ShownLog.push_back({now, index, ShownHow::Directly});
            return;
        }
        ShownLog.push_back({now, index, EffectListEmpty ? ShownHow::Cut : ShownHow::Transition});
        if (NoWorkerShow) {
            NoWorkerShow->RestartTimer();
            return;
        }
        TransitionRunning = true;
        TransitionPending = true;
        TransitionEnd = now + (EffectListEmpty ? 0 : TransitionMs);
    }
};

}  // namespace lumivane::testing_show
