/*
 * Drives the configuration panel, the about window and the effect preview through their real Qt
 * widgets, without a visible screen. The panel tests load settings and package data into the
 * controls, click or rename them, and read back the controls or the settings taken from them. The
 * preview tests act as both user and timer: a click asks for a preview, a tick starts it on a
 * worker, and the test thread must serve its queue before frames arrive and the run can end.
 * Translation table, dispatcher, clock and abort flag are shared by the process, so the fixtures
 * reset them after each test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <cstdlib>

#include "common/Clock.h"
#include "config/AboutWindow.h"
#include "config/ConfigPanel.h"
#include "config/EffectPreview.h"
#include "config/SamplePictures.h"
#include "package/Translation.h"
#include "platform/QtImage.h"
#include "platform/QtUiDispatcher.h"
#include "config/ConfigTestSupport.h"
#include "trans/TransitionFlags.h"

namespace lumivane {
namespace {

// One application object for the whole program, on the offscreen platform.
class ApplicationEnvironment : public ::testing::Environment {
public:
    // The variables come first because QApplication picks its platform while it is constructed. It
    // also keeps references to argc and argv for its whole life, so these are static and not
    // locals that end with this call.
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("LUMIVANE_NONINTERACTIVE", "1", 1);
        static int argc = 1;
        static char name[] = "lumivane-tests-config";
        static char* argv[] = {name, nullptr};
        m_application = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_application; }

private:
    QApplication* m_application = nullptr;
};
// Initialising this constant registers the environment before the tests run. GoogleTest takes
// ownership of the object, so nothing here deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

class ConfigPanelTest : public ::testing::Test {
protected:
    // Without this, captions translated by one test would show up in the panels of the next.
    void TearDown() override { ClearTranslationTable(); }

    static TPackageTrailer Trailer()
    {
        // The empty braces value-initialise the trailer, so flags not set below, such as
        // HideGeneralTab, do not start with random contents.
        TPackageTrailer trailer{};
        trailer.AllowCustomPlaylist = 1;
        trailer.MelodyCount = 2;
        trailer.AutoUpdates = 1;
        return trailer;
    }
    static TSaverSettings Settings()
    {
        TSaverSettings settings;
        settings.Seconds = 12;
        settings.EffectSpeed = 4;
        settings.ExitMouseMove = settings.ExitMouseButton = settings.ExitKeyboard = settings.ExitESC = true;
        return settings;
    }
    static TSCVarSizeInfo Texts()
    {
        TSCVarSizeInfo texts;
        texts.SaverName = "Panel Test";
        texts.WebsiteUrl = "www.example.com";
        texts.RssUrls = "http://example.com/feed";
        return texts;
    }
    // The settings after a round through the panel.
    static TSaverSettings ThroughPanel(const TSaverSettings& stored, const TPackageTrailer& trailer = Trailer())
    {
        CfgBox panel;
        panel.SetControls(stored, trailer, Texts(), ConfigPackageFacts{true, true, 1});
        panel.PreparePlaylistGroup(trailer);
        // Starts from a fresh object, not a copy of the stored settings, so that a field
        // TakeSettings leaves out can show as a difference.
        TSaverSettings saved;
        panel.TakeSettings(saved);
        return saved;
    }
};

TEST_F(ConfigPanelTest, StoredSettingsComeBackUnchangedThroughTheControls)
{
    TSaverSettings stored = Settings();
    stored.Stretch = 5;
    stored.DisplayOrder = 2;
    stored.DesktopStart = stored.Mute = stored.PlayOneRandom = stored.UseCustomPlaylist = true;
    stored.Loop = false;
    stored.ShuffleMelody = true;
    // The codes 1, 5 and 120 are in ascending order, the order in which the panel writes its list.
    // The same codes in another order would not compare equal after the round.
    stored.Effect = std::string("\x01\x05\x78", 3);
    stored.EffectSpeed = 10;
    stored.ExitMouseMove = false;
    stored.DisableTwoMonitors = stored.HideCalendar = stored.DisableAutoupdate = true;
    EXPECT_EQ(ThroughPanel(stored), stored);
}

TEST_F(ConfigPanelTest, ValuesOutsideTheControlsRangesAreSavedAsTheControlsShowThem)
{
    // Store and Expect each edit their own fresh Settings(), so the comparison also catches
    // changes to fields that neither touches. Numbers with a range go to the nearest end, as
    // Seconds 5000 to 1000, while an unknown Stretch or DisplayOrder falls back to 0. In the
    // effect row, 0, 121 and 255 are dropped, the second 9 merges with the first, and list order
    // turns 9, 3 into 3, 9.
    struct Case {
        const char* What;
        std::function<void(TSaverSettings&)> Store;
        std::function<void(TSaverSettings&)> Expect;
    } cases[] = {
        {"Stretch 7 selects nothing: fit and centre", [](auto& s) { s.Stretch = 7; }, [](auto& s) { s.Stretch = 0; }},
        {"Stretch -1", [](auto& s) { s.Stretch = -1; }, [](auto& s) { s.Stretch = 0; }},
        {"Stretch 3: no size change, random position", [](auto& s) { s.Stretch = 3; }, [](auto& s) { s.Stretch = 3; }},
        {"Seconds -1", [](auto& s) { s.Seconds = -1; }, [](auto& s) { s.Seconds = 1; }},
        {"Seconds 5000", [](auto& s) { s.Seconds = 5000; }, [](auto& s) { s.Seconds = 1000; }},
        {"DisplayOrder 9 is sequential", [](auto& s) { s.DisplayOrder = 9; }, [](auto& s) { s.DisplayOrder = 0; }},
        {"EffectSpeed 0", [](auto& s) { s.EffectSpeed = 0; }, [](auto& s) { s.EffectSpeed = 1; }},
        {"EffectSpeed 99", [](auto& s) { s.EffectSpeed = 99; }, [](auto& s) { s.EffectSpeed = 10; }},
        {"effect codes 0 and above 120 and doubles",
         [](auto& s) { s.Effect = std::string("\x09\x00\x79\xff\x03\x09", 6); },
         [](auto& s) { s.Effect = "\x03\x09"; }},
    };
    for (const Case& c : cases) {
        TSaverSettings stored = Settings();
        c.Store(stored);
        TSaverSettings expected = Settings();
        c.Expect(expected);
        EXPECT_EQ(ThroughPanel(stored), expected) << c.What;
    }
}

TEST_F(ConfigPanelTest, APackageWithoutMelodiesTurnsTheOwnPlaylistOn)
{
    // Settings() does not set UseCustomPlaylist, so the choice is left to the panel.
    TPackageTrailer noMelodies = Trailer();
    noMelodies.MelodyCount = 0;
    EXPECT_TRUE(ThroughPanel(Settings(), noMelodies).UseCustomPlaylist);

    CfgBox panel;
    panel.SetControls(Settings(), noMelodies, Texts(), {});
    panel.PreparePlaylistGroup(noMelodies);
    EXPECT_FALSE(panel.rbPlayBuiltIn->isEnabled());

    // One melody and no playlist of one's own leave nothing to choose, shuffle or pick at random.
    // Repeating that melody still makes sense, so the loop box stays.
    TPackageTrailer oneFixedMelody = Trailer();
    oneFixedMelody.MelodyCount = 1;
    oneFixedMelody.AllowCustomPlaylist = 0;
    CfgBox fixed;
    fixed.SetControls(Settings(), oneFixedMelody, Texts(), {});
    fixed.PreparePlaylistGroup(oneFixedMelody);
    // The panel is not shown in these tests, so isVisible would be false for all its widgets.
    // isVisibleTo asks whether a widget would appear once the given parent does.
    for (QWidget* hidden : std::initializer_list<QWidget*>{fixed.rbPlayMyOwn, fixed.rbPlayBuiltIn,
                                                           fixed.btnPlaylistEditor, fixed.cbShuffle,
                                                           fixed.cbPlayOneRandom})
        EXPECT_FALSE(hidden->isVisibleTo(fixed.tsSound)) << hidden->objectName().toStdString();
    EXPECT_TRUE(fixed.cbLoop->isVisibleTo(fixed.tsSound));
}

TEST_F(ConfigPanelTest, TheLastExitConditionCannotBeUnticked)
{
    // Settings() ticks all four exit boxes, so three clicks leave Escape as the last one and its
    // click is undone. Ticking Keyboard again makes two, and Escape can then be cleared. The test
    // uses click() because it emits the clicked signal as a user's click does, which setChecked
    // does not.
    CfgBox panel;
    panel.SetControls(Settings(), Trailer(), Texts(), {});
    panel.cbExitMouseMove->click();
    panel.cbExitMouseButton->click();
    panel.cbExitKeyboard->click();
    EXPECT_TRUE(panel.cbExitEscape->isChecked());
    panel.cbExitEscape->click();
    EXPECT_TRUE(panel.cbExitEscape->isChecked());
    panel.cbExitKeyboard->click();
    panel.cbExitEscape->click();
    EXPECT_FALSE(panel.cbExitEscape->isChecked());
    EXPECT_TRUE(panel.cbExitKeyboard->isChecked());
    // The feature boxes are free whatever the exit boxes say.
    panel.cbFeatHideRss->click();
    EXPECT_TRUE(panel.cbFeatHideRss->isChecked());
    panel.cbFeatHideRss->click();
    EXPECT_FALSE(panel.cbFeatHideRss->isChecked());
}

TEST_F(ConfigPanelTest, PagesGroupsAndFeatureBoxesFollowThePackageAndTheSystem)
{
    auto tabShown = [](const CfgBox& panel, QWidget* page) {
        return panel.PageControl->isTabVisible(panel.PageControl->indexOf(page));
    };
    TSCVarSizeInfo noRss = Texts();
    noRss.RssUrls.clear();
    noRss.WebsiteUrl.clear();
    TPackageTrailer noUpdates = Trailer();
    noUpdates.AutoUpdates = 0;

    // The facts are clock, calendar and number of monitors, in that order. With both of the first
    // false, no feed and no updates, the features page would be empty, so its tab goes.
    CfgBox bare;
    bare.SetControls(Settings(), noUpdates, noRss, ConfigPackageFacts{false, false, 1});
    EXPECT_FALSE(tabShown(bare, bare.tsFeatures)) << "nothing to switch off";
    EXPECT_TRUE(tabShown(bare, bare.tsGeneral));
    EXPECT_FALSE(bare.gbDualMonitor->isVisibleTo(bare.tsBehavior));
    EXPECT_FALSE(bare.btnWebsite->isVisibleTo(&bare));

    // A single feature box is enough to keep the page, and a second monitor brings in its group.
    CfgBox clockOnly;
    clockOnly.SetControls(Settings(), noUpdates, noRss, ConfigPackageFacts{true, false, 2});
    EXPECT_TRUE(tabShown(clockOnly, clockOnly.tsFeatures));
    EXPECT_TRUE(clockOnly.cbFeatHideClock->isVisibleTo(clockOnly.tsFeatures));
    EXPECT_FALSE(clockOnly.cbFeatHideCalendar->isVisibleTo(clockOnly.tsFeatures));
    EXPECT_FALSE(clockOnly.cbFeatHideRss->isVisibleTo(clockOnly.tsFeatures));
    EXPECT_FALSE(clockOnly.cbFeatNoAutoUpdates->isVisibleTo(clockOnly.tsFeatures));
    EXPECT_TRUE(clockOnly.gbDualMonitor->isVisibleTo(clockOnly.tsBehavior));

    // With the general page hidden, the position page is the first one left, and the panel has to
    // open there, not on a hidden page.
    TPackageTrailer hidden = Trailer();
    hidden.HideGeneralTab = hidden.HideEffectsTab = 1;
    CfgBox someHidden;
    someHidden.SetControls(Settings(), hidden, Texts(), ConfigPackageFacts{true, true, 1});
    EXPECT_FALSE(tabShown(someHidden, someHidden.tsGeneral));
    EXPECT_FALSE(tabShown(someHidden, someHidden.tsEffects));
    EXPECT_TRUE(tabShown(someHidden, someHidden.tsFeatures));
    EXPECT_EQ(someHidden.PageControl->currentWidget(), someHidden.tsPosition) << "opens on the first page shown";
}

TEST_F(ConfigPanelTest, PositionGroupIsEnabledOnlyForTheSizesThatLeaveRoom)
{
    // Stretch holds size and position in one number: no resizing with a random position gives 3.
    // Going back to resizing gives 0, although the random position was picked before, because the
    // position does not count then.
    CfgBox panel;
    panel.SetControls(Settings(), Trailer(), Texts(), {});
    EXPECT_FALSE(panel.gbPosition->isEnabled());
    panel.rbSizeNone->click();
    EXPECT_TRUE(panel.gbPosition->isEnabled());
    panel.rbPosRandom->click();
    TSaverSettings saved;
    panel.TakeSettings(saved);
    EXPECT_EQ(saved.Stretch, 3);
    panel.rbSizeResize->click();
    EXPECT_FALSE(panel.gbPosition->isEnabled());
    panel.TakeSettings(saved);
    EXPECT_EQ(saved.Stretch, 0);
}

TEST_F(ConfigPanelTest, SelectAllStoresEveryEffectAndSelectNoneAnEmptyList)
{
    CfgBox panel;
    panel.SetControls(Settings(), Trailer(), Texts(), {});
    panel.btnSelectAll->click();
    // Codes start at 1 and rows at 0, so row 115 below is effect code 116.
    std::string all;
    for (int code = 1; code <= 120; ++code)
        all.push_back(static_cast<char>(code));
    EXPECT_EQ(panel.EffectListFromControls(), all);
    panel.btnSelectNone->click();
    EXPECT_EQ(panel.EffectListFromControls(), "");
    EXPECT_EQ(panel.lbEffects->count(), 120);
    EXPECT_EQ(panel.lbEffects->item(115)->text(), QStringLiteral("Fade To Black"));
}

TEST_F(ConfigPanelTest, TheTranslationTableRenamesEveryCaptionItNames)
{
    // Far longer than kLongestCaption, to show that a translation is shortened before it can
    // stretch the panel.
    const std::string longText(2000, 'W');
    // The literal is split after \xdf because the following e is a hex digit and would join the
    // escape.
    BuildTranslationTable("Screen Saver\r\nWebsite=Webseite\r\nClose=Schlie\xdf" "en\r\n"
                          "General=\r\n&Mute sounds=Ton && Musik &aus\r\nSpeed=" + longText + "\r\n"
                          "&Resize to fit screen=An den Bildschirm &anpassen\r\n",
                          "Screen Saver");
    CfgBox panel;
    panel.RenameFormControls();
    // The table names the caption without its dots. The panel looks up the bare word and puts the
    // dots back, as it does with the star of the resize button below.
    EXPECT_EQ(panel.btnWebsite->text(), QStringLiteral("Webseite..."));
    EXPECT_EQ(panel.btnClose->text(), QString::fromLatin1("Schlie\xdf" "en"));
    EXPECT_EQ(panel.PageControl->tabText(panel.PageControl->indexOf(panel.tsGeneral)), QString());
    EXPECT_EQ(panel.cbMute->text(), QStringLiteral("Ton && Musik &aus"));
    EXPECT_EQ(panel.rbSizeResize->text(), QStringLiteral("An den Bildschirm &anpassen *"));
    EXPECT_EQ(panel.GroupBox6->title().size(), kLongestCaption + 1);
    // This caption has no line in the table and keeps its built-in text.
    EXPECT_EQ(panel.gbDualMonitor->title(), QStringLiteral("Dual Monitor Support"));
    EXPECT_EQ(panel.btnAbout->text(), QStringLiteral("About..."));
    // The panel still fits on a screen.
    EXPECT_LT(panel.sizeHint().width(), 2000);
}

// Package texts are Windows-1252: curly quotes, the ellipsis and the euro sign (bytes that
// Latin-1 would show as control characters) show as the author typed them.
TEST_F(ConfigPanelTest, PackageTextsShowAsTyped)
{
    TAboutWindow about;
    about.SetTexts("\x93" "Caf\xe9\x94 \x85 5 \x80", "\x91Z\xfcrich\x92 \x96 Photos\r\n\x99",
                   "example.org/\x80");
    EXPECT_EQ(about.Title->text(), QStringLiteral(u"\u201cCaf\u00e9\u201d \u2026 5 \u20ac"));
    // The line break arrives as two characters, \r\n, and the label holds a single \n.
    EXPECT_EQ(about.Text->text(), QStringLiteral(u"\u2018Z\u00fcrich\u2019 \u2013 Photos\n\u2122"));
    EXPECT_EQ(about.Link->toolTip(), QStringLiteral(u"example.org/\u20ac"));

    // Byte 0x93 closes a German quotation but opens an English one. It is U+201C in both, so the
    // conversion needs no knowledge of the language.
    BuildTranslationTable("Screen Saver\r\nClose=\x84" "Zu\x93\r\n", "Screen Saver");
    CfgBox panel;
    panel.RenameFormControls();
    EXPECT_EQ(panel.btnClose->text(), QStringLiteral(u"\u201eZu\u201c"));
}

TEST_F(ConfigPanelTest, TheWebsiteButtonKeepsItsPrefixForLaterClicks)
{
    setenv("LUMIVANE_OPEN_COMMAND", "true", 1);
    CfgBox panel;
    panel.SetControls(Settings(), Trailer(), Texts(), {});
    panel.btnWebsiteClick();
    panel.btnWebsiteClick();
    EXPECT_EQ(panel.WebsiteUrl(), "http://www.example.com");
    unsetenv("LUMIVANE_OPEN_COMMAND");
}

// The preview on the transition worker: frames reach the panel through the application's
// queue, and the effects pace themselves on a virtual clock.
class EffectPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallUiDispatcher(&m_dispatcher);
        InstallClock(&m_clock);
    }
    // The installed pointers refer to members of this fixture, so they are cleared while those
    // members still exist. An abort flag left set would carry over into the next preview.
    void TearDown() override
    {
        InstallClock(nullptr);
        InstallUiDispatcher(nullptr);
        TransitionAbort = false;
    }
    // The worker needs this thread to take its frames, so a plain wait on the flag could hang. The
    // last processEvents delivers what was still queued when the flag fell.
    static void WaitForTheEnd()
    {
        test::ServeUntil([] { return !TransitionRunning.load(); });
        QCoreApplication::processEvents();
    }

    QtUiDispatcher m_dispatcher;
    VirtualClock m_clock;
};

TEST_F(EffectPreviewTest, EachClickPlaysOnePreviewAlternatingBetweenTheSamples)
{
    const QImage sample1 = ToQImage(PreviewSample1());
    const QImage sample2 = ToQImage(PreviewSample2());
    // If the samples were equal, the picture checks below would pass without proving anything.
    ASSERT_NE(sample1, sample2);
    // The preview reads this through a reference at the time of need, so the test changes the
    // selection by assignment. Declared before the preview, it also outlives it.
    int selected = -1;
    EffectPreview preview([&] { return selected; });
    preview.Start();
    EXPECT_EQ(preview.ShownPicture(), sample2);

    // No entry selected: nothing starts.
    preview.lbEffectsClick();
    preview.tmrPreviewTransTimer();
    EXPECT_FALSE(TransitionRunning.load());

    // No new click comes before this tick. The earlier request is still waiting, since a tick that
    // finds no selection does not use it up.
    selected = 115;  // Fade To Black
    preview.tmrPreviewTransTimer();
    WaitForTheEnd();
    EXPECT_EQ(preview.ShownPicture(), sample1);

    // Without a new click the timer starts nothing.
    preview.tmrPreviewTransTimer();
    EXPECT_FALSE(TransitionRunning.load());
    // Sample 1 is on show now, so the next preview has to lead to sample 2.
    EXPECT_EQ(preview.NextNewSample(), 2);

    preview.lbEffectsClick();
    preview.tmrPreviewTransTimer();
    WaitForTheEnd();
    EXPECT_EQ(preview.ShownPicture(), sample2);
    preview.Stop();
}

// A click while a preview runs: the worker is held at its first frame (this thread does
// not serve its queue), so the click surely lands mid-preview.
TEST_F(EffectPreviewTest, AClickDuringAPreviewEndsItOnItsLastFrameThenPlaysTheNext)
{
    const QImage sample1 = ToQImage(PreviewSample1());
    const QImage sample2 = ToQImage(PreviewSample2());
    int selected = 115;  // Fade To Black
    EffectPreview preview([&] { return selected; });
    preview.Start();
    preview.lbEffectsClick();
    preview.tmrPreviewTransTimer();
    // Stops the test here if no preview is running, as the next click would then not land in the
    // middle of one.
    ASSERT_TRUE(TransitionRunning.load());

    selected = 0;
    preview.lbEffectsClick();
    // The running preview is not replaced under the worker: the tick waits for its end.
    preview.tmrPreviewTransTimer();
    // Still 2, the value set when the first preview started. Had this tick started the second one,
    // it would be 1 already.
    EXPECT_EQ(preview.NextNewSample(), 2);
    WaitForTheEnd();
    // The interrupted preview ends on its complete target picture, not on a half-finished mix,
    // which gives the next one a proper start.
    EXPECT_EQ(preview.ShownPicture(), sample1);

    // The click was kept: the first tick after the end plays it, from the picture shown.
    preview.tmrPreviewTransTimer();
    EXPECT_TRUE(TransitionRunning.load());
    WaitForTheEnd();
    EXPECT_EQ(preview.ShownPicture(), sample2);
    EXPECT_EQ(preview.NextNewSample(), 1);
    preview.Stop();
}

}  // namespace
}  // namespace lumivane
