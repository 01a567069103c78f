/*
 * Builds the settings panel from Qt widgets and carries values between them and a TSaverSettings
 * record. The constructor makes the banner, the tab pages and the side buttons, then
 * RenameFormControls gives them translated captions. SetControls loads the settings, the package
 * texts and the trailer's flags and decides which pages show; TakeSettings reads the widgets back.
 * SetControls has to run before ShowBanner, which uses the banner address it keeps, and before
 * PreparePlaylistGroup, which may override its playlist choice. The About and playlist buttons do
 * nothing until SetDialogWindows has supplied their windows.
 */
#include "config/ConfigPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "config/AboutWindow.h"
#include "config/EffectPreview.h"
#include "config/PlaylistWindow.h"
#include "config/WebAddress.h"
#include "package/StretchCoding.h"
#include "package/Translation.h"
#include "platform/PackageText.h"
#include "trans/EffectCatalogue.h"
#include "trans/EffectSpeed.h"

namespace lumivane {

namespace {

// Design sizes: the panel is never smaller than these, and grows where a caption needs it.
constexpr int kPageControlWidth = 447;
constexpr int kPageControlHeight = 302;
constexpr int kButtonWidth = 95;
constexpr int kBannerWidth = 552;
// The banner frame's height is fixed at this value, while kBannerWidth is only a minimum, so a
// wider panel stretches the frame sideways only.
constexpr int kBannerHeight = 62;
constexpr int kEffectListWidth = 249;
constexpr int kEffectListHeight = 113;
constexpr int kMinSeconds = 1;
constexpr int kMaxSeconds = 1000;
// Shown only until SetControls puts the stored duration in.
constexpr int kDesignSeconds = 5;

// Constructing the layout on the page installs it there and gives the page ownership, so callers
// add to it but never delete it.
QVBoxLayout* PageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(9);
    return layout;
}

QVBoxLayout* GroupLayout(QGroupBox* group)
{
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(4);
    return layout;
}

// The suffix is joined after the lookup, so the key stays the bare text and marks such as "..." or
// " *" need no place in the translations.
void SetCaption(QAbstractButton* control, std::string_view key, std::string_view suffix = {})
{
    control->setText(TranslatedCaption(key, suffix));
}

// Push buttons have a tight width, so this variant passes kLongestButtonCaption to have a long
// translation cut. A button captioned through SetCaption gets the default limit instead.
void SetButtonCaption(QPushButton* control, std::string_view key, std::string_view suffix = {})
{
    control->setText(TranslatedCaption(key, suffix, kLongestButtonCaption));
}

void SetCaption(QLabel* control, std::string_view key) { control->setText(TranslatedCaption(key)); }
void SetCaption(QGroupBox* control, std::string_view key) { control->setTitle(TranslatedCaption(key)); }

}  // namespace

// Joins the translation and the suffix as bytes and decodes them together from Windows-1252. The
// limit covers the suffix too and leaves out the ellipsis: with longest at 5, "Website..." has ten
// characters, is cut to "Websi" and ends up six long with the ellipsis.
QString TranslatedCaption(std::string_view key, std::string_view suffix, int longest)
{
    QString text = FromWindows1252(Translate(key) + std::string(suffix));
    // Done before the length is measured, so a line break counts as one character and a cut cannot
    // fall between its two halves.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.size() > longest)
        text = text.left(longest) + QChar(0x2026);
    return text;
}

// ---- Banner -----------------------------------------------------------------------------

BannerImage::BannerImage(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("imgBanner"));
    setAlignment(Qt::AlignCenter);
}

// One flag drives the cursor, the focus policy and both event handlers, so a banner without a link
// neither looks clickable nor takes a stop in the tab order.
void BannerImage::SetClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Key events go to the focused widget, so without a focus policy that accepts Tab the space
    // bar would never reach keyPressEvent.
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
}

// Acts on the release and only while the pointer is still inside the banner, so pressing and then
// dragging off cancels the click, as it does on a push button.
void BannerImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_clickable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
    QLabel::mouseReleaseEvent(event);
}

