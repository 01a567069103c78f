#include "overlays/SaverOverlays.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "common/Clock.h"
#include "common/Draw.h"
#include "common/Trace.h"
#include "overlays/AnalogClock.h"
#include "overlays/Calendar.h"
#include "overlays/ExtractAlpha.h"
#include "overlays/LabelText.h"
#include "overlays/OverlayPlacement.h"

namespace lumivane {

namespace {

// Package colours are 0x00BBGGRR; a high byte (system colour codes) is not a colour here.
Color32 PackageColor(std::int32_t value) { return ColorFromBgr(static_cast<std::uint32_t>(value) & 0xFFFFFF); }

Rect Inflated(const Rect& r, int by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

// The wait, in milliseconds, before a screen whose overlays never change by themselves is
// redrawn for another screen's transition anyway (well inside the tick count's half range).
constexpr std::uint32_t kNeverChanges = 1u << 30;

}  // namespace

SaverOverlays::SaverOverlays(Screens& screens) : m_screens(screens) {}

SaverOverlays::~SaverOverlays() { FreeAnimatedOverlays(); }

void SaverOverlays::CreateAnimatedOverlays(const PackageReader& package, bool hideClock, bool hideCalendar)
{
    CreateAnimatedOverlays(std::make_unique<TSaverDataProvider>(package, AnimatedOverlays), hideClock, hideCalendar);
}

void SaverOverlays::CreateAnimatedOverlays(std::unique_ptr<TOverlayDataProvider> provider, bool hideClock,
                                           bool hideCalendar)
{
    FreeAnimatedOverlays();
    m_provider = std::move(provider);
    TOverlayAnimations& slotList = AnimatedOverlays.Lists[0];
    slotList.resize(2);
    // The clock first: it places itself before the calendar chooses around it. A failing
    // overlay is left out and the show goes on.
    try {
        if (!hideClock)
            slotList[0] = std::make_unique<TOverlayAnimationAnalogClock>(m_provider.get());
        if (!hideCalendar)
            slotList[1] = std::make_unique<TOverlayAnimationCalendar>(m_provider.get());
    } catch (const std::exception& error) {
        Trace(std::string("Err while creating overlay: ") + error.what());
    }
    for (auto& slot : slotList)
        if (slot && !slot->Ready())
            slot.reset();
}

void SaverOverlays::FreeAnimatedOverlays()
{
    for (auto& list : AnimatedOverlays.Lists)
        list.clear();
    AnimatedOverlays.LastDrawTick = {};
    m_redrawDue = {};
    m_provider.reset();
}

std::int32_t SaverOverlays::MsUntilAnimatedChange(int screen) const
{
    if (screen < 0 || screen >= MaxScreens)
        return -1;
    std::int32_t soonest = -1;
    for (const auto& overlay : AnimatedOverlays.Lists[static_cast<std::size_t>(screen)]) {
        if (!overlay)
            continue;
        const std::int32_t ms = overlay->MsUntilChange();
        if (ms >= 0 && (soonest < 0 || ms < soonest))
            soonest = ms;
    }
    return soonest;
}

void SaverOverlays::DrawStaticOverlays(Bitmap32& target) const
{
    LogoOverlay.Draw(target);
    LabelOverlay.Draw(target);
    RssBackOverlay.Draw(target);
    RssTextOverlay.Draw(target);
}

void SaverOverlays::Broadcast(int code)
{
    // A new slide may move the overlays: every screen is redrawn at the next chance.
    m_redrawDue = {};
    if (m_provider)
        m_provider->Broadcast(code);
}

void SaverOverlays::DrawAnimatedOverlays(Bitmap32& target, bool useDevice, int screen)
{
    if (screen < 0 || screen >= MaxScreens)
        return;
    const std::int32_t elapsed = AnimatedOverlays.TakeElapsed(screen, MsClock());
    // A failing overlay costs this frame its overlays, never the frame or the transition.
    try {
        for (auto& overlay : AnimatedOverlays.Lists[static_cast<std::size_t>(screen)])
            if (overlay)
                overlay->Draw(target, useDevice, ScreenKindOf(screen), elapsed);
    } catch (const std::exception& error) {
        Trace(std::string("Err while drawing overlay: ") + error.what());
    }
}

Rect SaverOverlays::DrawnArea(int screen) const
{
    if (screen < 0 || screen >= MaxScreens)
        return {};
    Rect box;
    for (const auto& overlay : AnimatedOverlays.Lists[static_cast<std::size_t>(screen)]) {
        if (!overlay || overlay->DrawnArea().IsEmpty())
            continue;
        const Rect& r = overlay->DrawnArea();
        box = box.IsEmpty() ? r
                            : Rect{std::min(box.Left, r.Left), std::min(box.Top, r.Top), std::max(box.Right, r.Right),
                                   std::max(box.Bottom, r.Bottom)};
    }
    return box;
}

void SaverOverlays::RedrawOtherScreens(bool useDevice, int exceptScreen)
{
    for (int i = 0; i < MaxScreens; ++i) {
        if (AnimatedOverlays.Empty(i))
            continue;
        const std::uint32_t now = MsClock();
        // A screen whose overlays look as they did at its last redraw is left alone (a
        // transition calls this for every frame; the clock changes once a second). The
        // time until its next draw then counts from its last one.
        std::optional<std::uint32_t>& due = m_redrawDue[static_cast<std::size_t>(i)];
        if (i != exceptScreen && due && static_cast<std::int32_t>(now - *due) < 0)
            continue;
        const std::int32_t elapsed = AnimatedOverlays.TakeElapsed(i, now);
        due.reset();
        if (i == exceptScreen || i >= m_screens.ScreenCount)
            continue;
        // No rendering kit: the screen's clean last frame, its overlays on it, shown.
        Screen& screen = m_screens[i];
        if (screen.LastFrame().IsEmpty())
            continue;
        const bool inPlace = std::as_const(screen).Buffer().GetSize() == screen.LastFrame().GetSize();
        Bitmap32& shown = inPlace ? screen.BufferToRedraw() : m_redrawScratch;
        shown = screen.LastFrame();
        for (auto& overlay : AnimatedOverlays.Lists[static_cast<std::size_t>(i)])
            if (overlay)
                overlay->Draw(shown, useDevice, ScreenKindOf(i), elapsed);
        if (inPlace)
            screen.Invalidate();
        else
            screen.Show(m_redrawScratch);
        if (const std::int32_t ms = MsUntilAnimatedChange(i); ms >= 0)
            due = now + static_cast<std::uint32_t>(ms);
        else
            due = now + kNeverChanges;
    }
    if (useDevice)
        m_screens.SelectDXRecord(m_screens.CurrentDXScreen);
}

void SaverOverlays::DrawLogo(Bitmap32& target)
{
    if (!LogoPicture)
        return;
    const Point at = AnchorPlacement(Logo.Position, target.GetSize(), LogoPicture->GetSize(), Logo.OffsetX, Logo.OffsetY);
    if (LogoOverlay.IsEmpty())
        LogoOverlay.Bitmap = *LogoPicture;
    // Frames of different monitors may differ in size: the logo moves with each.
    LogoOverlay.Left = at.X;
    LogoOverlay.Top = at.Y;
    LogoOverlay.Draw(target);
}

void SaverOverlays::DrawLabel(int pictureIndex, Bitmap32& target)
{
    const TSaverItem* item = nullptr;
    if (Items && pictureIndex >= 0 && pictureIndex < static_cast<int>(Items->size()))
        item = &(*Items)[static_cast<std::size_t>(pictureIndex)];
    if (!item || item->Caption.empty()) {
        LabelOverlay.Empty();
        return;
    }
    LabelStyle style;
    style.FontColor = PackageColor(item->LabelFontColor);
    style.BackColor = PackageColor(item->LabelBackColor);
    style.Shadow = item->LabelShadow != 0;
    style.Antialiased = item->LabelAntialiased != 0;
    style.Transparent = item->LabelTransparent != 0;
    style.Anchor = item->LabelPosition;
    style.X = item->LabelX;
    style.Y = item->LabelY;
    style.StyleBits = item->LabelFontStyle;
    style.Size = item->LabelFontSize;
    style.FontName = item->LabelFontName;
    try {
        DrawLabelFor(*item, style, target);
    } catch (const std::exception& error) {
        Trace(std::string("Err while drawing label: ") + error.what());
        LabelOverlay.Empty();
    }
}

void SaverOverlays::DrawLabelFor(const TSaverItem& item, LabelStyle style, Bitmap32& target)
{
    const Rect drawn = DrawLabelText(target, item.Caption, style);

    // The overlay is the label with a 5-pixel border, cut to the frame: what lies outside
    // can never show, and a caption far larger than the screen must not take its memory.
    const Rect whole = Inflated(drawn, 5);
    const Rect kept = whole.Intersected(target.BoundsRect());
    if (kept.IsEmpty()) {
        LabelOverlay.Empty();
        return;
    }
    LabelOverlay.SetRect(kept);
    Bitmap32 onBlack(kept.Width(), kept.Height());
    onBlack.Clear(Rgb(0, 0, 0));
    Bitmap32 onWhite(kept.Width(), kept.Height());
    onWhite.Clear(Rgb(255, 255, 255));
    style.Anchor = apTopLeft;
    style.X = drawn.Left - kept.Left;
    style.Y = drawn.Top - kept.Top;
    DrawLabelText(onBlack, item.Caption, style);
    DrawLabelText(onWhite, item.Caption, style);
    ExtractAlpha(LabelOverlay.Bitmap, onBlack, onWhite);
}

void SaverOverlays::DrawRssBox(Bitmap32& target)
{
    std::string title;
    std::string description;
    if (RepeatRssItem && m_rssShown) {
        title = m_rssShown->Title;
        description = m_rssShown->Description;
    } else {
        if (!RssSource || !RssSource(title, description))
            return;
        m_rssShown = RssItemText{title, description};
    }
    try {
        ComposeRssBox(target.GetSize(), title, description, RssStyle, RssBackOverlay, RssTextOverlay);
    } catch (const std::exception& error) {
        Trace(std::string("Err while drawing the RSS box: ") + error.what());
        RssBackOverlay.Empty();
        RssTextOverlay.Empty();
    }
    RssBackOverlay.Draw(target);
    RssTextOverlay.Draw(target);
}

}  // namespace lumivane
