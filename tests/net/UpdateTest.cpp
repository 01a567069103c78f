/*
 * Follows an update description through its stages: XML parsed into commands, file names made fit
 * for a folder, files and registry slots written, and last the worker that downloads the
 * description and its pictures. The storage tests work inside a temporary directory of their own,
 * so they leave the user's files and settings alone. The worker tests feed TMediaUpdateThread from
 * a LocalHttpServer and judge it by what reaches its hooks and which requests the server saw.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "LocalHttpServer.h"
#include "net/MediaUpdateThread.h"
#include "net/UpdateDescription.h"
#include "net/UpdateStore.h"

namespace lumivane {
namespace {

using testing_support::LocalHttpServer;
using testing_support::Route;

TEST(UpdateDescription, ReadsCommandsWithTheirFlagsInDocumentOrder)
{
    // The first item mixes the spellings a description may use. The command word is lowered to
    // "add", but other words are kept as written, down to the trailing space in "Top-Left ", and
    // numbers and colours stay text. The unknown element before it is skipped.
    const TUpdateCommands commands = ParseUpdateDescription(
        "<?xml version=\"1.0\"?><items><other/><item><command>ADD</command><url>http://h/p/sun.jpg?size=2</url>"
        "<caption labelposition=\"Top-Left \" fontcolor=\"#FF8000\" labelx=\"2000\" bold=\"no\" italic=\"yes\" "
        "transparent=\"YES\">Sun &amp; sea</caption><imagesize position=\"RANDOM\">none</imagesize></item>"
        "<item><command>delete</command><url>http://h/old.png</url></item></items>");
    ASSERT_EQ(commands.size(), 2u);
    const TUpdateCommand& add = commands[0];
    EXPECT_EQ(add.Command, "add");
    EXPECT_EQ(add.Url, "http://h/p/sun.jpg?size=2");
    // The query string stays part of the file name; its question mark is replaced only when the
    // name is sanitized.
    EXPECT_EQ(add.UrlFileName, "sun.jpg?size=2");
    EXPECT_EQ(add.CaptionText, "Sun & sea");
    EXPECT_EQ(add.LabelPositionWord, "Top-Left ");
    EXPECT_EQ(add.FontColorText, "#FF8000");
    EXPECT_EQ(add.LabelXText, "2000");
    EXPECT_EQ(add.ImageSizeWord, "none");
    EXPECT_EQ(add.ImagePositionWord, "RANDOM");
    // Absent or exactly "no" sets a flag; anything else clears it.
    EXPECT_TRUE(add.Bold);
    EXPECT_FALSE(add.Italic);
    EXPECT_FALSE(add.Transparent);
    EXPECT_TRUE(add.Shadow);
    EXPECT_EQ(commands[1].Command, "delete");
    EXPECT_EQ(commands[1].CaptionText, "");
}

TEST(UpdateDescription, RefusesWhatIsNotADescriptionAndEveryDtdWithEntities)
{
    // In turn: nothing at all, plain text, a wrong root, a cut-off document, nested entities and
    // an entity read from a file. In the nested case b is eight times a and c ten times b, so &c;
    // would stand for eighty copies of a.
    const char* const documents[] = {
        "",
        "not xml",
        "<rss><item/></rss>",
        "<items><item>",
        "<?xml version=\"1.0\"?><!DOCTYPE items [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><items><item><command>add</command><url>&c;</url></item></items>",
        "<?xml version=\"1.0\"?><!DOCTYPE items [<!ENTITY f SYSTEM \"file:///etc/passwd\">]>"
        "<items><item><command>add</command><url>http://h/&f;</url></item></items>",
    };
    for (const char* document : documents)
        EXPECT_THROW(ParseUpdateDescription(QByteArray(document)), UpdateDescriptionError) << document;
    // An outside DTD is never read: an entity it would define stands for nothing.
    const TUpdateCommands outside = ParseUpdateDescription(
        "<?xml version=\"1.0\"?><!DOCTYPE items SYSTEM \"http://127.0.0.1:9/evil.dtd\"><items><item><command>add</command>"
        "<url>http://h/&evil;</url></item></items>");
    // Unlike the documents above, this one is accepted: it declares no entity itself, and the
    // unresolved reference just drops out of the address.
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_EQ(outside[0].Url, "http://h/");
}

TEST(UpdateStore, NamesStayInsideTheFolder)
{
    // Separators, reserved characters and the tab each become one underscore. Names made only of
    // dots get one in front, while dots inside a longer name stay, since "a_.._.._b" is a single
    // name once its slashes are gone.
    const std::pair<const char*, const char*> cases[] = {
        {"sun.jpg?size=2", "sun.jpg_size=2"}, {"", "_"}, {".", "_."}, {"..", "_.."},
        {"a/../../b", "a_.._.._b"}, {"a\\b:c*d\"e<f>g|h", "a_b_c_d_e_f_g_h"}, {"tab\there", "tab_here"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(SanitizeFileName(name), expected) << name;
    // Long names are cut to 200 bytes.
    EXPECT_EQ(SanitizeFileName(std::string(1000, 'x')).size(), 200u);
    // Taking the last part of a URL does not clean it: ".." comes out as it is, and it is
    // SanitizeFileName that turns it into "_..".
    EXPECT_EQ(UrlFileNameOf("http://host/dir/.."), "..");
}

class UpdateFolderTest : public testing::Test {
protected:
    QTemporaryDir temp;
    // The fixture does not create this folder, so the first store has to. The final slash matters
    // because the tests append file names directly.
    std::string Folder() const { return temp.path().toStdString() + "/saver/"; }
    static std::string Read(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        // The marker keeps a file that cannot be opened apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(missing)";
    }
};

TEST_F(UpdateFolderTest, StoredFilesNeverOverwriteOrFollowLinks)
{
    // A taken name gets a number in front, counting from 0: a.jpg, 0a.jpg, then 1a.jpg.
    EXPECT_EQ(StoreUpdateFile(Folder(), "a.jpg", "one"), "a.jpg");
    EXPECT_EQ(StoreUpdateFile(Folder(), "a.jpg", "two"), "0a.jpg");
    // A link planted under the next name leads outside: it is passed over, not written through.
    const std::string outside = temp.path().toStdString() + "/outside.txt";
    // The link's target does not exist, so a check that follows links would report this name as
    // free, and writing to it would create the file outside.
    ASSERT_EQ(::symlink(outside.c_str(), (Folder() + "1a.jpg").c_str()), 0);
    EXPECT_EQ(StoreUpdateFile(Folder(), "a.jpg", "three"), "2a.jpg");
    EXPECT_EQ(Read(Folder() + "a.jpg"), "one");
    EXPECT_EQ(Read(Folder() + "0a.jpg"), "two");
    EXPECT_EQ(Read(Folder() + "2a.jpg"), "three");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(outside)));
    // StoreUpdateFile sanitizes the name itself, so the caller may pass one straight from a URL.
    EXPECT_EQ(StoreUpdateFile(Folder(), "..", "dots"), "_..");
    EXPECT_EQ(Read(Folder() + "_.."), "dots");
}

// A saver name is Windows-1252, its folder name UTF-8: "Café €" is a folder the toolkit can
// open again (the raw byte 0xE9 would not be).
TEST_F(UpdateFolderTest, TheSaversFolderIsNamedInUtf8)
{
    // The variable belongs to the whole process, so it is put back before the checks. An unset and
    // an empty one both read as empty here, and both end up unset.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", temp.path().toUtf8());
    const std::string folder = UpdateFolder("Caf\xe9 \x80/1");
    if (saved.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
    // 0xE9 becomes C3 A9, the euro sign at 0x80 becomes E2 82 AC, and the slash in the saver's
    // name becomes an underscore instead of opening a subfolder.
    EXPECT_EQ(folder, temp.path().toStdString() + "/Lumivane/Caf\xC3\xA9 \xE2\x82\xAC_1/");
    const std::string name = StoreUpdateFile(folder, "a.png", "picture");
    QFile file(QString::fromStdString(folder + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
}

TEST_F(UpdateFolderTest, SlotsAreWrittenRetiredAndReused)
{
    RegistryStore store(temp.path().toStdString() + "/user.reg");
    const std::string key = UpdatesKey("My Saver");
    EXPECT_TRUE(ReadUpdateSlots(store, key).empty());
    TUpdateCommand a;
    a.Url = "http://h/A.png";
    a.CaptionText = "first";
    a.Bold = false;
    TUpdateCommand b;
    b.Url = "http://h/b.png";
    // Asking for a slot does not reserve it: b gets 1 below only because a has been written to 0
    // by then.
    EXPECT_EQ(SlotForUrl(store, key, a.Url), 0);
    WriteUpdateSlot(store, key, 0, a, "A.png", "/x/A.png");
    EXPECT_EQ(SlotForUrl(store, key, b.Url), 1);
    WriteUpdateSlot(store, key, 1, b, "b.png", "/x/b.png");

    std::vector<UpdateSlot> stored = ReadUpdateSlots(store, key);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(stored[0].Active);
    EXPECT_EQ(stored[0].Command.CaptionText, "first");
    EXPECT_FALSE(stored[0].Command.Bold);
    // Never set on the command, so this is the default surviving the trip through the store.
    EXPECT_TRUE(stored[0].Command.Italic);
    EXPECT_EQ(stored[1].FullFileName, "/x/b.png");

    // A delete finds its URL without regard to case; a later add of the same URL reuses the slot.
    EXPECT_TRUE(RetireUpdate(store, key, "HTTP://H/a.PNG"));
    EXPECT_FALSE(ReadUpdateSlots(store, key)[0].Active);
    // The retired slot still answers to its URL; an address not in the store would get 2 here.
    EXPECT_EQ(SlotForUrl(store, key, a.Url), 0);
    EXPECT_FALSE(RetireUpdate(store, key, "http://h/unknown.png"));
}

class UpdateThreadTest : public testing::Test {
protected:
    void SetUp() override { testing_support::EnsureCoreApplication(); }

    // Filled by the hooks during a run and read only after the worker is gone.
    struct Seen {
        std::vector<std::string> Deleted;
        std::vector<std::pair<std::string, std::string>> Added;  // url, content
    };

    // Runs the worker to its end and records what its hooks were handed.
    Seen Run(const std::string& description, const std::vector<std::pair<std::string, bool>>& known)
    {
        server.Add("/updates.xml", {Route::Behaviour::Answer, 200, "application/xml", {}, description});
        // Declared outside the block because the hooks write to it by reference; the worker is
        // destroyed before it is returned.
        Seen seen;
        {
            TMediaUpdateThread thread(server.Url("/updates.xml"));
            // Known addresses and hooks are all in place before Start, so the worker never runs
            // with half of its setup.
            for (const auto& [url, active] : known)
                thread.AddKnown(url, active);
            thread.OnDelete = [&](const TUpdateCommand& c) { seen.Deleted.push_back(c.Url); };
            thread.OnConfirm = [](const TUpdateCommand&) { return true; };
            thread.OnAdd = [&](const TUpdateCommand& c) { seen.Added.emplace_back(c.Url, c.Content); };
            thread.Start();
            // Either flag ends the wait, so a run that fails also comes to an end.
            while (!thread.Done() && !thread.Failed())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return seen;
    }

    // The address goes in unescaped, which lets a test pass an entity reference such as "&e;" as
    // the URL.
    std::string Add(const std::string& url) { return "<item><command>add</command><url>" + url + "</url></item>"; }
    std::string Delete(const std::string& url) { return "<item><command>delete</command><url>" + url + "</url></item>"; }

    LocalHttpServer server;
};

TEST_F(UpdateThreadTest, AddsNewUpdatesSkipsActiveOnesAndRetiresDeletedOnes)
{
    server.Add("/a.png", {Route::Behaviour::Answer, 200, "image/png", {}, "A-bytes"});
    server.Add("/b.png", {Route::Behaviour::Answer, 200, "image/png", {}, "B-bytes"});
    server.Add("/c.png", {Route::Behaviour::Answer, 200, "image/png", {}, "C-bytes"});
    const std::string a = server.Url("/a.png");
    const std::string b = server.Url("/b.png");
    const std::string c = server.Url("/c.png");
    // The order of the items matters: c starts out active, so its add counts as new only because
    // the delete comes before it. Without the delete it would be skipped like b.
    const Seen seen = Run("<items>" + Add(a) + Add(b) + Delete(c) + Add(c) + Add(server.Url("/missing.png")) + "</items>",
                          {{b, true}, {c, true}});
    // b is active already; c is retired and added again; a file that cannot be fetched
    // arrives empty, which the add step skips.
    EXPECT_EQ(seen.Deleted, std::vector<std::string>{c});
    // The missing file is among the three: its 404 still leads to a call of OnAdd, with empty
    // content.
    ASSERT_EQ(seen.Added.size(), 3u);
    EXPECT_EQ(seen.Added[0], std::make_pair(a, std::string("A-bytes")));
    EXPECT_EQ(seen.Added[1], std::make_pair(c, std::string("C-bytes")));
    EXPECT_EQ(seen.Added[2].second, "");
    // An active update is not merely kept from the hook, it is not downloaded at all.
    for (const std::string& head : server.Requests())
        EXPECT_EQ(head.find("/b.png"), std::string::npos);
}

TEST_F(UpdateThreadTest, HostileDescriptionsFetchNothingButTheListedWebAddresses)
{
    // Addresses of other schemes are treated like failed downloads: the command arrives, its
    // content empty.
    const Seen fileAddress = Run("<items>" + Add("file:///etc/passwd") + Add("ftp://127.0.0.1/x.png") + "</items>", {});
    ASSERT_EQ(fileAddress.Added.size(), 2u);
    EXPECT_EQ(fileAddress.Added[0].second, "");
    EXPECT_EQ(fileAddress.Added[1].second, "");

    // This run replaces the route of the description on the same server, and the recorded requests
    // of both runs add up.
    const Seen entities = Run("<?xml version=\"1.0\"?><!DOCTYPE items [<!ENTITY e SYSTEM \"" + server.Url("/secret")
                                  + "\">]><items>" + Add("&e;") + "</items>",
                              {});
    EXPECT_TRUE(entities.Added.empty());
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    // /secret has no route, but a request for it would have been recorded all the same and would
    // fail here.
    for (const std::string& head : server.Requests())
        EXPECT_EQ(head.rfind("GET /updates.xml ", 0), 0u) << head;
}

}  // namespace
}  // namespace lumivane