// Space is used up here and not passed on. Other keys go to QLabel, which lets those it does not
// use travel on to the parent, so Enter and Esc still work while the banner has the focus.
void BannerImage::keyPressEvent(QKeyEvent* event)
{
    if (m_clickable && event->key() == Qt::Key_Space) {
        emit Clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

// ---- Building -----------------------------------------------------------------------------

CfgBox::CfgBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CfgBox"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    BuildBanner();
    root->addWidget(BannerPlaceHolderPanel);

    ConfigControlsPanel = new QWidget(this);
    auto* controls = new QHBoxLayout(ConfigControlsPanel);
    controls->setContentsMargins(10, 7, 14, 12);
    controls->setSpacing(11);
    PageControl = new QTabWidget(ConfigControlsPanel);
    PageControl->setMinimumSize(kPageControlWidth, kPageControlHeight);
    // Translated tab texts can be wider than the row: they are shortened with an ellipsis, and the
    // scroll buttons reach tabs that still do not fit.
    PageControl->tabBar()->setElideMode(Qt::ElideRight);
    PageControl->setUsesScrollButtons(true);
    controls->addWidget(PageControl, 1);
    // The pages before the buttons: the focus moves from the tabs through the page shown to
    // the buttons, in the order the controls were made.
    BuildGeneralPage();
    BuildPositionPage();
    BuildEffectsPage();
    BuildSoundPage();
    BuildBehaviorPage();
    BuildFeaturesPage();
    PageControl->setCurrentIndex(0);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 21, 0, 0);
    buttons->setSpacing(7);
    btnAbout = new QPushButton(QStringLiteral("About..."), ConfigControlsPanel);
    btnWebsite = new QPushButton(QStringLiteral("Website..."), ConfigControlsPanel);
    btnClose = new QPushButton(QStringLiteral("Close"), ConfigControlsPanel);
    for (QPushButton* button : {btnAbout, btnWebsite, btnClose}) {
        button->setMinimumWidth(kButtonWidth);
        // In a dialog, an auto-default button becomes the default one while it has the focus and
        // would take Enter away from Close.
        button->setAutoDefault(false);
    }
    // Enter and Esc both press Close (the window passes them on).
    btnClose->setDefault(true);
    buttons->addWidget(btnAbout);
    buttons->addWidget(btnWebsite);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    controls->addLayout(buttons);
    root->addWidget(ConfigControlsPanel, 1);

    connect(btnAbout, &QPushButton::clicked, this, &CfgBox::btnAboutClick);
    connect(btnWebsite, &QPushButton::clicked, this, &CfgBox::btnWebsiteClick);
    // The panel closes nothing itself; it passes the click on as its own signal for the owner to
    // act on.
    connect(btnClose, &QPushButton::clicked, this, &CfgBox::CloseRequested);
    connect(imgBanner, &BannerImage::Clicked, this, &CfgBox::imgBannerClick);
    // The dialog opens with the focus on the pages; the banner's link comes last.
    setTabOrder(btnClose, imgBanner);
    PageControl->tabBar()->setFocus();

    // Comes last because it writes to controls on every page and looks tabs up by their page, so
    // all of them have to exist and be added by now.
    RenameFormControls();
}

CfgBox::~CfgBox() = default;

void CfgBox::BuildBanner()
{
    BannerPlaceHolderPanel = new QWidget(this);
    auto* layout = new QHBoxLayout(BannerPlaceHolderPanel);
    layout->setContentsMargins(12, 9, 13, 2);
    PanelWebBanner = new QFrame(BannerPlaceHolderPanel);
    PanelWebBanner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelWebBanner->setLineWidth(1);
    PanelWebBanner->setFixedHeight(kBannerHeight);
    PanelWebBanner->setMinimumWidth(kBannerWidth);
    auto* inside = new QHBoxLayout(PanelWebBanner);
    inside->setContentsMargins(1, 1, 1, 1);
    imgBanner = new BannerImage(PanelWebBanner);
    inside->addWidget(imgBanner);
    layout->addWidget(PanelWebBanner);
    // Stays hidden until ShowBanner is told that the package has a banner, so a package without
    // one leaves no empty strip above the pages.
    BannerPlaceHolderPanel->hide();
}

void CfgBox::BuildGeneralPage()
{
    // Made without a parent: addTab at the end hands the page to PageControl, which owns it from
    // then on. The tab text is empty until RenameFormControls sets it. The other pages are made
    // the same way.
    tsGeneral = new QWidget;
    auto* page = PageLayout(tsGeneral);

    GroupBox3 = new QGroupBox(tsGeneral);
    auto* duration = new QHBoxLayout(GroupBox3);
    Label12 = new QLabel(GroupBox3);
    edSeconds = new QSpinBox(GroupBox3);
    edSeconds->setRange(kMinSeconds, kMaxSeconds);
    edSeconds->setValue(kDesignSeconds);
    // With a buddy, the shortcut letter marked by & in the label's caption moves the focus to the
    // spin box, as a label cannot take it itself.
    Label12->setBuddy(edSeconds);
    Label13 = new QLabel(GroupBox3);
    duration->addWidget(Label12);
    duration->addWidget(edSeconds);
    duration->addWidget(Label13);
    duration->addStretch(1);
    page->addWidget(GroupBox3);

    gbOrder = new QGroupBox(tsGeneral);
    auto* order = GroupLayout(gbOrder);
    rbSequential = new QRadioButton(gbOrder);
    rbRandom = new QRadioButton(gbOrder);
    rbMixed = new QRadioButton(gbOrder);
    m_orderGroup = new QButtonGroup(this);
    // The ids are the stored DisplayOrder values: TakeSettings writes the checked id straight into
    // the settings, and the switch in SetControls maps 1 to rbRandom and 2 to rbMixed. Change the
    // ids and that switch together.
    m_orderGroup->addButton(rbSequential, 0);
    m_orderGroup->addButton(rbRandom, 1);
    m_orderGroup->addButton(rbMixed, 2);
    for (QRadioButton* button : {rbSequential, rbRandom, rbMixed}) {
        order->addWidget(button);
        // clicked comes from the user and is not emitted by setChecked, so code that checks a
        // button itself has to call the handler, as SetControls does.
        connect(button, &QRadioButton::clicked, this, &CfgBox::rbSequentialClick);
    }
    rbSequential->setChecked(true);
    page->addWidget(gbOrder);

    GroupBox2 = new QGroupBox(tsGeneral);
    cbDesktop = new QCheckBox(GroupBox2);
    GroupLayout(GroupBox2)->addWidget(cbDesktop);
    page->addWidget(GroupBox2);
    page->addStretch(1);
    PageControl->addTab(tsGeneral, QString());
}

