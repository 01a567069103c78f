/*
 * Plays one transition effect between two pictures on a virtual clock and turns what it presents
 * into PNG files, an animated GIF or both. The command line is first read into one struct and
 * checked as a whole; then the clock is installed, the random generator seeded and the scene
 * composed, in that order, before the run starts. Each presented frame updates the snapshots asked
 * for by time and, for a series, goes through a sampler that hands out numbered frames to the GIF
 * and PNG writers. A write error inside those callbacks is kept in a shared string, aborts the run
 * and is reported after it. Helpers return an error text or false, and the command turns that into
 * a message and an exit status.
 */
#include "effect/Cli.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Clock.h"
#include "common/Random.h"
#include "effect/FrameNames.h"
#include "effect/FrameSampler.h"
#include "effect/GifEncoder.h"
#include "effect/SaverScene.h"
#include "platform/QtImage.h"
#include "trans/EffectCatalogue.h"
#include "trans/EffectSpeed.h"
#include "trans/TransitionEngine.h"
#include "trans/TransitionFlags.h"

namespace lumivane::effect {

namespace {

constexpr int kUsageError = 2;
constexpr int kFileError = 1;

constexpr int kDefaultFps = 25;
// The limit for PNG series. The lower GIF limit is checked only once all arguments are read, since
// --gif may come after --fps.
constexpr int kMaxFps = 240;
// GIF delays count hundredths of a second, and players show frames of less than two of
// them at their own, much slower, pace.
constexpr int kMaxGifFps = 50;
constexpr long long kDefaultHoldMs = 1000;
// Qt's PNG quality: 80 selects zlib level 1.
constexpr int kPngQuality = 80;

constexpr const char* kUsage =
    "usage: lumivane-effect --effect N --old OLD --new NEW [--duration MS | --speed S]\n"
    "                       [--size WxH] [--mode MODE] [--old-mode MODE] [--new-mode MODE]\n"
    "                       [--background #RRGGBB] [--seed S]\n"
    "                       [--gif OUT.gif] [--frames DIR|PATTERN] [--fps N] [--hold MS]\n"
    "                       [--out DIR [--at T]...]\n"
    "       lumivane-effect --list | --help | --version\n";

// Help was asked for, so the usage goes to standard output here; after a wrong argument the same
// text goes to standard error.
void PrintHelp()
{
    std::fputs(kUsage, stdout);
    std::fputs(
        "\n"
        "Plays one transition effect from picture OLD to picture NEW with the engine's own code on a\n"
        "virtual clock, on a screen composed as the saver composes it, and writes its frames.\n"
        "  N        0 = cut, 1..120 or a name from the catalogue (--list), anything else = random\n"
        "  MS       the transition's duration in milliseconds; or S, the saver's speed 1 (smooth)\n"
        "           to 10 (fast); default speed 4 (4000 ms)\n"
        "  WxH      the screen; default the size of NEW. Both pictures are sized and placed on it\n"
        "  MODE     by the size mode: fit (default), stretch, actual, actual-random, shrink,\n"
        "           shrink-random, fill, or the number 0..6; uncovered parts show the background\n"
        "           (default #000000); --old-mode and --new-mode give one picture its own mode,\n"
        "           as an item's own size mode does\n"
        "  S        a seed for the random generator (random effects and positions), for repeatable\n"
        "           frames\n"
        "Outputs (at least one):\n"
        "  --gif OUT.gif         the whole effect as an animated GIF at N frames a second (--fps,\n"
        "                        default 25, at most 50), the final picture held for --hold MS\n"
        "                        (default 1000)\n"
        "  --frames DIR          DIR/frame-0000.png, frame-0001.png, ... at --fps frames a second;\n"
        "  --frames PATTERN      or names from a pattern with one number field: out/f-%04d.png\n"
        "  --out DIR             DIR/at-T.png for every --at T (the frame shown T ms after the start)\n"
        "                        and DIR/final.png\n"
        "Folders are made as needed. Exit status: 0 done, 1 a picture could not be read or a file\n"
        "not written, 2 wrong arguments. See lumivane-effect(1).\n",
        stdout);
}

void PrintList()
{
    for (const EffectInfo& effect : EffectCatalogue())
        std::printf("%3d  %s\n", effect.Number, effect.Name);
}

// The size mode names, as manifests take them (docs/manifest.md).
struct NamedMode {
    const char* Name;
    int Mode;
};
constexpr NamedMode kSizeModes[] = {{"fit", 0},    {"stretch", 1},       {"actual", 2}, {"actual-random", 3},
                                    {"shrink", 4}, {"shrink-random", 5}, {"fill", 6}};

// The optional fields keep "not given" apart from a given zero: a duration of 0 and effect 0 are
// both valid requests.
struct Arguments {
    std::optional<int> Effect;
    std::optional<std::int32_t> Duration;
    std::optional<int> Speed;
    std::string OldPath, NewPath;
    std::optional<Size> ScreenSize;
    std::int32_t SizeMode = 0;
    std::optional<std::int32_t> OldSizeMode;
    std::optional<std::int32_t> NewSizeMode;
    // Already turned round to 0x00BBGGRR by ParseColor, not the #RRGGBB order of the command line.
    std::uint32_t BackgroundBgr = 0;
    std::optional<std::uint32_t> Seed;
    std::string OutDir;
    // In the order given, duplicates included; they fall together later, when the times become the
    // keys of a map.
    std::vector<long long> At;
    std::string GifPath;
    std::optional<FrameNames> Frames;
    std::optional<int> Fps;
    long long HoldMs = kDefaultHoldMs;
};

// Takes the whole text as one decimal number within min and max, both included. Trailing
// characters, as in "25fps", and empty text give no value. As strtoll does the reading, leading
// white space and a sign are accepted.
std::optional<long long> ParseInteger(const std::string& text, long long min, long long max)
{
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || end == text.c_str() || *end != '\0' || value < min || value > max)
        return std::nullopt;
    return value;
}

// Compares byte by byte. The casts to unsigned char are needed because tolower is undefined for
// negative values, which plain char can give for non-ASCII bytes.
bool EqualNoCase(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A size mode by its name (any letter case) or its number.
std::optional<std::int32_t> ParseSizeMode(const std::string& text)
{
    // Any 32-bit number is passed on as it is, also one outside the table's 0 to 6; only names are
    // checked against the table.
    if (const auto number = ParseInteger(text, std::numeric_limits<std::int32_t>::min(),
                                          std::numeric_limits<std::int32_t>::max()))
        return static_cast<std::int32_t>(*number);
    for (const NamedMode& mode : kSizeModes)
        if (EqualNoCase(text, mode.Name))
            return mode.Mode;
    return std::nullopt;
}

// Tries a number first, then the two fixed words, then the catalogue's names in any letter case. A
// number is not checked against the catalogue, because one outside it stands for a random effect.
std::optional<int> ParseEffect(const std::string& text)
{
    constexpr long long kIntMax = std::numeric_limits<std::int32_t>::max();
    constexpr long long kIntMin = std::numeric_limits<std::int32_t>::min();
    if (const auto number = ParseInteger(text, kIntMin, kIntMax))
        return static_cast<int>(*number);
    if (EqualNoCase(text, "cut"))
        return 0;
    // -1 is simply a number outside the catalogue, the same as if the user had typed -1.
    if (EqualNoCase(text, "random"))
        return -1;
    for (const EffectInfo& effect : EffectCatalogue())
        if (EqualNoCase(text, effect.Name))
            return effect.Number;
    return std::nullopt;
}

std::optional<Size> ParseSize(const std::string& text)
{
    // Splits at the first x: "1920x1080" gives "1920" and "1080". With "10x20x30" the second part
    // is "20x30", which ParseInteger refuses, and so is an empty side as in "x1080".
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return std::nullopt;
    // A GIF's sides are 16-bit numbers.
    const auto width = ParseInteger(text.substr(0, x), 1, 65535);
    const auto height = ParseInteger(text.substr(x + 1), 1, 65535);
    if (!width || !height)
        return std::nullopt;
    return Size{static_cast<int>(*width), static_cast<int>(*height)};
}

std::optional<std::uint32_t> ParseColor(const std::string& text)
{
    // Each digit is checked beforehand because strtoul alone would also take a sign, white space
    // or a 0x prefix, and would stop silently at a bad character.
    if (text.size() != 7 || text[0] != '#' ||
        !std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    // For "#336699" this is 0x336699; swapping the outer bytes below gives 0x996633.
    const auto rgb = static_cast<std::uint32_t>(std::strtoul(text.c_str() + 1, nullptr, 16));
    // The package's colour form is blue-first.
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// Returns an error message, or an empty string when the arguments are usable.
std::string ParseArguments(int argc, char** argv, Arguments& args)
{
    // Each option listed here takes exactly one value. A new option needs both an entry here and a
    // branch below: without the entry it is refused as unknown, and without the branch its value
    // is silently dropped.
    static const char* const kOptions[] = {"--effect", "--duration", "--speed", "--old",  "--new",
                                           "--size",   "--mode",     "--old-mode", "--new-mode", "--background", "--seed", "--out",
                                           "--at",     "--gif",      "--frames", "--fps", "--hold"};
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (std::find(std::begin(kOptions), std::end(kOptions), name) == std::end(kOptions))
            return "unknown argument " + name;
        // The name is checked before this, so a mistyped last argument is reported as unknown and
        // not as lacking a value.
        if (i + 1 >= argc)
            return "missing value after " + name;
        // Steps over the value as well, whatever it looks like: in "--old --new" the text "--new"
        // is taken as the path of the old picture.
        const std::string value = argv[++i];
        const auto got = [&value] { return ", got '" + value + "'"; };
        if (name == "--effect") {
            // Assigns and tests in one go. The test is whether there is a value, so effect 0
            // passes.
            if (!(args.Effect = ParseEffect(value)))
                return "unknown effect '" + value + "': give a number 0..120 or a name (lumivane-effect --list)";
        } else if (name == "--duration") {
            const auto duration = ParseInteger(value, 0, std::numeric_limits<std::int32_t>::max());
            if (!duration)
                return "--duration wants a number of milliseconds (0 or more)" + got();
            args.Duration = static_cast<std::int32_t>(*duration);
        } else if (name == "--speed") {
            const auto speed = ParseInteger(value, kMinEffectSpeed, kMaxEffectSpeed);
            if (!speed)
                return "--speed wants a speed from 1 (smooth) to 10 (fast)" + got();
            args.Speed = static_cast<int>(*speed);
        } else if (name == "--size") {
            if (!(args.ScreenSize = ParseSize(value)))
                return "--size wants WIDTHxHEIGHT, each 1 to 65535, such as 1920x1080" + got();
        } else if (name == "--mode" || name == "--old-mode" || name == "--new-mode") {
            const std::optional<std::int32_t> mode = ParseSizeMode(value);
            if (!mode)
                return name + " wants fit, stretch, actual, actual-random, shrink, shrink-random, fill or a number" +
                       got();
            if (name == "--mode")
                args.SizeMode = *mode;
            else if (name == "--old-mode")
                args.OldSizeMode = *mode;
            else
                args.NewSizeMode = *mode;
        } else if (name == "--background") {
            const auto color = ParseColor(value);
            if (!color)
                return "--background wants a colour #RRGGBB" + got();
            args.BackgroundBgr = *color;
        } else if (name == "--seed") {
            // Parsed as a 64-bit number, so the whole unsigned 32-bit range fits before it is
            // narrowed.
            const auto seed = ParseInteger(value, 0, std::numeric_limits<std::uint32_t>::max());
            if (!seed)
                return "--seed wants an integer from 0 to 4294967295" + got();
            args.Seed = static_cast<std::uint32_t>(*seed);
        } else if (name == "--at") {
            // Limited to 32 bits because it is compared with a difference of two 32-bit clock
            // readings.
            const auto at = ParseInteger(value, 0, std::numeric_limits<std::uint32_t>::max());
            if (!at)
                return "--at wants a number of milliseconds (0 or more)" + got();
            args.At.push_back(*at);
        } else if (name == "--fps") {
            const auto fps = ParseInteger(value, 1, kMaxFps);
            if (!fps)
                return "--fps wants a number of frames a second from 1 to " + std::to_string(kMaxFps) + got();
            args.Fps = static_cast<int>(*fps);
        } else if (name == "--hold") {
            // The longest hold is 65535 hundredths of a second, the most a GIF's 16-bit delay
            // field can carry.
            const auto hold = ParseInteger(value, 0, 655350);
            if (!hold)
                return "--hold wants a number of milliseconds from 0 to 655350" + got();
            args.HoldMs = *hold;
        } else if (name == "--frames") {
            std::string error;
            if (!(args.Frames = FrameNames::Parse(value, error)))
                return error;
        } else if (value.empty()) {
            // Only --old, --new, --out and --gif get this far down the chain, so this one test
            // covers all four. It must stay ahead of their branches.
            return name + " wants a file name";
        } else if (name == "--old") {
            args.OldPath = value;
        } else if (name == "--new") {
            args.NewPath = value;
        } else if (name == "--out") {
            args.OutDir = value;
        } else if (name == "--gif") {
            args.GifPath = value;
        }
    }
    // Checks that involve more than one option wait until the loop is over, so the order of the
    // options does not matter. An option given twice keeps its last value, except --at, which
    // collects them.
    if (!args.Effect)
        return "--effect is required";
    if (args.Duration && args.Speed)
        return "give --duration or --speed, not both";
    if (args.OldPath.empty() || args.NewPath.empty())
        return "--old and --new are required";
    if (args.OutDir.empty() && args.GifPath.empty() && !args.Frames)
        return "nothing to write: give --gif, --frames or --out";
    if (!args.At.empty() && args.OutDir.empty())
        return "--at needs --out";
    if (!args.GifPath.empty() && args.Fps && *args.Fps > kMaxGifFps)
        return "--fps: a GIF plays at most " + std::to_string(kMaxGifFps) + " frames a second";
    return {};
}

// True when both names lead to the same existing file.
bool SameFile(const std::string& a, const std::string& b)
{
    // Compares device and inode rather than names, so links and different spellings of a path are
    // recognised. A file that does not exist yet matches nothing, which lets new output names
    // through.
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Makes the folder a file goes to; the error names the file.
bool MakeParentFolder(const std::string& path, std::string& error)
{
    // A bare file name resolves to the current folder. mkpath also succeeds when the folder is
    // already there.
    const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    if (QDir().mkpath(folder))
        return true;
    error = "cannot write " + path + ": cannot create the folder " + folder.toStdString();
    return false;
}

// Shows how far a long run has got, on standard error: one line updated in place on a
// terminal, else a line every tenth.
class Progress {
public:
    // The duration is raised to at least 1 because Update divides by it, and a run of 0 ms is
    // allowed.
    Progress(bool enabled, std::uint32_t durationMs)
        : m_enabled(enabled), m_durationMs(std::max<std::uint32_t>(1, durationMs)), m_terminal(::isatty(2) == 1)
    {
    }
    void Update(std::uint32_t timeMs, int frames)
    {
        if (!m_enabled)
            return;
        // The product is made in 64 bits; in 32 it would overflow after some 11.9 hours of effect
        // time. The cap keeps a time past the nominal duration at 100.
        const int percent = static_cast<int>(std::min<std::uint64_t>(100, std::uint64_t{timeMs} * 100 / m_durationMs));
        // A terminal gets a new text for each new percent, a log only when the tens change: after
        // 30, 37 is skipped and 40 is printed. As -1 / 10 is 0 in C++, a log shows nothing below
        // 10%, while a terminal starts at 0%.
        if (m_terminal ? percent == m_shown : percent / 10 == m_shown / 10)
            return;
        m_shown = percent;
        std::fprintf(stderr, m_terminal ? "\rlumivane-effect: %3d%% (%d frames)" : "lumivane-effect: %d%% (%d frames)\n",
                     percent, frames);
        std::fflush(stderr);
    }
    // The run may end before its nominal duration (the counted effects): it still ends at 100%.
    void Done(int frames)
    {
        if (!m_enabled)
            return;
        // Leaves out the line when Update has already shown 100%. The newline below is still
        // needed on a terminal, where the progress text has not ended its line.
        if (m_shown < 100)
            std::fprintf(stderr, m_terminal ? "\rlumivane-effect: 100%% (%d frames)" : "lumivane-effect: 100%% (%d frames)\n",
                         frames);
        if (m_terminal)
            std::fputs("\n", stderr);
    }

private:
    bool m_enabled;
    std::uint32_t m_durationMs;
    bool m_terminal;
    int m_shown = -1;
};

// The animated GIF: each sample is written once the next one tells how long it stays.
class GifOutput {
public:
    // The encoder's write callback holds this object's address, so the object has to stay where it
    // was built; the caller therefore constructs it in place.
    GifOutput(const std::string& path, Size size, std::uint32_t periodUs, long long holdMs)
        : m_path(path), m_file(QString::fromStdString(path)), m_periodUs(periodUs), m_holdMs(holdMs),
          m_encoder(size, [this](const std::uint8_t* data, std::size_t count) {
              // A partial write counts as a failure, so the encoder hears of a full disk at once.
              return m_file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(count)) ==
                     static_cast<qint64>(count);
          })
    {
    }

    // QSaveFile writes to a temporary file until commit, so opening it leaves an existing file of
    // that name as it was.
    bool Open(std::string& error)
    {
        if (!MakeParentFolder(m_path, error))
            return false;
        if (m_file.open(QIODevice::WriteOnly))
            return true;
        error = "cannot write " + m_path + ": " + m_file.errorString().toStdString();
        return false;
    }

    // Holds back one frame: each call encodes the previous frame, whose delay is now known, and
    // keeps the new one. A gap between the indices simply makes the previous frame stay longer.
    bool Add(const Bitmap32& frame, int index)
    {
        // The first call has nothing pending and only stores its frame.
        if (m_pendingIndex >= 0 && !m_encoder.AddFrame(m_pending, Centiseconds(index) - Centiseconds(m_pendingIndex)))
            return false;
        m_pending = frame;
        m_pendingIndex = index;
        return true;
    }

    // The last frame stays for the hold time (at least its own frame time); then the file
    // replaces whatever had that name.
    bool Finish(std::string& error)
    {
        const int ownCs = Centiseconds(m_pendingIndex + 1) - Centiseconds(m_pendingIndex);
        // Rounds to the nearest hundredth of a second: 1000 ms gives 100. At 25 frames a second a
        // frame's own time is 4, so a hold of 0 still leaves the last frame up for 4.
        const int holdCs = static_cast<int>((m_holdMs + 5) / 10);
        // The order matters: last frame, then the encoder's ending, then the commit. A failure at
        // one step skips those after it, so an incomplete GIF does not take the final name. With
        // no frame at all this is an error too.
        if (m_pendingIndex < 0 || !m_encoder.AddFrame(m_pending, std::max(ownCs, holdCs)) || !m_encoder.Finish() ||
            !m_file.commit()) {
            error = "cannot write " + m_path + ": " + m_file.errorString().toStdString();
            return false;
        }
        return true;
    }

    std::string Error() const { return "cannot write " + m_path + ": " + m_file.errorString().toStdString(); }
    int FrameCount() const { return m_encoder.FrameCount(); }

private:
    // Sample times in hundredths of a second, rounded from the exact period, so the delays
    // add up to the run's time whatever the frame rate.
    int Centiseconds(int index) const
    {
        // At 30 frames a second the period is 33333 us, so frames 0 to 3 fall at 0, 3, 7 and 10,
        // and the delays are 3, 4 and 3. Rounding each delay by itself would give 3, 3 and 3 and
        // let the GIF run fast.
        return static_cast<int>((static_cast<std::uint64_t>(index) * m_periodUs + 5000) / 10000);
    }

    std::string m_path;
    QSaveFile m_file;
    std::uint32_t m_periodUs;
    long long m_holdMs;
    GifEncoder m_encoder;
    Bitmap32 m_pending;
    // -1 means that no frame has been added yet.
    int m_pendingIndex = -1;
};

// A frame as a PNG file. Frames come by the hundred: zlib's fastest level writes them in
// a fraction of the default's time, for files a little larger.
bool WritePng(const Bitmap32& frame, const std::string& path)
{
    // The format is named outright, so the file is a PNG whatever the extension in the user's
    // pattern.
    QImageWriter writer(QString::fromStdString(path), "png");
    writer.setQuality(kPngQuality);
    // An empty picture counts as a failed write, which the callers report with the file's name.
    return !frame.IsEmpty() && writer.write(ToQImage(frame));
}

int Fail(const std::string& message, int status)
{
    std::fprintf(stderr, "lumivane-effect: %s\n", message.c_str());
    return status;
}

}  // namespace

int RunEffectCommand(int argc, char** argv)
{
    // Looks through the whole command line before parsing, so these options work without the
    // required ones and win over errors elsewhere. The first of them found decides.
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
        std::fputs(kUsage, stderr);
        return kUsageError;
    }
    const std::int32_t duration =
        args.Duration ? *args.Duration : EffectSpeedDuration(args.Speed.value_or(kDefaultEffectSpeed));
    // True when evenly spaced frames are wanted, for a GIF or numbered PNGs; --at and the final
    // picture alone do not need the sampler.
    const bool series = !args.GifPath.empty() || args.Frames;
    const int fps = args.Fps.value_or(kDefaultFps);
    // Rounded to the nearest microsecond: 25 frames a second give 40000, 30 give 33333 and 240
    // give 4167.
    const auto periodUs = static_cast<std::uint32_t>((1000000 + fps / 2) / fps);
    // A frame series is paced like a display of its frame rate, as the saver paces its
    // frames to its monitor's; only --at frames alone run unpaced, as fast as the effect goes.
    const std::uint32_t pacingUs = series || args.Fps ? periodUs : 0;

    // Never write over an input picture.
    const auto isInput = [&args](const std::string& path) {
        return SameFile(path, args.OldPath) || SameFile(path, args.NewPath);
    };
    const auto refuseInput = [&](const std::string& path) {
        return Fail("will not write " + path + ": it is one of the pictures read", kUsageError);
    };
    // The GIF's name is known now, so it is refused before any work. PNG names are checked one by
    // one as they are about to be written.
    if (!args.GifPath.empty() && isInput(args.GifPath))
        return refuseInput(args.GifPath);

    // Declared before the guard, so that on each way out the guard uninstalls the clock before it
    // is destroyed.
    VirtualClock clock(0);
    InstallClock(&clock);
    struct ClockGuard {
        ~ClockGuard() { InstallClock(nullptr); }
    } clockGuard;
    // The composition draws random positions from the same generator as the effects.
    if (args.Seed)
        RandomSeed(*args.Seed);
    else
        Randomize();

    std::string error;
    SceneRequest request;
    request.OldPath = args.OldPath;
    request.NewPath = args.NewPath;
    request.ScreenSize = args.ScreenSize;
    request.SizeMode = args.SizeMode;
    request.OldSizeMode = args.OldSizeMode;
    request.NewSizeMode = args.NewSizeMode;
    request.BackgroundBgr = args.BackgroundBgr;
    const std::optional<SaverScene> scene = ComposeSaverScene(request, error);
    if (!scene)
        return Fail(error, kFileError);
    const Size screen = scene->NewFrame.GetSize();
    // Sizes from --size are within this limit already; this catches a screen that took its size
    // from a large picture.
    if (!args.GifPath.empty() && (screen.Width > 65535 || screen.Height > 65535))
        return Fail("a GIF is at most 65535 pixels a side, and " + args.NewPath + " is " +
                        std::to_string(screen.Width) + "x" + std::to_string(screen.Height) + ": give --size",
                    kUsageError);

    std::optional<QDir> outDir;
    if (!args.OutDir.empty()) {
        outDir = QDir(QString::fromStdString(args.OutDir));
        if (!QDir().mkpath(outDir->absolutePath()))
            return Fail("cannot create the folder " + args.OutDir, kFileError);
    }
    std::optional<GifOutput> gif;
    if (!args.GifPath.empty()) {
        gif.emplace(args.GifPath, screen, periodUs, args.HoldMs);
        if (!gif->Open(error))
            return Fail(error, kFileError);
    }

    // The frames at --at times: the last frame presented at or before each. Frames arrive
    // in time order, so a later frame simply replaces an earlier one.
    std::map<long long, Bitmap32> snapshots;
    // Starts from the old picture, which is what shows until the first frame arrives. A time given
    // twice makes one entry and so one file.
    for (long long at : args.At)
        snapshots[at] = scene->OldFrame;
    Bitmap32 lastFrame = scene->OldFrame;
    int presented = 0;
    // The number that really ran, which a random request does not tell beforehand. It is filled in
    // by the callback given to the run.
    int effectRun = -1;
    std::string writeError;
    int seriesFrames = 0;
    std::string lastFolder;
    // Writes one numbered PNG and returns an empty string on success. The folder is made only when
    // it differs from the last one, which saves a file system call for each frame of a long
    // series.
    const auto WriteSeriesFrame = [&](const Bitmap32& frame, const std::string& name) -> std::string {
        if (isInput(name))
            return "will not write " + name + ": it is one of the pictures read";
        std::string failure;
        const std::string folder = QFileInfo(QString::fromStdString(name)).path().toStdString();
        if (folder != lastFolder && !MakeParentFolder(name, failure))
            return failure;
        lastFolder = folder;
        return WritePng(frame, name) ? std::string{} : "cannot write " + name;
    };
    // Progress appears from about 50 frames on, duration times rate over 1000: 4000 ms at 25 a
    // second is 100 frames and shows it, 1000 ms is 25 and stays quiet. The product is made in 64
    // bits, as a long duration would overflow an int.
    Progress progress(series && static_cast<std::uint64_t>(duration) * static_cast<std::uint64_t>(fps) >= 50 * 1000u,
                      static_cast<std::uint32_t>(duration));

    // Read from the virtual clock; the times of snapshots, samples and the final report count from
    // here.
    const std::uint32_t start = MsClock();
    FrameSampler sampler(periodUs, start, scene->OldFrame,
                         [&](const Bitmap32& frame, int index, std::uint32_t timeMs) {
                             // After the first error nothing more is written, so the message
                             // reported is that of the original failure.
                             if (!writeError.empty() || !series)
                                 return;
                             if (gif && !gif->Add(frame, index))
                                 writeError = gif->Error();
                             if (args.Frames && writeError.empty())
                                 writeError = WriteSeriesFrame(frame, args.Frames->NameOf(index));
                             ++seriesFrames;
                             progress.Update(timeMs, seriesFrames);
                             // A file that cannot be written ends the run at the next frame.
                             if (!writeError.empty())
                                 TransitionAbort = true;
                         });

    TransitionRunOptions options;
    options.Seed = args.Seed;
    options.FramePeriodUs = pacingUs;
    options.BeforeRelease = [&](const TTransThread& thread) { effectRun = thread.Effect(); };
    const bool ran = RunTransitionNow(
        [&](const Bitmap32& frame) {
            // With --at 100 and frames at 40, 80 and 120 ms, the first two are stored in turn and
            // the third is too late, so the frame of 80 remains. The unsigned subtraction stays
            // right even if the clock wraps.
            const std::uint32_t now = MsClock();
            for (auto& [at, snapshot] : snapshots)
                if (now - start <= at)
                    snapshot = frame;
            if (series)
                sampler.Present(frame, now);
            lastFrame = frame;
            ++presented;
        },
        scene->NewFrame, *args.Effect, duration, {}, scene->OldFrame, {}, options);
    const std::uint32_t endTime = MsClock() - start;
    if (!ran)
        return Fail("the transition could not be started (out of memory?)", kFileError);
    // Tells the sampler when the run ended, which the frames alone do not show. This has to come
    // before the GIF is finished, because the samples still due go through the same callback.
    if (series && writeError.empty())
        sampler.Finish(start + endTime);
    // Comes before the error check so that a message starts on a line of its own and not behind
    // the progress text.
    progress.Done(seriesFrames);
    if (!writeError.empty())
        return Fail(writeError, kFileError);
    // Reached only when all frames were written. The earlier returns leave the GIF uncommitted,
    // and a previous file of that name stays.
    if (gif && !gif->Finish(error))
        return Fail(error, kFileError);

    if (outDir) {
        // Returns 0 or the exit status of a failure already reported, so the loop below can stop
        // at the first file that fails.
        const auto save = [&](const Bitmap32& picture, const QString& path) {
            const std::string name = path.toStdString();
            if (isInput(name))
                return refuseInput(name);
            if (!WritePng(picture, name))
                return Fail("cannot write " + name, kFileError);
            return 0;
        };
        for (const auto& [at, snapshot] : snapshots)
            if (const int status = save(snapshot, outDir->filePath(QStringLiteral("at-%1.png").arg(at))))
                return status;
        if (const int status = save(lastFrame, outDir->filePath(QStringLiteral("final.png"))))
            return status;
    }

    // A number without a catalogue entry gives null here and is reported as a cut.
    const EffectInfo* info = FindEffect(effectRun);
    std::printf("effect %d (%s) on %dx%d: %d frames, ended at %u ms\n", effectRun, info ? info->Name : "cut",
                screen.Width, screen.Height, presented, endTime);
    if (gif)
        std::printf("wrote %s: %d frames at %d a second\n", args.GifPath.c_str(), gif->FrameCount(), fps);
    // The last index is one less than the count, as the names start from index 0.
    if (args.Frames)
        std::printf("wrote %d frames at %d a second: %s to %s\n", seriesFrames, fps, args.Frames->NameOf(0).c_str(),
                    args.Frames->NameOf(seriesFrames - 1).c_str());
    return 0;
}

}  // namespace lumivane::effect
