// `lumivane-pack run` with a stand-in engine: a shell script that notes how it was started
// (the package after it is never reached), so that these tests need no display.

#include "pack/Cli.h"

#include "PackTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

namespace lumivane::pack {
namespace {

using testing::ReadText;
using testing::WriteText;

// Sets an environment variable (or removes it, for nullptr) for as long as it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

class RunCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::WriteBytesTo(m_scratch.File("a.png"), MakePicture(4, 4, 0xFF0000FF));
        WriteText(m_scratch.File("m.json"), R"({"texts": {"SaverName": "Try"}, "items": [{"file": "a.png"}]})");
        std::filesystem::create_directory(m_temp);
        m_log = m_scratch.File("engine.log");
        // It notes its arguments, its folder's permissions, the end of its own file, which is
        // the package's signature when a saver was built, and its settings store, then ends
        // with status 3.
        m_engine = WriteEngine("engine", "{ echo \"args: $*\"; stat -c 'mode: %a' \"$(dirname \"$0\")\";"
                                         " echo \"tail: $(tail -c 10 \"$0\")\";"
                                         " echo \"store: $LUMIVANE_REGISTRY\" | sed \"s|$(dirname \"$0\")|FOLDER|\"; } > '" +
                                             m_log + "'\nexit 3\n");
    }

    std::string WriteEngine(const std::string& name, const std::string& body)
    {
        const std::string path = m_scratch.File(name);
        WriteText(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        return path;
    }

    int Pack(const std::vector<std::string>& arguments, std::string* err = nullptr)
    {
        std::ostringstream out, errors;
        const int status = RunPackCommand(arguments, out, errors);
        if (err)
            *err = errors.str();
        return status;
    }

    bool TempFolderEmpty() const { return std::filesystem::is_empty(m_temp); }

    testing::ScratchHome m_scratch;
    std::string m_temp = m_scratch.File("tmp");
    ScopedVariable m_tmpdir{"TMPDIR", m_temp.c_str()};
    ScopedVariable m_platform{"QT_QPA_PLATFORM", "offscreen"};
    std::string m_engine;
    std::string m_log;
};

TEST_F(RunCommand, WrongArgumentsAndManifestsStopItBeforeAnythingRuns)
{
    WriteText(m_scratch.File("bad.json"), R"({"items": [{"file": "missing.png"}], "trailer": {"Stretch": "sideways"}})");
    struct Case {
        std::vector<std::string> Arguments;
        int Status;
        std::string Message;
    };
    const std::string manifest = m_scratch.File("m.json");
    const Case cases[] = {
        {{"run"}, 2, "run: which manifest?"},
        {{"run", manifest, "--size"}, 2, "--size needs a value"},
        {{"run", manifest, "--size", "1280"}, 2, "not a window size: 1280"},
        {{"run", manifest, "--size", "0x0"}, 2, "not a window size: 0x0"},
        {{"run", manifest, "--size", "640x480x2"}, 2, "not a window size"},
        {{"run", manifest, "--fullscreen"}, 2, "unexpected argument --fullscreen"},
        {{"run", manifest, manifest}, 2, "unexpected argument"},
        {{"run", m_scratch.File("none.json"), "--engine", m_engine}, 1, "none.json"},
        {{"run", m_scratch.File("bad.json"), "--engine", m_engine}, 1, "\"sideways\""},
        {{"run", manifest, "--engine", m_scratch.File("no-engine")}, 1, "no-engine: no engine there"},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& argument : c.Arguments)
            name += argument + " ";
        SCOPED_TRACE(name);
        std::string err;
        EXPECT_EQ(Pack(c.Arguments, &err), c.Status);
        EXPECT_NE(err.find(c.Message), std::string::npos) << err;
        EXPECT_FALSE(testing::Exists(m_log));
        EXPECT_TRUE(TempFolderEmpty());
    }
}

