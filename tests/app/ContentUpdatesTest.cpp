/*
 * Drives downloaded content updates from command to screen item and back from storage. UpdateItem
 * turns the words of a command into an item record. ContentUpdates then writes the picture to the
 * data folder, notes it in a slot of the session's store and appends it to the running show.
 * AppendStoredUpdates rebuilds the items from those slots in a later session. Sessions in the
 * storage test share nothing but the files under the temporary folder, so each new session stands
 * for a new run, and the blocks depend on their order.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "app/ContentUpdates.h"
#include "app/SaverSession.h"
#include "net/UpdateStore.h"
#include "pack/PackageWriter.h"

namespace lumivane {
namespace {

TEST(UpdateItem, ColoursOffsetsFlagsAndSizeWordsBecomeTheItemRecord)
{
    // Red lands in the lowest byte: FF, 80, 00 becomes 0x0080FF. Without the leading # the digits
    // read are F8, 00, 0, which leaves 0xF8 in red alone. Empty text and non-hex digits give
    // white.
    EXPECT_EQ(UpdateColor("#FF8000"), 0x0080FF);  // orange in the drawing colour form
    EXPECT_EQ(UpdateColor("FF8000"), 0xF8);       // read one character off
    EXPECT_EQ(UpdateColor(""), 0xFFFFFF);
    EXPECT_EQ(UpdateColor("#GG0000"), 0xFFFFFF);

    TUpdateCommand command;
    // A label position of 2000 comes back as 50, while 12 is kept.
    command.LabelXText = "2000";
    command.LabelYText = "12";
    command.LabelPositionWord = "Top-Left ";
    command.FontSizeText = "big";
    command.Italic = false;
    command.ImageSizeWord = "none";
    // Size "none" alone does not settle the mode; together with a random position it gives mode 3.
    command.ImagePositionWord = "RANDOM";
    command.CaptionText = std::string(300, 'c');
    const TSaverItem item = UpdateItem(command, ".jpeg");
    EXPECT_EQ(item.Type, ".jpeg");
    EXPECT_EQ(item.LabelX, 50);
    EXPECT_EQ(item.LabelY, 12);
    EXPECT_EQ(item.LabelPosition, 0);
    EXPECT_EQ(item.LabelFontSize, -1);
    EXPECT_EQ(item.LabelFontStyle, 2);  // bold only
    EXPECT_EQ(item.LabelTransparent, 1);  // absent: no background box
    EXPECT_EQ(item.SizeMode, 3);
    EXPECT_EQ(item.Caption.size(), 250u);
    EXPECT_EQ(item.DurationSeconds, -1);
    EXPECT_EQ(item.MaskIndex, -1);
    EXPECT_EQ(item.ItemEffectSpeed, -1);
}

class ContentUpdatesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Both variables point into the temporary folder and are set before a session exists, so
        // stored slots and pictures stay out of the user's own data.
        setenv("LUMIVANE_REGISTRY", Path("user.reg").c_str(), 1);
        setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

    std::string Path(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)).toStdString(); }

    std::unique_ptr<SaverSession> NewSession() const
    {
        auto session = std::make_unique<SaverSession>(Path("missing.scr"));
        // The name selects the slots and the folder, so it must be set before updates are added or
        // read. Its slash becomes an underscore in the folder name.
        session->Texts.SaverName = "Update/Test";
        return session;
    }

    static TUpdateCommand Add(const std::string& url, const std::vector<std::uint8_t>& content)
    {
        TUpdateCommand command;
        command.Command = "add";
        command.Url = url;
        command.UrlFileName = UrlFileNameOf(url);
        command.CaptionText = "caption of " + url;
        command.Content.assign(content.begin(), content.end());
        return command;
    }

    QTemporaryDir m_folder;
};

TEST_F(ContentUpdatesTest, AddedPicturesAreStoredRememberedShownAgainAndRetired)
{
    const auto png = pack::MakePicture(8, 6, 0xFF00FF00);
    {
        auto session = NewSession();
        ContentUpdates updates(*session);
        updates.Add(Add("http://h/sun.png", png));
        updates.Add(Add("http://h/sun.png?size=2", png));  // no picture extension
        updates.Add(Add("http://h/empty.png", {}));
        // Three commands leave one item: the query makes the second name end in .png_size=2, and
        // the third has no content.
        ASSERT_EQ(session->Items.size(), 1u);
        ASSERT_EQ(session->ExtraItemData.size(), 1u);
        const std::string folder = Path("data") + "/Lumivane/Update_Test/";
        EXPECT_EQ(session->ExtraItemData[0].FileName, folder + "sun.png");
        EXPECT_EQ(session->Items[0].Caption, "caption of http://h/sun.png");
        // The file that is no picture stays on disk, unregistered.
        EXPECT_TRUE(std::ifstream(folder + "sun.png_size=2").good());
        EXPECT_EQ(ReadUpdateSlots(session->Store, UpdatesKey(session->Texts.SaverName)).size(), 1u);
    }
    {
        // The next run shows it again without downloading.
        auto session = NewSession();
        AppendStoredUpdates(*session);
        ASSERT_EQ(session->Items.size(), 1u);
        EXPECT_EQ(session->Items[0].Caption, "caption of http://h/sun.png");
        TUpdateCommand retire;
        retire.Command = "delete";
        // The address differs from the stored one in case alone and must still match; the next
        // session shows nothing if it did.
        retire.Url = "HTTP://H/SUN.PNG";
        ContentUpdates(*session).Delete(retire);
    }
    {
        auto session = NewSession();
        AppendStoredUpdates(*session);
        EXPECT_TRUE(session->Items.empty());
        // Added again: the same slot, a new name beside the old file.
        ContentUpdates(*session).Add(Add("http://h/sun.png", png));
        const auto stored = ReadUpdateSlots(session->Store, UpdatesKey(session->Texts.SaverName));
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_TRUE(stored[0].Active);
        EXPECT_EQ(stored[0].FileName, "0sun.png");
    }
}

}  // namespace
}  // namespace lumivane
