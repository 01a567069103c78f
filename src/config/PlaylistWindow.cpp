/*
 * Builds the playlist editor and lets its list widget hold the playlist while it is edited. A row
 * shows a readable file name and carries the path's raw bytes beside it; saving and playing read
 * those bytes, not the shown text. Loading replaces the rows from the store, the buttons change
 * them in place, and saving writes the whole list back. The window does neither by itself, so its
 * owner must load before showing it and save after it closes.
 */
#include "config/PlaylistWindow.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/Trace.h"
#include "config/AudioFileTypes.h"
#include "config/ConfigPanel.h"
#include "package/CustomPlaylist.h"
#include "package/RegistryStore.h"
#include "package/Translation.h"
#include "platform/MessageBox.h"
#include "platform/PackageText.h"

namespace lumivane {

namespace {

constexpr int kDesignWidth = 486;
constexpr int kDesignHeight = 320;
constexpr int kButtonWidth = 89;
constexpr int kPictureButtonWidth = 41;
// The item slot for the path's bytes, kept apart from the display text because decoding a file
// name can lose bytes that are not valid text.
constexpr int kPathRole = Qt::UserRole;

QPushButton* PictureButton(QWidget* parent, QStyle::StandardPixmap picture, std::string_view name)
{
    auto* button = new QPushButton(parent);
    button->setIcon(parent->style()->standardIcon(picture));
    button->setMinimumWidth(kPictureButtonWidth);
    // The button has only an icon, so the caption serves as the tool tip and as the name a screen
    // reader speaks.
    const QString caption = TranslatedCaption(name);
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    button->setAutoDefault(false);
    return button;
}

QStringList ChooseWithQtDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    // Qt's dialog, or the desktop's own where the platform theme offers one.
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

}  // namespace

// The store is kept by reference and must outlive the window.
TPlaylistWindow::TPlaylistWindow(RegistryStore& store, std::string saverName, QWidget* parent)
    : QDialog(parent), m_store(store), m_saverName(std::move(saverName)), m_chooseFiles(ChooseWithQtDialog)
{
    setObjectName(QStringLiteral("TPlaylistWindow"));
    setWindowTitle(TranslatedCaption("My Playlist"));
    setMinimumSize(kDesignWidth, kDesignHeight);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(16, 16, 13, 15);
    root->setSpacing(15);
    lbMelodies = new QListWidget(this);
    lbMelodies->setMinimumSize(353, 289);
    lbMelodies->setSelectionMode(QAbstractItemView::SingleSelection);
    root->addWidget(lbMelodies, 1);

    auto* column = new QVBoxLayout;
    column->setSpacing(7);
    btnMelodyAdd = new QPushButton(TranslatedCaption("Add", {}, kLongestButtonCaption), this);
    btnMelodyDelete = new QPushButton(TranslatedCaption("Remove", {}, kLongestButtonCaption), this);
    btnMelodyDelAll = new QPushButton(TranslatedCaption("Remove All", {}, kLongestButtonCaption), this);
    for (QPushButton* button : {btnMelodyAdd, btnMelodyDelete, btnMelodyDelAll}) {
        button->setMinimumWidth(kButtonWidth);
        // Without this, a focused button in a dialog would take the Enter key from Close, the
        // default button set below.
        button->setAutoDefault(false);
        column->addWidget(button);
    }
    auto* moves = new QHBoxLayout;
    btnMelodyUp = PictureButton(this, QStyle::SP_ArrowUp, "Up");
    btnMelodyDown = PictureButton(this, QStyle::SP_ArrowDown, "Down");
    moves->addWidget(btnMelodyUp);
    moves->addWidget(btnMelodyDown);
    column->addLayout(moves);
    column->addSpacing(30);
    lblSoundPreview = new QLabel(TranslatedCaption("Sound Preview"), this);
    lblSoundPreview->setAlignment(Qt::AlignCenter);
    column->addWidget(lblSoundPreview);
    auto* sound = new QHBoxLayout;
    btnPlay = PictureButton(this, QStyle::SP_MediaPlay, "Play");
    btnStop = PictureButton(this, QStyle::SP_MediaStop, "Stop");
    sound->addWidget(btnPlay);
    sound->addWidget(btnStop);
    column->addLayout(sound);
    column->addStretch(1);
    btnClose = new QPushButton(TranslatedCaption("Close", {}, kLongestButtonCaption), this);
    btnClose->setMinimumWidth(kButtonWidth);
    btnClose->setDefault(true);
    column->addWidget(btnClose);
    root->addLayout(column);

    // Worked out once here, so later Add clicks reuse the same list of playable types.
    m_filter = AudioFileFilter(PlayableAudioExtensions());

    connect(btnMelodyAdd, &QPushButton::clicked, this, &TPlaylistWindow::btnMelodyAddClick);
    connect(btnMelodyDelete, &QPushButton::clicked, this, &TPlaylistWindow::btnMelodyDeleteClick);
    connect(btnMelodyDelAll, &QPushButton::clicked, this, &TPlaylistWindow::btnMelodyDelAllClick);
    connect(btnMelodyUp, &QPushButton::clicked, this, &TPlaylistWindow::btnMelodyUpClick);
    connect(btnMelodyDown, &QPushButton::clicked, this, &TPlaylistWindow::btnMelodyDownClick);
    connect(btnPlay, &QPushButton::clicked, this, &TPlaylistWindow::btnPlayClick);
    connect(btnStop, &QPushButton::clicked, this, &TPlaylistWindow::btnStopClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The list is still empty, so this disables the buttons that need a row; Add and Close stay
    // usable.
    UpdatePlaylistButtons();
}

void TPlaylistWindow::AddRow(const std::string& path)
{
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    // Constructing the item with the list as its parent appends it and gives the list ownership.
    auto* row = new QListWidgetItem(QFile::decodeName(bytes), lbMelodies);
    row->setData(kPathRole, bytes);
}

std::vector<std::string> TPlaylistWindow::Rows() const
{
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(lbMelodies->count()));
    for (int i = 0; i < lbMelodies->count(); ++i) {
        // Takes the stored bytes and their explicit length, in list order, which is the order that
        // gets saved.
        const QByteArray bytes = lbMelodies->item(i)->data(kPathRole).toByteArray();
        rows.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return rows;
}

void TPlaylistWindow::LoadCustomPlayList()
{
    // Drops whatever the list held, including edits not yet saved, so loading twice does not
    // double the rows.
    lbMelodies->clear();
    // Holds back repainting while the rows are added one by one.
    lbMelodies->setUpdatesEnabled(false);
    for (const std::string& path : ReadCustomPlaylistForEditor(m_store, m_saverName))
        AddRow(path);
    lbMelodies->setUpdatesEnabled(true);
    UpdatePlaylistButtons();
}

void TPlaylistWindow::SaveCustomPlayList()
{
    // A store failure is traced and shown here instead of reaching the caller; the rows stay in
    // the list.
    try {
        WriteCustomPlaylist(m_store, m_saverName, Rows());
    } catch (const RegistryError& error) {
        Trace(std::string("Playlist not saved: ") + error.what());
        ShowErrorMessage(ToWindows1252(QGuiApplication::applicationDisplayName()),
                         "The playlist could not be saved in " + m_store.FilePath() + ":\n" + error.what());
    }
}

void TPlaylistWindow::UpdatePlaylistButtons()
{
    const bool any = lbMelodies->count() > 0;
    // Gives Remove, Up, Down and Play a row to act on after a load or a first Add; an existing
    // selection is left alone.
    if (any && lbMelodies->currentRow() < 0)
        lbMelodies->setCurrentRow(0);
    for (QPushButton* button : {btnMelodyDelete, btnMelodyDelAll, btnMelodyUp, btnMelodyDown, btnPlay, btnStop})
        button->setEnabled(any);
}

void TPlaylistWindow::btnMelodyAddClick()
{
    // The dialog title is the button's caption without its shortcut marker; text() returns a copy,
    // so the button keeps its own.
    const QStringList chosen = m_chooseFiles(this, btnMelodyAdd->text().remove(QLatin1Char('&')), m_initialFolder, m_filter);
    for (const QString& file : chosen) {
        // encodeName is the counterpart of the decodeName in AddRow, and the absolute path keeps
        // the entry independent of the working directory. Files already in the list are added
        // again.
        const QByteArray bytes = QFile::encodeName(QFileInfo(file).absoluteFilePath());
        AddRow(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    // A cancelled dialog returns no files and leaves the remembered folder as it was.
    if (!chosen.isEmpty())
        m_initialFolder = QFileInfo(chosen.back()).absolutePath();
    UpdatePlaylistButtons();
}

void TPlaylistWindow::btnMelodyDeleteClick()
{
    const int row = lbMelodies->currentRow();
    if (row >= 0) {
        // takeItem hands ownership back to the caller, so the row must be deleted here.
        delete lbMelodies->takeItem(row);
        // Selects the row that moved into the gap, or the new last one: removing row 2 of 3 leaves
        // two rows and selects min(2, 1) = 1. The count check keeps an emptied list from asking
        // for row -1.
        if (lbMelodies->count() > 0)
            lbMelodies->setCurrentRow(std::min(row, lbMelodies->count() - 1));
    }
    UpdatePlaylistButtons();
}

void TPlaylistWindow::btnMelodyDelAllClick()
{
    lbMelodies->clear();
    UpdatePlaylistButtons();
}

void TPlaylistWindow::MoveSelected(int step)
{
    const int row = lbMelodies->currentRow();
    const int target = row + step;
    // Up on the first row (target -1), Down on the last one and a list without a selection do
    // nothing, so the buttons can stay enabled at both ends.
    if (row < 0 || target < 0 || target >= lbMelodies->count())
        return;
    // The target index stays right after the removal for a step of one either way: moving A down
    // in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
    QListWidgetItem* item = lbMelodies->takeItem(row);
    lbMelodies->insertItem(target, item);
    // Taking the item out moved the selection to another row; setting it back lets repeated clicks
    // carry the same entry along.
    lbMelodies->setCurrentRow(target);
}

void TPlaylistWindow::btnMelodyUpClick() { MoveSelected(-1); }
void TPlaylistWindow::btnMelodyDownClick() { MoveSelected(+1); }

void TPlaylistWindow::btnPlayClick()
{
    const int row = lbMelodies->currentRow();
    if (row < 0)
        return;
    const QByteArray bytes = lbMelodies->item(row)->data(kPathRole).toByteArray();
    const QString path = QFile::decodeName(bytes);
    // An empty path, a folder or a vanished file leads to the error message; a file that exists
    // but cannot be opened is only traced.
    if (!bytes.isEmpty() && QFileInfo(path).isFile()) {
        if (!MPlay)
            MPlay = std::make_unique<QtMediaPlayer>();
        // The player is reused, so the previous melody is closed before the next one is opened.
        MPlay->Close();
        if (MPlay->Open(path.toStdString()))
            MPlay->Play();
        else
            Trace("No sound can be played: " + path.toStdString());
    } else {
        ShowErrorMessage(ToWindows1252(QGuiApplication::applicationDisplayName()), "Specified file does not exist.");
    }
}

void TPlaylistWindow::btnStopClick()
{
    // There is no player until the first Play of an existing file, so Stop may come before it.
    if (MPlay)
        MPlay->Close();
}

}  // namespace lumivane