void CfgBox::BuildPositionPage()
{
    tsPosition = new QWidget;
    auto* page = PageLayout(tsPosition);

    gbSize = new QGroupBox(tsPosition);
    auto* size = GroupLayout(gbSize);
    rbSizeResize = new QRadioButton(gbSize);
    rbSizeResizeBig = new QRadioButton(gbSize);
    rbSizeFill = new QRadioButton(gbSize);
    rbSizeStretch = new QRadioButton(gbSize);
    rbSizeNone = new QRadioButton(gbSize);
    m_sizeGroup = new QButtonGroup(this);
    // Each id is the button's SizeChoice value. SetControls finds the button for a decoded choice
    // by it, and TakeSettings casts the checked id back, so neither depends on the order in which
    // the buttons are shown.
    m_sizeGroup->addButton(rbSizeResize, static_cast<int>(SizeChoice::Fit));
    m_sizeGroup->addButton(rbSizeResizeBig, static_cast<int>(SizeChoice::ShrinkOnly));
    m_sizeGroup->addButton(rbSizeFill, static_cast<int>(SizeChoice::Fill));
    m_sizeGroup->addButton(rbSizeStretch, static_cast<int>(SizeChoice::Stretch));
    m_sizeGroup->addButton(rbSizeNone, static_cast<int>(SizeChoice::None));
    for (QRadioButton* button : {rbSizeResize, rbSizeResizeBig, rbSizeFill, rbSizeStretch, rbSizeNone}) {
        size->addWidget(button);
        connect(button, &QRadioButton::clicked, this, &CfgBox::rbSizeResizeClick);
    }
    rbSizeResize->setChecked(true);
    Label37 = new QLabel(gbSize);
    size->addWidget(Label37);
    page->addWidget(gbSize);

    gbPosition = new QGroupBox(tsPosition);
    auto* position = GroupLayout(gbPosition);
    rbPosCenter = new QRadioButton(gbPosition);
    rbPosRandom = new QRadioButton(gbPosition);
    m_positionGroup = new QButtonGroup(this);
    m_positionGroup->addButton(rbPosCenter, static_cast<int>(PositionChoice::Centre));
    m_positionGroup->addButton(rbPosRandom, static_cast<int>(PositionChoice::Random));
    for (QRadioButton* button : {rbPosCenter, rbPosRandom}) {
        position->addWidget(button);
        connect(button, &QRadioButton::clicked, this, &CfgBox::rbPosCenterClick);
    }
    rbPosCenter->setChecked(true);
    // Agrees with rbSizeResize being checked above; rbSizeResizeClick would give the same state
    // for that choice.
    gbPosition->setEnabled(false);
    page->addWidget(gbPosition);
    page->addStretch(1);
    PageControl->addTab(tsPosition, QString());
}

