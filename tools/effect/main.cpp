// lumivane-effect: renders frames of one transition effect from two pictures, with the
// engine's own code on a virtual clock that only the effect's sleeps advance.
//
//   lumivane-effect --effect N --duration MS --old OLD.png --new NEW.png --out DIR
//                   [--at T]... [--seed S]
//   lumivane-effect --list | --help | --version
//
// Writes DIR/at-T.png for every --at T (the last frame presented at or before T ms after
// the start; the old picture when none was yet) and DIR/final.png (the picture once the
// transition has ended). N = 0 is the cut, 1..120 the catalogue, anything else a random
// effect; --seed fixes the random generator. Exit status 0 on success, 1 when a picture
// cannot be read or written, 2 for bad arguments.

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Clock.h"
#include "platform/ImageDecoder.h"
#include "trans/EffectCatalogue.h"
#include "trans/TransitionEngine.h"

namespace {

using namespace lumivane;

constexpr int kUsageError = 2;
constexpr int kFileError = 1;

constexpr const char* kUsage =
    "usage: lumivane-effect --effect N --duration MS --old OLD.png --new NEW.png --out DIR\n"
    "                       [--at T]... [--seed S]\n"
    "       lumivane-effect --list | --help | --version\n";

void PrintUsage(FILE* to) { std::fputs(kUsage, to); }

void PrintHelp()
{
    PrintUsage(stdout);
    std::fputs("\n"
               "Renders frames of one transition effect between two pictures with the engine's own code\n"
               "on a virtual clock. Writes DIR/at-T.png for every --at T (the frame shown T ms after the\n"
               "start) and DIR/final.png.\n"
               "  N     0 = cut, 1..120 = the catalogue (--list shows it), anything else = a random effect\n"
               "  MS    the transition's duration in milliseconds\n"
               "  S     a seed for the random generator, for repeatable frames\n"
               "Exit status: 0 done, 1 a picture could not be read or written, 2 wrong arguments.\n"
               "See lumivane-effect(1).\n",
               stdout);
}

void PrintList()
{
    for (const EffectInfo& effect : EffectCatalogue())
        std::printf("%3d  %s\n", effect.Number, effect.Name);
}

struct Arguments {
    std::optional<long long> Effect;
    std::optional<long long> Duration;
    std::string OldPath, NewPath, OutDir;
    std::vector<long long> At;
    std::optional<std::uint32_t> Seed;
};

std::optional<long long> ParseInteger(const char* text, long long min, long long max)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        return std::nullopt;
    return value;
}

// Returns an error message, or an empty string when the arguments are usable.
std::string ParseArguments(int argc, char** argv, Arguments& args)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        static const char* const kOptions[] = {"--effect", "--duration", "--at", "--seed", "--old", "--new", "--out"};
        if (std::find(std::begin(kOptions), std::end(kOptions), name) == std::end(kOptions))
            return "unknown argument " + name;
        if (i + 1 >= argc)
            return "missing value after " + name;
        const char* value = argv[++i];
        constexpr long long kIntMax = std::numeric_limits<std::int32_t>::max();
        constexpr long long kIntMin = std::numeric_limits<std::int32_t>::min();
        if (name == "--effect") {
            if (!(args.Effect = ParseInteger(value, kIntMin, kIntMax)))
                return "--effect wants an integer, got '" + std::string(value) + "'";
        } else if (name == "--duration") {
            if (!(args.Duration = ParseInteger(value, 0, kIntMax)))
                return "--duration wants a number of milliseconds (0 or more), got '" + std::string(value) + "'";
        } else if (name == "--at") {
            const auto at = ParseInteger(value, 0, std::numeric_limits<std::uint32_t>::max());
            if (!at)
                return "--at wants a number of milliseconds (0 or more), got '" + std::string(value) + "'";
            args.At.push_back(*at);
        } else if (name == "--seed") {
            const auto seed = ParseInteger(value, 0, std::numeric_limits<std::uint32_t>::max());
            if (!seed)
                return "--seed wants an integer from 0 to 4294967295, got '" + std::string(value) + "'";
            args.Seed = static_cast<std::uint32_t>(*seed);
        } else if (name == "--old") {
            args.OldPath = value;
        } else if (name == "--new") {
            args.NewPath = value;
        } else if (name == "--out") {
            args.OutDir = value;
        } else {
            return "unknown argument " + name;
        }
    }
    if (!args.Effect)
        return "--effect is required";
    if (!args.Duration)
        return "--duration is required";
    if (args.OldPath.empty() || args.NewPath.empty())
        return "--old and --new are required";
    if (args.OutDir.empty())
        return "--out is required";
    return {};
}

