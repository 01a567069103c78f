/*
 * Drives a real playlist window without showing dialogs: the fixture replaces the file chooser
 * with a stub, calls the button handlers directly and reads back the rows, the selection and the
 * enabled buttons. Each test gets its own registry file in a temporary folder, so a saved list
 * passes from window to store and back without touching other tests. Messages to the user are
 * checked through captured stderr. The last test is separate and checks the text of the chooser's
 * file type filter.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "config/PlaylistWindow.h"
#include "config/AudioFileTypes.h"
#include "package/CustomPlaylist.h"
#include "package/RegistryStore.h"

namespace lumivane {
namespace {

class PlaylistWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The stub records what it was asked and returns m_chosen, so a test sets m_chosen before
        // each click on Add. Capturing this is sound here because SetUp runs after every member is
        // constructed, including those declared below the window.
        m_window.SetFileChooser([this](QWidget*, const QString&, const QString& folder, const QString& filter) {
            m_askedFolder = folder;
            m_askedFilter = filter;
            return m_chosen;
        });
    }

    // The order is delete, delete all, up, down, play, stop; the expected vectors of six values
    // depend on it. Add is left out because its state is not compared.
    std::vector<bool> ButtonStates() const
    {
        std::vector<bool> states;
        for (QPushButton* button : {m_window.btnMelodyDelete, m_window.btnMelodyDelAll, m_window.btnMelodyUp,
                                    m_window.btnMelodyDown, m_window.btnPlay, m_window.btnStop})
            states.push_back(button->isEnabled());
        return states;
    }

    // Members are built in this order and destroyed in reverse: the store needs the folder's path,
    // and the window needs the store.
    QTemporaryDir m_folder;
    RegistryStore m_store{m_folder.filePath(QStringLiteral("user.reg")).toStdString()};
    TPlaylistWindow m_window{m_store, "Editor Saver"};
    QStringList m_chosen;
    QString m_askedFolder;
    QString m_askedFilter;
};

TEST_F(PlaylistWindowTest, AddRemoveAndReorderKeepTheSelectionAndTheButtonStates)
{
    const std::vector<bool> allOff(6, false), allOn(6, true);
    m_window.LoadCustomPlayList();
    EXPECT_EQ(ButtonStates(), allOff);
    EXPECT_EQ(m_window.btnMelodyAdd->text(), QStringLiteral("Add"));

    // Three files in one go, then one of them again, must give four rows: duplicates are kept, and
    // the selection stays on row 0.
    m_chosen = {"/music/a.mp3", "/music/b.wav", "/other/c.ogg"};
    m_window.btnMelodyAddClick();
    m_chosen = {"/music/a.mp3"};
    m_window.btnMelodyAddClick();
    EXPECT_EQ(m_window.Rows(), (std::vector<std::string>{"/music/a.mp3", "/music/b.wav", "/other/c.ogg", "/music/a.mp3"}));
    EXPECT_EQ(m_window.lbMelodies->currentRow(), 0);
    EXPECT_EQ(ButtonStates(), allOn);
    EXPECT_EQ(m_window.InitialFolder(), QStringLiteral("/music"));
    // An empty choice stands for a cancelled dialog. It adds no row, yet the chooser was called,
    // so the folder and filter it was given can be checked.
    m_chosen.clear();
    m_window.btnMelodyAddClick();
    EXPECT_EQ(m_askedFolder, QStringLiteral("/music"));
    EXPECT_EQ(m_askedFilter, m_window.Filter());

    m_window.btnMelodyUpClick();  // the first row stays
    EXPECT_EQ(m_window.lbMelodies->currentRow(), 0);
    // The selection travels with the moved row: a, b, c, a becomes b, a, c, a and then b, c, a, a,
    // with the first a now selected at row 2.
    m_window.btnMelodyDownClick();
    m_window.btnMelodyDownClick();
    EXPECT_EQ(m_window.lbMelodies->currentRow(), 2);
    EXPECT_EQ(m_window.Rows()[2], "/music/a.mp3");
    EXPECT_EQ(m_window.Rows()[0], "/music/b.wav");
    m_window.lbMelodies->setCurrentRow(3);
    m_window.btnMelodyDownClick();  // the last row stays
    EXPECT_EQ(m_window.lbMelodies->currentRow(), 3);

    m_window.btnMelodyDeleteClick();  // the last row: the new last one is selected
    EXPECT_EQ(m_window.lbMelodies->count(), 3);
    EXPECT_EQ(m_window.lbMelodies->currentRow(), 2);
    m_window.lbMelodies->setCurrentRow(0);
    m_window.btnMelodyDeleteClick();  // the row that moves up is selected
    EXPECT_EQ(m_window.lbMelodies->currentRow(), 0);
    EXPECT_EQ(m_window.Rows(), (std::vector<std::string>{"/other/c.ogg", "/music/a.mp3"}));

    m_window.btnMelodyDelAllClick();
    EXPECT_EQ(ButtonStates(), allOff);
}

TEST_F(PlaylistWindowTest, ClosingSavesWhatTheNextOpeningShowsAndBytesThatAreNoTextSurvive)
{
    // The bytes 0xFF and 0xFE cannot occur in UTF-8, so a path passed through a text conversion
    // and back would come out changed.
    const std::string junk("/m\xff\xfe/\x01song.mp3");
    const std::string key = CustomPlaylistKey("Editor Saver");
    m_store.WriteString(key, "item0", junk);
    // An empty entry in the middle is skipped but does not end the list: item2 still loads, as the
    // second row.
    m_store.WriteString(key, "item1", "");
    m_store.WriteString(key, "item2", "/b.mp3");
    m_window.LoadCustomPlayList();
    EXPECT_EQ(m_window.Rows(), (std::vector<std::string>{junk, "/b.mp3"}));
    m_window.SaveCustomPlayList();
    EXPECT_EQ(ReadCustomPlaylist(m_store, "Editor Saver"), (std::vector<std::string>{junk, "/b.mp3"}));
    // No row is selected by hand here; the delete removes the first row, which loading left
    // selected.
    m_window.btnMelodyDeleteClick();
    // Saving a shorter list must also drop the surplus entries, or the reload would show more than
    // one row.
    m_window.SaveCustomPlayList();
    m_window.LoadCustomPlayList();
    EXPECT_EQ(m_window.Rows(), (std::vector<std::string>{"/b.mp3"}));
}

TEST_F(PlaylistWindowTest, AStoreThatCannotBeWrittenIsToldAndKeepsItsList)
{
    const std::string key = CustomPlaylistKey("Editor Saver");
    m_store.WriteString(key, "item0", "/kept.mp3");
    // The first write has created the file, so its mode can be changed. It stays readable, and
    // loading still works.
    ASSERT_EQ(::chmod(m_store.FilePath().c_str(), 0444), 0);
    m_window.LoadCustomPlayList();
    // The list is emptied so that a save which did get through would differ from the stored one.
    m_window.btnMelodyDelAllClick();
    ::testing::internal::CaptureStderr();
    m_window.SaveCustomPlayList();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("The playlist could not be saved"), std::string::npos) << told;
    EXPECT_EQ(ReadCustomPlaylist(m_store, "Editor Saver"), std::vector<std::string>{"/kept.mp3"});
}

TEST_F(PlaylistWindowTest, PlayingAMissingFileSaysSo)
{
    // The path lies in the fresh temporary folder and no file is ever created there.
    m_chosen = {m_folder.filePath(QStringLiteral("gone.mp3"))};
    m_window.btnMelodyAddClick();
    ::testing::internal::CaptureStderr();
    m_window.btnPlayClick();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("Specified file does not exist."), std::string::npos) << told;
}

TEST(AudioFileFilterTest, OffersOnlyWhatThePlayerPlaysWithDottedPatterns)
{
    // The combined entry comes first, then one entry per type in the filter's own order rather
    // than the caller's: wav, mp3, wma is listed as mp3, wav, wma. An extension without a name of
    // its own, such as xyz, goes last.
    EXPECT_EQ(AudioFileFilter({"wav", "mp3", "wma"}),
              QStringLiteral("Audio Files (*.mp3 *.wav *.wma);;MP3 Files (*.mp3);;Wave Files (*.wav);;"
                             "Windows Media Audio (*.wma)"));
    EXPECT_EQ(AudioFileFilter({"flac", "mid", "xyz"}),
              QStringLiteral("Audio Files (*.mid *.flac *.xyz);;MIDI Files (*.mid);;FLAC Audio (*.flac);;"
                             "Other Audio Files (*.xyz)"));
    // What this system's player takes is offered, and nothing without its dot.
    const QString filter = AudioFileFilter(PlayableAudioExtensions());
    EXPECT_FALSE(filter.contains(QStringLiteral("*wma")));
    EXPECT_TRUE(filter.startsWith(QStringLiteral("Audio Files (")));
}

}  // namespace
}  // namespace lumivane