void CfgBox::BuildEffectsPage()
{
    tsEffects = new QWidget;
    auto* page = PageLayout(tsEffects);

    GroupBox9 = new QGroupBox(tsEffects);
    auto* selection = new QGridLayout(GroupBox9);
    lbEffects = new QListWidget(GroupBox9);
    lbEffects->setMinimumSize(kEffectListWidth, kEffectListHeight);
    // Rows are added in catalogue order, and the stored effect number is the row plus one: row 0
    // is effect 1. SetControls and EffectListFromControls both count on this, so sorting or
    // filtering the list would change what the stored numbers mean.
    for (const EffectInfo& effect : EffectCatalogue()) {
        auto* item = new QListWidgetItem(QString::fromLatin1(effect.Name), lbEffects);
        // The selection and the tick are separate: the selected row feeds the preview, while the
        // ticks make up the Effect setting.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    selection->addWidget(lbEffects, 0, 0);
    // The preview learns the selected row by calling back into the panel, where -1 stands for no
    // selection.
    ImgPreviewTrans = new EffectPreview([this] { return SelectedEffectEntry(); }, GroupBox9);
    selection->addWidget(ImgPreviewTrans, 0, 1, Qt::AlignTop | Qt::AlignLeft);
    auto* choose = new QHBoxLayout;
    btnSelectAll = new QPushButton(GroupBox9);
    btnSelectNone = new QPushButton(GroupBox9);
    for (QPushButton* button : {btnSelectAll, btnSelectNone}) {
        button->setMinimumWidth(89);
        button->setAutoDefault(false);
    }
    choose->addStretch(1);
    choose->addWidget(btnSelectAll);
    choose->addWidget(btnSelectNone);
    choose->addStretch(1);
    selection->addLayout(choose, 1, 0);
    selection->setColumnStretch(0, 1);
    page->addWidget(GroupBox9, 1);

    GroupBox6 = new QGroupBox(tsEffects);
    auto* speed = new QHBoxLayout(GroupBox6);
    Label16 = new QLabel(GroupBox6);
    Label26 = new QLabel(GroupBox6);
    tbEffectSpeed = new QSlider(Qt::Horizontal, GroupBox6);
    // The range goes in before the value, because a slider bounds a new value by the range it has
    // at that moment.
    tbEffectSpeed->setRange(kMinEffectSpeed, kMaxEffectSpeed);
    tbEffectSpeed->setPageStep(1);
    tbEffectSpeed->setSingleStep(1);
    tbEffectSpeed->setTickPosition(QSlider::TicksBelow);
    tbEffectSpeed->setTickInterval(1);
    tbEffectSpeed->setValue(kDefaultEffectSpeed);
    Label16->setBuddy(tbEffectSpeed);
    speed->addWidget(Label16);
    speed->addWidget(tbEffectSpeed, 1);
    speed->addWidget(Label26);
    page->addWidget(GroupBox6);
    PageControl->addTab(tsEffects, QString());

    // A click on an entry, its tick box, or the selection moved by the keyboard.
    connect(lbEffects, &QListWidget::currentRowChanged, ImgPreviewTrans, [this] { ImgPreviewTrans->lbEffectsClick(); });
    // currentRowChanged stays silent when the row that is already current is clicked, so this
    // covers a click on that row or its tick box. A click on another row reaches the preview
    // through both connections.
    connect(lbEffects, &QListWidget::itemClicked, ImgPreviewTrans, [this] { ImgPreviewTrans->lbEffectsClick(); });
    connect(btnSelectAll, &QPushButton::clicked, this, &CfgBox::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &CfgBox::btnSelectNoneClick);
}

void CfgBox::BuildSoundPage()
{
    tsSound = new QWidget;
    auto* page = PageLayout(tsSound);

    GroupBox10 = new QGroupBox(tsSound);
    cbMute = new QCheckBox(GroupBox10);
    GroupLayout(GroupBox10)->addWidget(cbMute);
    page->addWidget(GroupBox10);

    gbPlaylist = new QGroupBox(tsSound);
    auto* playlist = new QGridLayout(gbPlaylist);
    playlist->setVerticalSpacing(4);
    // Radio buttons with the same parent exclude each other by themselves. No QButtonGroup is
    // needed here, since the choice is read as a yes or no and not as an id.
    rbPlayBuiltIn = new QRadioButton(gbPlaylist);
    rbPlayMyOwn = new QRadioButton(gbPlaylist);
    rbPlayBuiltIn->setChecked(true);
    btnPlaylistEditor = new QPushButton(gbPlaylist);
    btnPlaylistEditor->setAutoDefault(false);
    btnPlaylistEditor->setMinimumWidth(153);
    playlist->addWidget(rbPlayBuiltIn, 0, 0);
    playlist->addWidget(rbPlayMyOwn, 1, 0);
    // Starts in row 0 and spans two rows, which centres the button beside the pair of radio
    // buttons.
    playlist->addWidget(btnPlaylistEditor, 0, 1, 2, 1, Qt::AlignVCenter);
    // Row 2 holds no widget; its minimum height is the gap between the playlist choice and the
    // boxes below. PreparePlaylistGroup sets it to 0 when the choice is hidden.
    playlist->setRowMinimumHeight(2, 10);
    cbLoop = new QCheckBox(gbPlaylist);
    cbLoop->setChecked(true);
    cbShuffle = new QCheckBox(gbPlaylist);
    cbPlayOneRandom = new QCheckBox(gbPlaylist);
    playlist->addWidget(cbLoop, 3, 0, 1, 2);
    playlist->addWidget(cbShuffle, 4, 0, 1, 2);
    playlist->addWidget(cbPlayOneRandom, 5, 0, 1, 2);
    playlist->setColumnStretch(0, 1);
    page->addWidget(gbPlaylist);
    page->addStretch(1);
    PageControl->addTab(tsSound, QString());
    connect(btnPlaylistEditor, &QPushButton::clicked, this, &CfgBox::btnPlaylistEditorClick);
}

void CfgBox::BuildBehaviorPage()
{
    tsBehavior = new QWidget;
    auto* page = PageLayout(tsBehavior);

    GroupBox12 = new QGroupBox(tsBehavior);
    auto* exits = GroupLayout(GroupBox12);
    cbExitMouseMove = new QCheckBox(GroupBox12);
    cbExitMouseButton = new QCheckBox(GroupBox12);
    cbExitKeyboard = new QCheckBox(GroupBox12);
    cbExitEscape = new QCheckBox(GroupBox12);
    for (QCheckBox* box : {cbExitMouseMove, cbExitMouseButton, cbExitKeyboard, cbExitEscape}) {
        box->setChecked(true);
        exits->addWidget(box);
        // The handler gets the box itself so that it knows which one to tick again. Its own
        // setChecked does not emit clicked, so that does not call it a second time.
        connect(box, &QCheckBox::clicked, this, [this, box] { cbExitKeyboardClick(box); });
    }
    page->addWidget(GroupBox12);

    gbDualMonitor = new QGroupBox(QStringLiteral("Dual Monitor Support"), tsBehavior);
    cbDisableDualMonitor = new QCheckBox(gbDualMonitor);
    GroupLayout(gbDualMonitor)->addWidget(cbDisableDualMonitor);
    // SetControls shows the group when there is more than one monitor.
    gbDualMonitor->hide();
    page->addWidget(gbDualMonitor);
    page->addStretch(1);
    PageControl->addTab(tsBehavior, QString());
}

void CfgBox::BuildFeaturesPage()
{
    tsFeatures = new QWidget;
    auto* page = PageLayout(tsFeatures);
    gbFeatures = new QGroupBox(tsFeatures);
    auto* features = GroupLayout(gbFeatures);
    cbFeatHideClock = new QCheckBox(gbFeatures);
    cbFeatHideCalendar = new QCheckBox(gbFeatures);
    cbFeatHideRss = new QCheckBox(gbFeatures);
    cbFeatNoAutoUpdates = new QCheckBox(gbFeatures);
    for (QCheckBox* box : {cbFeatHideClock, cbFeatHideCalendar, cbFeatHideRss, cbFeatNoAutoUpdates})
        features->addWidget(box);
    features->addStretch(1);
    page->addWidget(gbFeatures);
    page->addStretch(1);
    PageControl->addTab(tsFeatures, QString());
}

// ---- Captions -----------------------------------------------------------------------------

void CfgBox::RenameFormControls()
{
    // The English caption, with its & mark, is the lookup key for the translation, so rewording a
    // key here also changes which entry is looked for.
    SetButtonCaption(btnAbout, "About", "...");
    SetButtonCaption(btnClose, "Close");
    SetButtonCaption(btnWebsite, "Website", "...");
    SetCaption(Label12, "&Display each image for");
    SetCaption(Label13, "seconds");
    SetCaption(rbMixed, "&Shuffle");
    SetCaption(rbRandom, "&Random");
    SetCaption(rbSequential, "&Sequential");
    SetCaption(cbDesktop, "S&tart image painting on Desktop");
    SetCaption(GroupBox3, "Image Duration");
    SetCaption(gbOrder, "Item Order");
    SetCaption(GroupBox2, "Startup");
    // Tabs are found through their page and not by a fixed number, so reordering the pages in the
    // constructor needs no change here.
    PageControl->setTabText(PageControl->indexOf(tsGeneral), TranslatedCaption("General"));
    PageControl->setTabText(PageControl->indexOf(tsPosition), TranslatedCaption("Position"));
    SetCaption(gbPosition, "Item Position");
    SetCaption(rbPosCenter, "&Center");
    SetCaption(rbPosRandom, "R&andom position");
    SetCaption(gbSize, "Item Size");
    // The footnote for the size captions that end in an asterisk.
    SetCaption(Label37, "* Maintains aspect ratio");
    SetCaption(rbSizeNone, "&Do not change size");
    SetCaption(rbSizeResize, "&Resize to fit screen", " *");
    SetCaption(rbSizeResizeBig, "Resize &only if too big to fit screen", " *");
    SetCaption(rbSizeStretch, "&Stretch to fit screen");
    // Here the asterisk is part of the lookup key, whereas the two resize captions above append it
    // after translation.
    SetCaption(rbSizeFill, "R&esize to fill screen *");
    PageControl->setTabText(PageControl->indexOf(tsEffects), TranslatedCaption("Effects"));
    SetCaption(GroupBox9, "Selection");
    SetButtonCaption(btnSelectAll, "Select All");
    SetButtonCaption(btnSelectNone, "Select None");
    SetCaption(GroupBox6, "Speed");
    SetCaption(Label16, "Smooth");
    SetCaption(Label26, "Fast");
    PageControl->setTabText(PageControl->indexOf(tsSound), TranslatedCaption("Sound"));
    SetCaption(GroupBox10, "General");
    SetCaption(cbMute, "&Mute sounds");
    SetCaption(gbPlaylist, "Music Playlist");
    SetCaption(btnPlaylistEditor, "Edit My Playlist...");
    SetCaption(cbLoop, "&Repeat playlist");
    SetCaption(cbPlayOneRandom, "S&elect and play just one random playlist item");
    SetCaption(cbShuffle, "&Shuffle playlist item order");
    SetCaption(rbPlayBuiltIn, "&Use built-in playlist");
    SetCaption(rbPlayMyOwn, "Us&e my own playlist");
    PageControl->setTabText(PageControl->indexOf(tsBehavior), TranslatedCaption("Behavior"));
    SetCaption(GroupBox12, "Exit Conditions");
    SetCaption(cbExitEscape, "&ESC Button");
    SetCaption(cbExitKeyboard, "&Keyboard Button");
    SetCaption(cbExitMouseButton, "Mouse &Button Click");
    SetCaption(cbExitMouseMove, "&Mouse Move");
    SetCaption(cbDisableDualMonitor, "&Disable Multi Monitor Support");
    SetCaption(cbFeatHideClock, "Hide &Clock");
    SetCaption(cbFeatHideCalendar, "Hide C&alendar");
    SetCaption(cbFeatHideRss, "Turn Off &RSS");
    SetCaption(cbFeatNoAutoUpdates, "&Turn Off Auto Updates");
    PageControl->setTabText(PageControl->indexOf(tsFeatures), TranslatedCaption("Features"));
    SetCaption(gbFeatures, "Customize Screensaver Features");
}

// ---- From the settings and the package --------------------------------------------------------

void CfgBox::SetControls(const TSaverSettings& settings, const TPackageTrailer& trailer, const TSCVarSizeInfo& texts,
                         const ConfigPackageFacts& facts)
{
    m_saverName = texts.SaverName;
    m_websiteUrl = texts.WebsiteUrl;
    // The address is kept twice because btnWebsiteClick rewrites m_websiteUrl with a prefix, while
    // the About window is still given the text as the package has it.
    m_packageWebsiteUrl = texts.WebsiteUrl;
    m_configBannerUrl = texts.ConfigBannerUrl;
    m_aboutText = texts.AboutText;

    // Out-of-range durations move to the nearest limit: 0 shows as 1 and 5000 as 1000.
    // TakeSettings later returns the value shown, not the one that was stored.
    edSeconds->setValue(std::clamp(settings.Seconds, kMinSeconds, kMaxSeconds));
    // An order other than 1 or 2 counts as sequential, so a stored 7 checks rbSequential and
    // TakeSettings writes it back as 0.
    switch (settings.DisplayOrder) {
    case 1: rbRandom->setChecked(true); break;
    case 2: rbMixed->setChecked(true); break;
    default: rbSequential->setChecked(true); break;
    }
    // Checking a button from code does not emit clicked, so the handler is called by hand to bring
    // m_orderCode into line. The size and position handlers below are called for the same reason.
    rbSequentialClick();
    cbDesktop->setChecked(settings.DesktopStart);

    const StretchChoices stretch = DecodeStretch(settings.Stretch);
    // Size and position are decoded separately and either can be absent. The buttons of an absent
    // part stay as they were, which on a first call means the choice made while building the page.
    if (stretch.Size)
        m_sizeGroup->button(static_cast<int>(*stretch.Size))->setChecked(true);
    if (stretch.Position)
        m_positionGroup->button(static_cast<int>(*stretch.Position))->setChecked(true);
    // Has to follow the size choice above, since it enables or disables the position group
    // according to the checked button.
    rbSizeResizeClick();
    rbPosCenterClick();

    tbEffectSpeed->setValue(std::clamp(settings.EffectSpeed, kMinEffectSpeed, kMaxEffectSpeed));
    // Clears every tick first, so that a second call does not keep effects from the settings
    // loaded before.
    btnSelectNoneClick();
    // Effect is a list of numbers held in characters, not text: the bytes 1 and 3 tick rows 0 and
    // 2. The cast to unsigned char keeps bytes from 128 up from turning negative where char is
    // signed. Zero and numbers above kEffectCount are skipped, because the list returns a null
    // item for a row it does not have; kEffectCount must therefore not exceed the number of rows.
    for (const char code : settings.Effect) {
        const int number = static_cast<unsigned char>(code);
        if (number >= 1 && number <= kEffectCount)
            lbEffects->item(number - 1)->setCheckState(Qt::Checked);
    }
    cbLoop->setChecked(settings.Loop);
    cbShuffle->setChecked(settings.ShuffleMelody);
    cbMute->setChecked(settings.Mute);
    cbPlayOneRandom->setChecked(settings.PlayOneRandom);
    cbExitMouseMove->setChecked(settings.ExitMouseMove);
    cbExitMouseButton->setChecked(settings.ExitMouseButton);
    cbExitKeyboard->setChecked(settings.ExitKeyboard);
    cbExitEscape->setChecked(settings.ExitESC);
    cbDisableDualMonitor->setChecked(settings.DisableTwoMonitors);
    (settings.UseCustomPlaylist ? rbPlayMyOwn : rbPlayBuiltIn)->setChecked(true);

    gbDualMonitor->setVisible(facts.MonitorCount > 1);
    // Without an address the button is hidden, so there is nothing to click that would lead
    // nowhere.
    btnWebsite->setVisible(!texts.WebsiteUrl.empty());

    // The trailer's flags say hide, so 0 means the page is shown. Hiding takes away only the tab:
    // the widgets keep the values loaded above, and TakeSettings still reads them.
    SetPageVisible(tsGeneral, trailer.HideGeneralTab == 0);
    SetPageVisible(tsPosition, trailer.HidePositionTab == 0);
    SetPageVisible(tsEffects, trailer.HideEffectsTab == 0);
    SetPageVisible(tsSound, trailer.HideSoundTab == 0);
    SetPageVisible(tsBehavior, trailer.HideBehaviorTab == 0);
    SetPageVisible(tsFeatures, trailer.HideFeaturesTab == 0);

    // Set even for boxes that stay hidden, so TakeSettings returns these flags as they were loaded
    // instead of clearing them.
    cbFeatHideClock->setChecked(settings.HideClock);
    cbFeatHideCalendar->setChecked(settings.HideCalendar);
    cbFeatHideRss->setChecked(settings.DisableRSS);
    cbFeatNoAutoUpdates->setChecked(settings.DisableAutoupdate);
    if (trailer.HideFeaturesTab == 0) {
        // The layout stacks the visible boxes in their order from the top of the group.
        cbFeatHideClock->setVisible(facts.HasClock);
        cbFeatHideCalendar->setVisible(facts.HasCalendar);
        cbFeatHideRss->setVisible(!texts.RssUrls.empty());
        cbFeatNoAutoUpdates->setVisible(trailer.AutoUpdates != 0);
        // Worked out from the same conditions and not by asking the boxes, since isVisible is
        // false for a widget whose page or window is not on screen yet. With no box to show, the
        // whole page goes.
        const bool any = facts.HasClock || facts.HasCalendar || !texts.RssUrls.empty() || trailer.AutoUpdates != 0;
        if (!any)
            SetPageVisible(tsFeatures, false);
    }
    // The first page that is shown is the one the dialog opens on.
    for (int i = 0; i < PageControl->count(); ++i) {
        // If every page is hidden, no tab passes this test and the current index is left alone.
        if (PageControl->isTabVisible(i)) {
            PageControl->setCurrentIndex(i);
            break;
        }
    }
}

// A hidden tab stays in PageControl, so the indexes of the other pages do not shift and the page
// can be shown again later.
void CfgBox::SetPageVisible(QWidget* page, bool visible)
{
    PageControl->setTabVisible(PageControl->indexOf(page), visible);
}

// Whether the package has a banner and whether its picture could be read are separate matters.
// With a banner but a null picture the frame still appears, without a new image, and its link and
// tooltip work as usual.
void CfgBox::ShowBanner(bool packageHasBanner, const QImage& picture)
{
    BannerPlaceHolderPanel->setVisible(packageHasBanner);
    if (!packageHasBanner)
        return;
    if (!picture.isNull())
        imgBanner->setPixmap(QPixmap::fromImage(picture));
    imgBanner->SetClickable(!m_configBannerUrl.empty());
    if (!m_configBannerUrl.empty())
        imgBanner->setToolTip(FromWindows1252(m_configBannerUrl));
}

// Works in one direction only: it hides, disables and preselects controls but never restores them,
// so a panel prepared for one package keeps that state.
void CfgBox::PreparePlaylistGroup(const TPackageTrailer& trailer)
{
    const bool allowCustom = trailer.AllowCustomPlaylist != 0;
    if (!allowCustom) {
        rbPlayMyOwn->hide();
        rbPlayBuiltIn->hide();
        btnPlaylistEditor->hide();
        // No gap above the boxes once the choice above them is gone.
        if (auto* grid = qobject_cast<QGridLayout*>(gbPlaylist->layout()))
            grid->setRowMinimumHeight(2, 0);
    }
    // Without built-in melodies the user's own playlist is the only source left. The choice is
    // switched even when the buttons are hidden, so TakeSettings then gives UseCustomPlaylist as
    // true.
    if (trailer.MelodyCount == 0) {
        rbPlayMyOwn->setChecked(true);
        rbPlayBuiltIn->setEnabled(false);
    }
    // A single fixed melody has no order to shuffle and nothing to pick from. When a custom
    // playlist is allowed the boxes stay, since that list may hold more items.
    if (trailer.MelodyCount == 1 && !allowCustom) {
        cbShuffle->hide();
        cbPlayOneRandom->hide();
    }
}

void CfgBox::StartPreview() { ImgPreviewTrans->Start(); }
void CfgBox::StopPreview() { ImgPreviewTrans->Stop(); }

// Only keeps the pointers and takes no ownership, so both windows have to exist for as long as the
// buttons can be clicked. A null pointer leaves its button without effect.
void CfgBox::SetDialogWindows(TAboutWindow* about, TPlaylistWindow* playlist)
{
    m_about = about;
    m_playlist = playlist;
}

// ---- Back into the settings -------------------------------------------------------------------

std::string CfgBox::EffectListFromControls() const
{
    // The reverse of the tick loop in SetControls: rows 0 and 2 ticked give the bytes 1 and 3. The
    // result is always in ascending order without duplicates, whatever order was loaded, and is
    // empty when nothing is ticked.
    std::string list;
    for (int row = 0; row < lbEffects->count(); ++row)
        if (lbEffects->item(row)->checkState() == Qt::Checked)
            list.push_back(static_cast<char>(row + 1));
    return list;
}

// Overwrites just the fields that have a control on the panel; other fields keep what the caller
// passed in. It can therefore be given the loaded record to update.
void CfgBox::TakeSettings(TSaverSettings& settings) const
{
    settings.Seconds = edSeconds->value();
    // checkedId gives -1 when no button of the group is checked. That becomes 0 below before the
    // cast to the enum, and DisplayOrder gets the same treatment through std::max.
    const int size = m_sizeGroup->checkedId();
    const int position = m_positionGroup->checkedId();
    settings.Stretch = EncodeStretch(static_cast<SizeChoice>(size < 0 ? 0 : size),
                                     static_cast<PositionChoice>(position < 0 ? 0 : position));
    settings.DisplayOrder = std::max(0, m_orderGroup->checkedId());
    settings.DesktopStart = cbDesktop->isChecked();
    settings.Loop = cbLoop->isChecked();
    settings.Mute = cbMute->isChecked();
    settings.ShuffleMelody = cbShuffle->isChecked();
    settings.Effect = EffectListFromControls();
    settings.EffectSpeed = tbEffectSpeed->value();
    settings.PlayOneRandom = cbPlayOneRandom->isChecked();
    settings.ExitMouseMove = cbExitMouseMove->isChecked();
    settings.ExitMouseButton = cbExitMouseButton->isChecked();
    settings.ExitKeyboard = cbExitKeyboard->isChecked();
    settings.ExitESC = cbExitEscape->isChecked();
    settings.UseCustomPlaylist = rbPlayMyOwn->isChecked();
    settings.DisableTwoMonitors = cbDisableDualMonitor->isChecked();
    settings.HideClock = cbFeatHideClock->isChecked();
    settings.HideCalendar = cbFeatHideCalendar->isChecked();
    settings.DisableRSS = cbFeatHideRss->isChecked();
    settings.DisableAutoupdate = cbFeatNoAutoUpdates->isChecked();
}

// ---- Handlers -------------------------------------------------------------------------------

void CfgBox::rbSizeResizeClick()
{
    // Position is offered only for the two sizes that never enlarge a picture. For the others the
    // group is greyed out, but its checked button stays, so the choice is still there on switching
    // back and TakeSettings still encodes it.
    const bool positioned = rbSizeNone->isChecked() || rbSizeResizeBig->isChecked();
    gbPosition->setEnabled(positioned);
    rbPosCenter->setEnabled(positioned);
    rbPosRandom->setEnabled(positioned);
    m_sizeCode = std::max(0, m_sizeGroup->checkedId());
}

void CfgBox::rbPosCenterClick() { m_positionCode = rbPosRandom->isChecked() ? 1 : 0; }

void CfgBox::rbSequentialClick() { m_orderCode = std::max(0, m_orderGroup->checkedId()); }

// Runs after the click has already changed the box. If only Mouse Move was on and the user unticks
// it, no box is on any more and the same box is ticked again at once; unticking one of several
// goes through.
void CfgBox::cbExitKeyboardClick(QCheckBox* clicked)
{
    // One exit condition always stays on: the saver holds the keyboard and the mouse.
    const bool anyOn = cbExitMouseMove->isChecked() || cbExitMouseButton->isChecked() || cbExitKeyboard->isChecked()
        || cbExitEscape->isChecked();
    if (!anyOn)
        clicked->setChecked(true);
}

void CfgBox::btnAboutClick()
{
    if (!m_about)
        return;
    // Set before every opening, so the window shows the texts of the latest SetControls call. The
    // exec that follows blocks until the window is closed.
    m_about->SetTexts(m_saverName, m_aboutText, m_packageWebsiteUrl);
    m_about->exec();
}

void CfgBox::btnWebsiteClick()
{
    // The prefix stays for later clicks.
    m_websiteUrl = WithWebsitePrefix(m_websiteUrl);
    OpenWebAddress(m_websiteUrl);
}

void CfgBox::imgBannerClick()
{
    if (!m_configBannerUrl.empty())
        OpenWebAddress(m_configBannerUrl);
}

void CfgBox::btnPlaylistEditorClick()
{
    if (!m_playlist)
        return;
    // The list is loaded before the window opens and saved after exec returns. The result of exec
    // is not looked at, so the save runs however the window was closed.
    m_playlist->LoadCustomPlayList();
    m_playlist->exec();
    m_playlist->SaveCustomPlayList();
}

// Changes the ticks but not the selection, so neither of the preview's connections fires and the
// preview keeps its effect.
void CfgBox::btnSelectAllClick()
{
    for (int row = 0; row < lbEffects->count(); ++row)
        lbEffects->item(row)->setCheckState(Qt::Checked);
}

// Also serves SetControls as the reset before it ticks the stored effects.
void CfgBox::btnSelectNoneClick()
{
    for (int row = 0; row < lbEffects->count(); ++row)
        lbEffects->item(row)->setCheckState(Qt::Unchecked);
}

// Returns a row counted from 0, not the stored effect number, which counts from 1. The list keeps
// Qt's default single selection, so the first selected item is the only one.
int CfgBox::SelectedEffectEntry() const
{
    const QList<QListWidgetItem*> selected = lbEffects->selectedItems();
    return selected.isEmpty() ? -1 : lbEffects->row(selected.front());
}

}  // namespace lumivane
