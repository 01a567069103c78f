#pragma once

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <string>

#include "package/PackageTexts.h"
#include "package/Settings.h"
#include "package/Trailer.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace lumivane {

class EffectPreview;
class TAboutWindow;
class TPlaylistWindow;

// What the settings panel takes from the package besides the trailer and the texts.
struct ConfigPackageFacts {
    bool HasClock = false;     // the named data entry "o:clock:face" exists
    bool HasCalendar = false;  // the named data entry "o:cld:bg" exists
    int MonitorCount = 1;
};

// The banner picture: shows its picture centred and, when it has an address, opens it on a
// click (or the space bar, since it then takes the keyboard focus).
class BannerImage final : public QLabel {
    Q_OBJECT

public:
    explicit BannerImage(QWidget* parent = nullptr);
    void SetClickable(bool clickable);

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_clickable = false;
};

// The settings panel of the settings run: the banner area, six pages of settings and the
// About, Website and Close buttons. The controls hold the user's choices from
// SetControls until the dialog closes, when TakeSettings hands them to the store.
// Layouts size every control to its caption, so no caption is cut with any font or
// translation; the panel is never smaller than its design size.
class CfgBox final : public QWidget {
    Q_OBJECT

public:
    explicit CfgBox(QWidget* parent = nullptr);
    ~CfgBox() override;

    // Sets every caption of the caption table to its translation.
    void RenameFormControls();
    // Sets the controls from the settings and shows the pages, groups and boxes that the
    // package and the system allow.
    void SetControls(const TSaverSettings& settings, const TPackageTrailer& trailer, const TSCVarSizeInfo& texts,
                     const ConfigPackageFacts& facts);
    // The banner area: hidden for a package without a banner block; otherwise it shows the
    // picture (an empty area when the block is not a picture).
    void ShowBanner(bool packageHasBanner, const QImage& picture);
    // The playlist group as the package's flags and melody count allow.
    void PreparePlaylistGroup(const TPackageTrailer& trailer);
    // Starts and stops the effect preview.
    void StartPreview();
    void StopPreview();
    // The windows behind "About..." and "Edit My Playlist..."; either may be null.
    void SetDialogWindows(TAboutWindow* about, TPlaylistWindow* playlist);

    // Writes the controls' values into the settings (all twenty are taken from the dialog).
    void TakeSettings(TSaverSettings& settings) const;

    // The effect list string of the ticked effects, in ascending order.
    std::string EffectListFromControls() const;
    const std::string& WebsiteUrl() const { return m_websiteUrl; }

    // Control handlers.
    void rbSizeResizeClick();
    void rbPosCenterClick();
    void rbSequentialClick();
    void cbExitKeyboardClick(QCheckBox* clicked);
    void btnAboutClick();
    void btnWebsiteClick();
    void imgBannerClick();
    void btnPlaylistEditorClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();

    // The controls, by the names the rest of the program and the tests know them by.
    QWidget* BannerPlaceHolderPanel = nullptr;
    QFrame* PanelWebBanner = nullptr;
    BannerImage* imgBanner = nullptr;
    QWidget* ConfigControlsPanel = nullptr;
    QTabWidget* PageControl = nullptr;
    QPushButton* btnAbout = nullptr;
    QPushButton* btnWebsite = nullptr;
    QPushButton* btnClose = nullptr;

    QWidget* tsGeneral = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label12 = nullptr;
    QSpinBox* edSeconds = nullptr;
    QLabel* Label13 = nullptr;
    QGroupBox* gbOrder = nullptr;
    QRadioButton* rbSequential = nullptr;
    QRadioButton* rbRandom = nullptr;
    QRadioButton* rbMixed = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* cbDesktop = nullptr;

    QWidget* tsPosition = nullptr;
    QGroupBox* gbSize = nullptr;
    QRadioButton* rbSizeResize = nullptr;
    QRadioButton* rbSizeResizeBig = nullptr;
    QRadioButton* rbSizeFill = nullptr;
    QRadioButton* rbSizeStretch = nullptr;
    QRadioButton* rbSizeNone = nullptr;
    QLabel* Label37 = nullptr;
    QGroupBox* gbPosition = nullptr;
    QRadioButton* rbPosCenter = nullptr;
    QRadioButton* rbPosRandom = nullptr;

    QWidget* tsEffects = nullptr;
    QGroupBox* GroupBox9 = nullptr;
    QListWidget* lbEffects = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnSelectNone = nullptr;
    EffectPreview* ImgPreviewTrans = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QLabel* Label16 = nullptr;
    QSlider* tbEffectSpeed = nullptr;
    QLabel* Label26 = nullptr;

    QWidget* tsSound = nullptr;
    QGroupBox* GroupBox10 = nullptr;
    QCheckBox* cbMute = nullptr;
    QGroupBox* gbPlaylist = nullptr;
    QRadioButton* rbPlayBuiltIn = nullptr;
    QRadioButton* rbPlayMyOwn = nullptr;
    QPushButton* btnPlaylistEditor = nullptr;
    QCheckBox* cbLoop = nullptr;
    QCheckBox* cbShuffle = nullptr;
    QCheckBox* cbPlayOneRandom = nullptr;

    QWidget* tsBehavior = nullptr;
    QGroupBox* GroupBox12 = nullptr;
    QCheckBox* cbExitMouseMove = nullptr;
    QCheckBox* cbExitMouseButton = nullptr;
    QCheckBox* cbExitKeyboard = nullptr;
    QCheckBox* cbExitEscape = nullptr;
    QGroupBox* gbDualMonitor = nullptr;
    QCheckBox* cbDisableDualMonitor = nullptr;

    QWidget* tsFeatures = nullptr;
    QGroupBox* gbFeatures = nullptr;
    QCheckBox* cbFeatHideClock = nullptr;
    QCheckBox* cbFeatHideCalendar = nullptr;
    QCheckBox* cbFeatHideRss = nullptr;
    QCheckBox* cbFeatNoAutoUpdates = nullptr;

signals:
    void CloseRequested();

private:
    void BuildBanner();
    void BuildGeneralPage();
    void BuildPositionPage();
    void BuildEffectsPage();
    void BuildSoundPage();
    void BuildBehaviorPage();
    void BuildFeaturesPage();
    void SetPageVisible(QWidget* page, bool visible);
    int SelectedEffectEntry() const;

    // The codes the radio groups carry (the "tags" of the order, size and position groups).
    QButtonGroup* m_orderGroup = nullptr;
    QButtonGroup* m_sizeGroup = nullptr;
    QButtonGroup* m_positionGroup = nullptr;
    int m_orderCode = 0;
    int m_sizeCode = 0;
    int m_positionCode = 0;

    std::string m_saverName;
    std::string m_websiteUrl;
    // The package's own text: the About window's link shows it unchanged.
    std::string m_packageWebsiteUrl;
    std::string m_aboutText;
    std::string m_configBannerUrl;
    TAboutWindow* m_about = nullptr;
    TPlaylistWindow* m_playlist = nullptr;
};

// A caption through the translation table with its suffix, as a widget shows it: line
// breaks of the table become line breaks, and a caption of absurd length is cut (with an
// ellipsis) so that it cannot push the dialog off the screen.
// The longest caption shown whole: twice the longest the dialog has and more, so no real
// translation is cut.
inline constexpr int kLongestCaption = 100;
// The same for the buttons beside and below the pages, which share their column's width.
inline constexpr int kLongestButtonCaption = 32;
QString TranslatedCaption(std::string_view key, std::string_view suffix = {}, int longest = kLongestCaption);

}  // namespace lumivane
