/*
 * Checks on a real file system which folder GetTempFolder picks, that it ends up with mode 0700,
 * and that ExtractBlockToFile does not follow a link inside it. Each test builds a ScratchFolder,
 * under which the paths it creates lie, and then steers GetTempFolder through environment
 * variables. Those variables belong to the whole process, so they must be set before the call
 * whose answer depends on them.
 */
#include "PackageTestSupport.h"

#include "package/Extract.h"
#include "package/PackageError.h"
#include "package/TempFolder.h"

#include <sys/stat.h>

namespace lumivane {
namespace {

using testing::BytesOf;
using testing::ScratchFolder;

// Uses lstat, not stat, so a symbolic link is reported as a link and not as what it points at; the
// regular-file check after extraction depends on that. If the call fails, the expectation is
// recorded and the zeroed mode is returned, which is neither a folder nor a regular file.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

// Saves and restores the variables GetTempFolder looks at.
class EnvironmentGuard {
public:
    EnvironmentGuard()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // Copies the text, because a later setenv may invalidate the pointer from getenv. An
            // unset variable becomes nullopt, which keeps it distinct from one set to an empty
            // string, so the destructor knows to unset it again.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~EnvironmentGuard()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

private:
    static constexpr const char* kNames[] = {"LUMIVANE_TEMP_DIR", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

TEST(TempFolder, CreatedPrivateAndEndsWithSlash)
{
    ScratchFolder folder;
    const std::string expected = folder.Path() + "/temp/";
    EXPECT_EQ(GetTempFolder(), expected);
    EXPECT_TRUE(S_ISDIR(ModeOf(expected)));
    EXPECT_EQ(ModeOf(expected) & 0777, 0700u);
    EXPECT_EQ(GetTempFolder(), expected);  // an existing one is accepted
}

TEST(TempFolder, ExistingOpenFolderIsNarrowed)
{
    ScratchFolder folder;
    const std::string open = folder.File("open");
    // The umask cuts the mode given to mkdir (022 would leave 0755), so the chmod that follows is
    // what really opens the folder to everyone.
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ::chmod(open.c_str(), 0777);
    ::setenv("LUMIVANE_TEMP_DIR", open.c_str(), 1);
    EXPECT_EQ(GetTempFolder(), open + "/");
    EXPECT_EQ(ModeOf(open) & 0777, 0700u);
}

TEST(TempFolder, LinkOrFileInPlaceOfTheFolderIsRefused)
{
    ScratchFolder folder;
    const std::string elsewhere = folder.File("elsewhere");
    // The link's destination is a proper 0700 folder, so the refusal can only come from the link
    // itself.
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const std::string link = folder.File("link");
    ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
    ::setenv("LUMIVANE_TEMP_DIR", link.c_str(), 1);
    EXPECT_THROW(GetTempFolder(), TempFolderUnavailable);

    const std::string plainFile = folder.File("plain");
    testing::WriteBytes(plainFile, BytesOf("x"));
    ::setenv("LUMIVANE_TEMP_DIR", plainFile.c_str(), 1);
    EXPECT_THROW(GetTempFolder(), TempFolderUnavailable);
}

TEST(TempFolder, RuntimeFolderThenCacheFolder)
{
    ScratchFolder folder;
    // Declared after the folder and therefore destroyed before it: the variables return to their
    // values from this point while the folder still exists.
    EnvironmentGuard guard;
    ::unsetenv("LUMIVANE_TEMP_DIR");
    ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    EXPECT_EQ(GetTempFolder(), folder.Path() + "/lumivane/");
    EXPECT_EQ(ModeOf(folder.Path() + "/lumivane") & 0777, 0700u);

    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("HOME", folder.Path().c_str(), 1);
    EXPECT_EQ(GetTempFolder(), folder.Path() + "/.cache/lumivane/tmp/");
    EXPECT_EQ(ModeOf(folder.Path() + "/.cache/lumivane/tmp") & 0777, 0700u);

    ::setenv("XDG_CACHE_HOME", (folder.Path() + "/cache").c_str(), 1);
    EXPECT_EQ(GetTempFolder(), folder.Path() + "/cache/lumivane/tmp/");

    // With no usable folder anywhere the failure is its own error, not a package failure:
    // callers that write no file go on without one.
    const std::string plainFile = folder.File("plain");
    // No folder can be created beneath a plain file, whatever the permissions, so this failure
    // also occurs when the tests run as root.
    testing::WriteBytes(plainFile, BytesOf("x"));
    ::setenv("XDG_CACHE_HOME", (plainFile + "/cache").c_str(), 1);
    try {
        GetTempFolder();
        ADD_FAILURE() << "a folder inside a file was accepted";
    } catch (const TempFolderUnavailable& error) {
        EXPECT_NE(std::string(error.what()).find(plainFile), std::string::npos) << error.what();
    } catch (const PackageError&) {
        ADD_FAILURE() << "reported as a package failure";
    }
}

// Someone plants a link under the name of a temporary file, pointing at a file of the
// user's; extraction must replace the link, not write through it.
TEST(TempFolder, ExtractionDoesNotWriteThroughAPlantedLink)
{
    ScratchFolder folder;
    const std::string source = folder.File("source.bin");
    testing::WriteBytes(source, BytesOf("new contents"));
    const std::string victim = folder.File("victim.txt");
    testing::WriteBytes(victim, BytesOf("precious"));

    const std::string target = GetTempFolder() + "SSIMG.BMP";
    ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
    // The 12 matches the twelve bytes of "new contents", all of which are expected in the target
    // afterwards.
    ExtractBlockToFile(source, target, false, 12, 0, 0);

    EXPECT_EQ(testing::ReadBytes(victim), BytesOf("precious"));
    EXPECT_TRUE(S_ISREG(ModeOf(target)));
    EXPECT_EQ(testing::ReadBytes(target), BytesOf("new contents"));

    // A dangling link must not create its target either.
    const std::string dangling = folder.File("created-through-link");
    // The first extraction left a regular file here, and symlink fails on a name that already
    // exists.
    ASSERT_EQ(::unlink(target.c_str()), 0);
    ASSERT_EQ(::symlink(dangling.c_str(), target.c_str()), 0);
    ExtractBlockToFile(source, target, false, 12, 0, 0);
    EXPECT_NE(::access(dangling.c_str(), F_OK), 0);
    EXPECT_EQ(testing::ReadBytes(target), BytesOf("new contents"));
}

}  // namespace
}  // namespace lumivane
