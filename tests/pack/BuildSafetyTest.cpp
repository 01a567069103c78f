/*
 * Checks that a build never damages files that are already there: its own inputs, an older saver
 * at the output path, or the folder around it. The fixture lays out a picture, a manifest that
 * names it and a fake engine in a scratch folder, and each test then runs the pack command as a
 * user would. The tests judge by the exit status, the error text and the bytes on disk before and
 * after.
 */
#include "pack/Cli.h"

#include "PackTestSupport.h"
#include "package/PackageReader.h"

#include <gtest/gtest.h>
#include <sstream>

namespace lumivane::pack {
namespace {

using testing::ReadText;
using testing::ScratchHome;

// Every run has its own streams, so the text handed back belongs to this run alone. Normal output
// is dropped, and without a pointer the errors are too.
int Pack(const std::vector<std::string>& arguments, std::string* err = nullptr)
{
    std::ostringstream out, errors;
    const int status = RunPackCommand(arguments, out, errors);
    if (err)
        *err = errors.str();
    return status;
}

class BuildSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::WriteBytesTo(m_scratch.File("a.png"), MakePicture(4, 4, 0xFF0000FF));
        testing::WriteText(m_scratch.File("m.json"), R"({"items": [{"file": "a.png"}]})");
        m_engine = testing::MakeFakeEngine(m_scratch.File("engine"));
    }

    ScratchHome m_scratch;
    std::string m_engine;
};

// Manifest, picture and engine take turns as the output path. Comparing the content as well as the
// status catches a build that reports the error after it has already opened the file for writing.
TEST_F(BuildSafety, OutputOntoAnInputIsRefusedAndTheInputStays)
{
    for (const std::string& input : {m_scratch.File("m.json"), m_scratch.File("a.png"), m_engine}) {
        const std::string before = ReadText(input);
        std::string err;
        EXPECT_EQ(Pack({"build", m_scratch.File("m.json"), "-o", input, "--engine", m_engine}, &err), 1) << input;
        EXPECT_NE(err.find("refusing to write over"), std::string::npos) << err;
        EXPECT_EQ(ReadText(input), before) << input;
    }
}

TEST_F(BuildSafety, ASaverAsTheEngineGivesItsEnginePart)
{
    ASSERT_EQ(Pack({"build", m_scratch.File("m.json"), "-o", m_scratch.File("one.scr"), "--engine", m_engine}), 0);
    std::string err;
    // Rebuilt onto itself from a saver: the engine part, once.
    ASSERT_EQ(Pack({"build", m_scratch.File("m.json"), "-o", m_scratch.File("two.scr"), "--engine",
                    m_scratch.File("one.scr")},
                   &err),
              0);
    EXPECT_NE(err.find("is a saver; its engine part is used"), std::string::npos) << err;
    // The package must begin right where the bare engine ends. If the whole first saver had been
    // taken as the engine, the start would lie further on, behind the first package.
    EXPECT_EQ(ReadPackage(m_scratch.File("two.scr")).PackageStart, std::int64_t(ReadText(m_engine).size()));
    EXPECT_EQ(ReadText(m_scratch.File("two.scr")), ReadText(m_scratch.File("one.scr")));
}

TEST_F(BuildSafety, AFailedBuildLeavesTheOldSaverAndNoTemporaryFile)
{
    ASSERT_EQ(Pack({"build", m_scratch.File("m.json"), "-o", m_scratch.File("s.scr"), "--engine", m_engine}), 0);
    const std::string before = ReadText(m_scratch.File("s.scr"));
    testing::WriteText(m_scratch.File("bad.json"), R"({"items": [{"file": "missing.png"}]})");
    // The output path already holds the good saver of the first build, so a build that emptied it
    // before checking the manifest would be caught by the comparison.
    EXPECT_EQ(Pack({"build", m_scratch.File("bad.json"), "-o", m_scratch.File("s.scr"), "--engine", m_engine}), 1);
    EXPECT_EQ(ReadText(m_scratch.File("s.scr")), before);
    // Into a folder that cannot be written: an error naming the file.
    std::string err;
    EXPECT_EQ(Pack({"build", m_scratch.File("m.json"), "-o", m_scratch.File("none/s.scr")}, &err), 1);
    EXPECT_NE(err.find(m_scratch.File("none/s.scr")), std::string::npos) << err;
    // The shell line exits with 0 only when the scratch folder holds no name starting with a dot.
    // A leftover file without the dot would not be noticed here.
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + m_scratch.Path() + "' | grep '^\\.')\"").c_str()), 0);
}

}  // namespace
}  // namespace lumivane::pack
