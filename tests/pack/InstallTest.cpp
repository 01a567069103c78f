/*
 * Checks installing a saver for the user and taking it out again, plus the general manners of the
 * command line. The install tests build a real saver on a fake engine inside a scratch home, run
 * the command and compare the copied file, the screen saver settings and the printed hints.
 * Removing must bring the settings back byte for byte. Further tests cover refused files, the way
 * file names and shell words are formed, and the exit codes with their usage text.
 */
#include "pack/Cli.h"
#include "pack/Install.h"

#include "PackTestSupport.h"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace lumivane::pack {
namespace {

using testing::Exists;
using testing::ReadText;
using testing::ScratchHome;

// The list of programs continues over lines that end in a backslash, and its last entry has none.
// A new last entry therefore also needs a change to the line before it. The "\\n" inside an entry
// is a backslash and a letter in the file, not a line break.
const std::string kSettings =
    "mode:\t\tone\n"
    "selected:\t1\n"
    "programs:\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "\t\t\t\txmatrix --root\t\t\t\t    \\n\n"
    "\n"
    "pointerPollTime:\t0:00:05\n";

// A saver named `name` built on a stand-in engine.
std::string MakeSaver(const ScratchHome& scratch, const std::string& file, const std::string& name)
{
    // The file name and the saver's own name are separate: the first decides the installed path,
    // the second appears in the settings.
    PackageDescription d;
    d.Texts.SaverName = name;
    d.Items.push_back(ItemFromBytes(MakePicture(4, 4, 0xFF00FF00), ".PNG"));
    const std::string path = scratch.File(file);
    WritePackage(d, path, testing::MakeFakeEngine(scratch.File("engine")));
    return path;
}

// Both texts are replaced on every run, also by empty ones, so a test can reuse the same strings
// without seeing an older message.
int Pack(const std::vector<std::string>& arguments, std::string* out = nullptr, std::string* err = nullptr)
{
    std::ostringstream o, e;
    const int status = RunPackCommand(arguments, o, e);
    if (out)
        *out = o.str();
    if (err)
        *err = e.str();
    return status;
}

TEST(InstallSaver, CopiesTheSaverAndAddsItToXScreenSaverThenTakesItOutAgain)
{
    ScratchHome scratch;
    const std::string saver = MakeSaver(scratch, "Autumn Walk.scr", "Autumn \xC9t\xE9");  // Latin-1 "Été"
    testing::WriteText(scratch.Home(".xscreensaver"), kSettings);
    ::chmod(scratch.Home(".xscreensaver").c_str(), 0600);

    std::string out, err;
    ASSERT_EQ(Pack({"install", saver}, &out, &err), 0) << err;
    // The space of the original file name has become an underscore in the installed one.
    const std::string target = scratch.File("data/lumivane/savers/Autumn_Walk.scr");
    EXPECT_EQ(ReadText(target), ReadText(saver));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask leaves only the permission bits. The copy has to be executable, because the
    // settings entry runs it as a program.
    EXPECT_EQ(info.st_mode & 0777, 0755u);

    // The entry is the last of the list, with the name in UTF-8; the old file is the backup
    // and the file keeps its permissions.
    const std::string edited = ReadText(scratch.Home(".xscreensaver"));
    // The former last entry gains a continuation backslash, and the new entry ends without one so
    // that the empty line still closes the list. The name changes from one byte per accented
    // letter to two, as 0xC9 becomes C3 89.
    EXPECT_NE(edited.find("xmatrix --root\t\t\t\t    \\n\\\n  \"Autumn \xC3\x89t\xC3\xA9\"  " + target + " --root  \\n\n\n"),
              std::string::npos)
        << edited;
    EXPECT_EQ(ReadText(scratch.Home(".xscreensaver.bak")), kSettings);
    ASSERT_EQ(::stat(scratch.Home(".xscreensaver").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(out.find("xscreensaver-settings"), std::string::npos) << out;

    // Installing again changes nothing but the copy.
    ASSERT_EQ(Pack({"install", saver}), 0);
    // A second entry for the same saver would show up as a difference here.
    EXPECT_EQ(ReadText(scratch.Home(".xscreensaver")), edited);

    // Uninstall by the original path or by the installed name.
    ASSERT_EQ(Pack({"uninstall", saver}, &out, &err), 0) << err;
    // Equal to the starting text, so the backslash added to the entry before has to go as well,
    // not just the saver's own line.
    EXPECT_EQ(ReadText(scratch.Home(".xscreensaver")), kSettings);
    EXPECT_FALSE(Exists(target));
    // The saver is already gone, so naming it by its installed file name is an error with status
    // 1.
    EXPECT_EQ(Pack({"uninstall", "Autumn_Walk.scr"}, &out, &err), 1);
    EXPECT_NE(err.find("not installed"), std::string::npos) << err;
}

TEST(InstallSaver, WithoutXScreenSaverSettingsTheCopyIsMadeAndTheOtherHostsAreShown)
{
    ScratchHome scratch;
    const std::string saver = MakeSaver(scratch, "x.exe", "X");
    std::string out, err;
    ASSERT_EQ(Pack({"install", saver}, &out, &err), 0) << err;
    // A presentation file is installed as a saver.
    const std::string target = scratch.File("data/lumivane/savers/x.scr");
    EXPECT_TRUE(Exists(target));
    EXPECT_FALSE(Exists(scratch.Home(".xscreensaver")));
    EXPECT_NE(out.find("XSECURELOCK_SAVER=" + target + " xsecurelock"), std::string::npos) << out;
    EXPECT_NE(out.find("xautolock -locker \"" + target + " /s\""), std::string::npos) << out;
    // The bare name without an extension is enough: it leads to the same x.scr as the original
    // x.exe.
    ASSERT_EQ(Pack({"uninstall", "x"}, &out, &err), 0) << err;
    EXPECT_FALSE(Exists(target));
}

TEST(InstallSaver, RefusesWhatIsNotASaver)
{
    ScratchHome scratch;
    testing::WriteText(scratch.File("text.scr"), "just text");
    PackageDescription bare;
    // Without an engine path the result is a package alone, which cannot run and gets a message of
    // its own.
    WritePackage(bare, scratch.File("bare.pkg"));
    struct Case {
        std::vector<std::string> Arguments;
        // 1 means the work failed on the given file, 2 that the command line itself was wrong.
        int Status;
        std::string Message;
    };
    const Case cases[] = {
        {{"install", scratch.File("text.scr")}, 1, scratch.File("text.scr") + ": not a saver"},
        {{"install", scratch.File("bare.pkg")}, 1, scratch.File("bare.pkg") + ": a bare package"},
        {{"install", scratch.File("missing.scr")}, 1, scratch.File("missing.scr") + ": not a saver"},
        {{"install"}, 2, "install: name one saver"},
        {{"uninstall", "a", "b"}, 2, "uninstall: name one saver"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Pack(c.Arguments, nullptr, &err), c.Status) << c.Message;
        EXPECT_NE(err.find(c.Message), std::string::npos) << err;
    }
    // Refusal has to come before the target folder is made, so not even an empty folder may
    // remain.
    EXPECT_FALSE(Exists(scratch.File("data/lumivane/savers")));
}

TEST(InstallSaver, FileNamesAndCommandWords)
{
    // The folder is dropped and each unsuitable character becomes one underscore: the space and
    // the opening bracket give the two before the 2, the closing bracket the one after it.
    // Letters, digits and hyphens stay, a leading dot goes, and the ending becomes .scr whatever
    // it was.
    EXPECT_EQ(InstalledFileName("/a/b/My Saver (2).scr"), "My_Saver__2_.scr");
    EXPECT_EQ(InstalledFileName("show.EXE"), "show.scr");
    EXPECT_EQ(InstalledFileName("noext"), "noext.scr");
    EXPECT_EQ(InstalledFileName(".hidden"), "hidden.scr");
    EXPECT_EQ(InstalledFileName("$(rm -rf ~).scr"), "__rm_-rf___.scr");
    EXPECT_EQ(ShellWord("/home/u/.local/share/lumivane/savers/a.scr"), "/home/u/.local/share/lumivane/savers/a.scr");
    // Inside single quotes a shell has no escape, so the apostrophe closes the quotes, follows as
    // \' and opens them again. The path above needs no quoting and comes back unchanged.
    EXPECT_EQ(ShellWord("/home/o'neil/my data/a.scr"), "'/home/o'\\''neil/my data/a.scr'");
}

TEST(PackConventions, HelpVersionAndUsage)
{
    std::string out, err;
    EXPECT_EQ(Pack({"--help"}, &out, &err), 0);
    EXPECT_NE(out.find("usage:"), std::string::npos);
    EXPECT_TRUE(err.empty());
    EXPECT_EQ(Pack({"quick", "--help"}, &out, &err), 0);
    EXPECT_EQ(Pack({"--version"}, &out, &err), 0);
    EXPECT_EQ(out, std::string("lumivane-pack ") + LUMIVANE_VERSION + "\n");
    // No command, an unknown one, a build without output, an inspect without a file and an unknown
    // option. All give status 2 with the usage among the errors, whereas help that was asked for
    // goes to normal output with status 0.
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"build", "m.json"}, {"inspect"}, {"inspect", "--yaml", "f"}}) {
        EXPECT_EQ(Pack(wrong, &out, &err), 2) << (wrong.empty() ? "" : wrong[0]);
        EXPECT_NE(err.find("usage:"), std::string::npos) << err;
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
}  // namespace lumivane::pack
