/*
 * Checks how a play list is kept as the numbered values item0, item1 and so on under a saver's
 * registry key. Writing stores the rows and removes the value just after them; reading counts up
 * from item0 until a value is missing, so that gap marks the end. Each test gets its own store in
 * a new temporary folder.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "package/CustomPlaylist.h"
#include "package/RegistryStore.h"

namespace lumivane {
namespace {

class CustomPlaylistTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    const std::string m_saver = "Playlist Saver";
    const std::string m_key = "Software\\Lumivane\\Playlist Saver\\PlayList";
    // Must be declared before the store, whose path is built from it.
    QTemporaryDir m_folder;
    RegistryStore m_store{m_folder.filePath(QStringLiteral("user.reg")).toStdString()};
};

TEST_F(CustomPlaylistTest, AShrunkListLeavesHigherValuesUnreadAndAGrownOneOverwritesThem)
{
    EXPECT_TRUE(ReadCustomPlaylist(m_store, m_saver).empty());
    EXPECT_FALSE(m_store.KeyExists(m_key)) << "reading never creates the key";

    WriteCustomPlaylist(m_store, m_saver, {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3", "/m/e.mp3"});
    WriteCustomPlaylist(m_store, m_saver, {"/m/e.mp3", "/m/a.mp3"});
    // Two rows fill item0 and item1; the missing item2 ends the list, while item3 and item4 still
    // hold rows of the longer one.
    EXPECT_FALSE(m_store.ValueExists(m_key, "item2"));
    EXPECT_EQ(m_store.ReadString(m_key, "item3"), std::string("/m/d.mp3"));
    EXPECT_EQ(m_store.ReadString(m_key, "item4"), std::string("/m/e.mp3"));
    EXPECT_EQ(ReadCustomPlaylist(m_store, m_saver), (std::vector<std::string>{"/m/e.mp3", "/m/a.mp3"}));

    const std::vector<std::string> five = {"/1.wav", "/2.wav", "/3.wav", "/4.wav", "/5.wav"};
    WriteCustomPlaylist(m_store, m_saver, five);
    EXPECT_EQ(ReadCustomPlaylist(m_store, m_saver), five);

    WriteCustomPlaylist(m_store, m_saver, {});
    EXPECT_TRUE(m_store.KeyExists(m_key));
    EXPECT_TRUE(ReadCustomPlaylist(m_store, m_saver).empty());
}

TEST_F(CustomPlaylistTest, EmptyAndForeignValuesKeepTheirPlaceInTheShowButNotInTheEditor)
{
    m_store.WriteString(m_key, "item0", "/a.mp3");
    m_store.WriteString(m_key, "item1", "");
    m_store.WriteInteger(m_key, "ITEM2", 7);  // names match without regard to case
    m_store.WriteString(m_key, "item3", "/d.mp3");
    m_store.WriteString(m_key, "item5", "/behind the gap.mp3");
    // A different name from item4, which stays missing, so reading ends after four rows and item5
    // is not reached.
    m_store.WriteString(m_key, "item04", "/not item 4.mp3");

    EXPECT_EQ(ReadCustomPlaylist(m_store, m_saver), (std::vector<std::string>{"/a.mp3", "", "", "/d.mp3"}));
    EXPECT_EQ(ReadCustomPlaylistForEditor(m_store, m_saver), (std::vector<std::string>{"/a.mp3", "/d.mp3"}));
}

TEST_F(CustomPlaylistTest, TenThousandRowsOfAnyBytesComeBackUnchanged)
{
    std::vector<std::string> rows;
    // The length 7 is given because the string holds a zero byte, where a plain literal would be
    // cut short.
    for (int i = 0; i < 10000; ++i)
        rows.push_back("/music/" + std::to_string(i) + std::string("\x01\xff\"\\\n\0z", 7) + ".mp3");
    WriteCustomPlaylist(m_store, m_saver, rows);
    EXPECT_EQ(ReadCustomPlaylist(m_store, m_saver), rows);
}

}  // namespace
}  // namespace lumivane