TEST_F(RunCommand, WithoutADisplayItSaysSoInsteadOfStartingTheEngine)
{
    const ScopedVariable display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
        platform("QT_QPA_PLATFORM", nullptr);
    std::string err;
    EXPECT_EQ(Pack({"run", m_scratch.File("m.json"), "--engine", m_engine}, &err), 1);
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    EXPECT_FALSE(testing::Exists(m_log));
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(RunCommand, TheSaverPlaysFromAPrivateFolderThatGoesWithTheEnginesStatus)
{
    // The manifest's settings count, not what a settings dialog once stored for a saver of the
    // same name: a store of the run's own, unless one is named.
    struct Case {
        std::vector<std::string> Size;
        const char* Store;  // LUMIVANE_REGISTRY
        const char* Expected;
        const char* ExpectedStore;
    };
    const Case cases[] = {
        {{}, nullptr, "--windowed 1280x720", "FOLDER/settings.reg"},
        {{"--size", "640X480"}, "", "--windowed 640x480", "FOLDER/settings.reg"},
        {{}, "/somewhere/mine.reg", "--windowed 1280x720", "/somewhere/mine.reg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        const ScopedVariable store("LUMIVANE_REGISTRY", c.Store);
        std::vector<std::string> arguments{"run", m_scratch.File("m.json"), "--engine", m_engine};
        arguments.insert(arguments.end(), c.Size.begin(), c.Size.end());
        EXPECT_EQ(Pack(arguments), 3);
        const std::string log = ReadText(m_log);
        EXPECT_NE(log.find(std::string("args: ") + c.Expected + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find("mode: 700\n"), std::string::npos) << log;
        EXPECT_NE(log.find("tail: KORDex.sig"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("store: ") + c.ExpectedStore + "\n"), std::string::npos) << log;
        EXPECT_TRUE(TempFolderEmpty());
        std::filesystem::remove(m_log);
    }
}

TEST_F(RunCommand, AnEngineThatCannotStartIsAnErrorAndLeavesNothing)
{
    // Executable, but nothing the system can start: no interpreter line.
    const std::string engine = m_scratch.File("broken");
    WriteText(engine, "not a program\n");
    ::chmod(engine.c_str(), 0755);
    std::string err;
    EXPECT_EQ(Pack({"run", m_scratch.File("m.json"), "--engine", engine}, &err), 1);
    EXPECT_NE(err.find("cannot start"), std::string::npos) << err;
    EXPECT_TRUE(TempFolderEmpty());
}

// The tool as a process, in a process group of its own as a terminal's foreground job is: a
// signal to the group (Ctrl-C, a closed terminal) or to the tool alone (kill) reaches the
// engine once, through the tool, and the engine ends in order; then the folder goes. A
// second signal would end the real engine at once: it must not be in the tool's group,
// which the terminal signals as a whole. (Two signals in quick succession may arrive as
// one, so the count in the log alone would not show that.)
TEST_F(RunCommand, ASignalReachesTheEngineOnceAndTheFolderGoes)
{
    const std::string engine = WriteEngine("slow-engine", "n=0\ntrap 'n=$((n+1)); echo signal >> \"" + m_log +
                                                              "\"' INT TERM HUP\n"
                                                              "echo \"started in group $(cut -d' ' -f5 /proc/$$/stat)\" > \"" +
                                                              m_log + "\"\n"
                                                              "while [ $n -eq 0 ]; do sleep 0.05; done\n"
                                                              // Room for a later second signal to show.
                                                              "sleep 0.3\nexit 0\n");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const bool toGroup : {true, false}) {
            SCOPED_TRACE(std::to_string(signal) + (toGroup ? " to the group" : " to the tool"));
            std::filesystem::remove(m_log);
            QProcess tool;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(m_temp));
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            tool.setProcessEnvironment(environment);
            tool.setChildProcessModifier([] { ::setpgid(0, 0); });
            tool.start(QStringLiteral(LUMIVANE_PACK_PATH),
                       {QStringLiteral("run"), QString::fromStdString(m_scratch.File("m.json")),
                        QStringLiteral("--engine"), QString::fromStdString(engine)});
            ASSERT_TRUE(tool.waitForStarted());
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (ReadText(m_log).find("started") == std::string::npos && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_NE(ReadText(m_log).find("started"), std::string::npos) << tool.readAllStandardError().toStdString();
            const pid_t pid = static_cast<pid_t>(tool.processId());
            ::kill(toGroup ? -pid : pid, signal);
            ASSERT_TRUE(tool.waitForFinished(20000));
            EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
            const std::string log = ReadText(m_log);
            const std::string toolsGroup = "started in group " + std::to_string(pid) + "\n";
            EXPECT_EQ(log.rfind("started in group ", 0), 0u) << log;
            EXPECT_EQ(log.find(toolsGroup), std::string::npos) << log;
            EXPECT_EQ(log.substr(log.find('\n') + 1), "signal\n");
            EXPECT_TRUE(TempFolderEmpty());
        }
    }
}

}  // namespace
}  // namespace lumivane::pack