std::optional<Bitmap32> LoadPicture(const std::string& path, std::string& error)
{
    Bitmap32 picture;
    if (!DecodePicture(path, picture)) {
        error = "cannot read picture " + path;
        return std::nullopt;
    }
    return picture;
}

bool SavePicture(const Bitmap32& picture, const QString& path) { return EncodePng(picture, path.toStdString()); }

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            PrintHelp();
            return 0;
        }
        if (argument == "--version") {
            std::printf("lumivane-effect %s\n", LUMIVANE_VERSION);
            return 0;
        }
        if (argument == "--list") {
            PrintList();
            return 0;
        }
    }
    Arguments args;
    if (const std::string error = ParseArguments(argc, argv, args); !error.empty()) {
        std::fprintf(stderr, "lumivane-effect: %s\n", error.c_str());
        PrintUsage(stderr);
        return kUsageError;
    }

    std::string error;
    const std::optional<Bitmap32> oldPicture = LoadPicture(args.OldPath, error);
    const std::optional<Bitmap32> newPicture = oldPicture ? LoadPicture(args.NewPath, error) : std::nullopt;
    if (!oldPicture || !newPicture) {
        std::fprintf(stderr, "lumivane-effect: %s\n", error.c_str());
        return kFileError;
    }
    if (oldPicture->GetSize() != newPicture->GetSize()) {
        std::fprintf(stderr, "lumivane-effect: the pictures differ in size: %s is %dx%d, %s is %dx%d\n",
                     args.OldPath.c_str(), oldPicture->Width(), oldPicture->Height(), args.NewPath.c_str(),
                     newPicture->Width(), newPicture->Height());
        return kUsageError;
    }
    const QDir outDir(QString::fromStdString(args.OutDir));
    if (!QDir().mkpath(outDir.absolutePath())) {
        std::fprintf(stderr, "lumivane-effect: cannot create the folder %s\n", args.OutDir.c_str());
        return kFileError;
    }

    // For each requested time, the last frame presented at or before it. Frames arrive in
    // time order, so a later frame simply replaces an earlier one.
    std::map<long long, Bitmap32> snapshots;
    for (long long at : args.At)
        snapshots[at] = *oldPicture;
    Bitmap32 lastFrame = *oldPicture;
    int frames = 0;
    int effectRun = -1;

    VirtualClock clock(0);
    InstallClock(&clock);
    TransitionRunOptions options;
    options.Seed = args.Seed;
    options.BeforeRelease = [&](const TTransThread& thread) { effectRun = thread.Effect(); };
    const bool ran = RunTransitionNow(
        [&](const Bitmap32& frame) {
            const std::uint32_t now = MsClock();
            for (auto& [at, snapshot] : snapshots)
                if (now <= at)
                    snapshot = frame;
            lastFrame = frame;
            ++frames;
        },
        *newPicture, static_cast<int>(*args.Effect), static_cast<std::int32_t>(*args.Duration), {}, *oldPicture, {},
        options);
    const std::uint32_t endTime = MsClock();
    InstallClock(nullptr);
    if (!ran) {
        std::fprintf(stderr, "lumivane-effect: the transition could not be started (out of memory?)\n");
        return kFileError;
    }

    for (const auto& [at, snapshot] : snapshots) {
        const QString path = outDir.filePath(QStringLiteral("at-%1.png").arg(at));
        if (!SavePicture(snapshot, path)) {
            std::fprintf(stderr, "lumivane-effect: cannot write %s\n", path.toLocal8Bit().constData());
            return kFileError;
        }
    }
    const QString finalPath = outDir.filePath(QStringLiteral("final.png"));
    if (!SavePicture(lastFrame, finalPath)) {
        std::fprintf(stderr, "lumivane-effect: cannot write %s\n", finalPath.toLocal8Bit().constData());
        return kFileError;
    }
    const EffectInfo* info = FindEffect(effectRun);
    std::printf("effect %d (%s): %d frames, ended at %u ms\n", effectRun, info ? info->Name : "cut", frames, endTime);
    return 0;
}
