/*
 * Turns the argument list of lumivane-pack into the work of one command and an exit status.
 * RunPackCommand answers help and version requests first, then picks a handler by the first
 * argument. The build and inspect arguments are parsed here, run and quick hand theirs to their
 * own parsers, and install and uninstall share one check. Handlers in this file get the whole list
 * with the command name still at index 0, so their loops start at 1. Argument mistakes end in
 * Usage with status 2, while failures caught in Build and Inspect are reported on the error stream
 * with status 1.
 */
#include "pack/Cli.h"

#include "pack/Inspect.h"
#include "pack/Install.h"
#include "pack/Manifest.h"
#include "pack/Quick.h"
#include "pack/RunCommand.h"
#include "package/PackageError.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>

namespace lumivane::pack {

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  lumivane-pack build MANIFEST.json -o OUT [--engine ENGINE]\n"
    "  lumivane-pack inspect [--json] FILE\n"
    "  lumivane-pack run MANIFEST.json [--size WxH] [--engine ENGINE]\n"
    "  lumivane-pack quick FOLDER -o SAVER.scr [--seconds N] [--order sequential|random|shuffle]\n"
    "                [--effects all|LIST] [--music FILE...] [--captions] [--name NAME] [--engine ENGINE]\n"
    "  lumivane-pack install SAVER.scr\n"
    "  lumivane-pack uninstall SAVER.scr\n"
    "  lumivane-pack --help | --version\n";

constexpr const char* kHelp =
    "lumivane-pack: makes, inspects and installs Lumivane screen savers.\n"
    "\n"
    "  build      write the saver (or bare package) a JSON manifest describes (docs/manifest.md)\n"
    "  inspect    list what a saver or package holds, as text or JSON\n"
    "  run        build the saver a manifest describes into a private temporary file and play\n"
    "             the whole show in a window (1280x720 unless --size says otherwise, smaller\n"
    "             when the screen is); Esc, q or closing the window ends it, the file goes\n"
    "             and the status is the engine's\n"
    "  quick      a ready saver from a folder of pictures, GIFs and videos: name order, or the\n"
    "             order they were taken in when every picture carries its EXIF date; captions\n"
    "             from the file names with --captions; 8 seconds a picture and every effect\n"
    "             unless told otherwise; --effects takes numbers and names, comma-separated\n"
    "  install    copy a saver to ~/.local/share/lumivane/savers/ and add it to XScreenSaver's\n"
    "             list in ~/.xscreensaver (kept as ~/.xscreensaver.bak before the change)\n"
    "  uninstall  take an installed saver out of that list and delete its copy\n"
    "\n"
    "Exit status: 0 done, 1 an error (the message names the file), 2 wrong arguments.\n"
    "See lumivane-pack(1).\n";

// Links and dot segments are resolved, so two spellings of one file compare equal. Qt gives an
// empty string for a path that does not exist, and Build relies on that to tell a new output from
// an existing one.
std::string CanonicalPath(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).canonicalFilePath().toStdString();
}

// Returns the status for wrong arguments, so that a caller can report and leave in one statement.
// An empty message prints the usage text alone.
int Usage(std::ostream& err, const std::string& message)
{
    if (!message.empty())
        err << "lumivane-pack: " << message << "\n";
    err << kUsage;
    return 2;
}

// Parses, reads and checks everything before WritePackage is called, so an error found on the way
// leaves the output untouched.
int Build(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::string manifest, output, engine;
    // An option in last place has no value to take: with "build m.json -o" the first test fails on
    // i + 1, the second on the dash, and "-o" is reported as unexpected. A repeated option
    // overrides the earlier value, but a second manifest is refused.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if ((argument == "-o" || argument == "--engine") && i + 1 < arguments.size())
            (argument == "-o" ? output : engine) = arguments[++i];
        else if (!argument.empty() && argument[0] != '-' && manifest.empty())
            manifest = argument;
        else
            return Usage(err, "build: unexpected argument " + argument);
    }
    // Also reached when a value was given but is empty, as in -o "".
    if (manifest.empty() || output.empty())
        return Usage(err, "build: a manifest and -o OUT are required");
    try {
        // Every error and warning of the manifest at once, in its order; nothing is written
        // when there is an error.
        ManifestReading reading = ReadManifest(manifest);
        // Comes before the overwrite check and the summary, so the manifest's own messages are
        // printed ahead of both.
        ReportManifest(manifest, reading, err);
        // A separate count, because the overwrite check below adds its own error to those of the
        // manifest.
        int errors = reading.ErrorCount();
        // A reference, not a copy: the manifest and the engine join the list in the reading
        // itself, and the loop below then covers them like the other inputs.
        std::vector<std::string>& inputs = reading.Inputs;
        inputs.push_back(manifest);
        if (!engine.empty())
            inputs.push_back(engine);
        // The output never replaces what the saver is made from.
        if (const std::string target = CanonicalPath(output); !target.empty())
            for (const std::string& input : inputs)
                if (CanonicalPath(input) == target) {
                    // Canonical paths are compared, so "a.png", "./a.png" and a symbolic link to
                    // it all count as the same file. An output that does not exist yet has no
                    // canonical path and skips the loop; a missing input gives an empty path,
                    // which cannot equal the non-empty target.
                    err << "lumivane-pack: " << output << ": refusing to write over " << input
                        << ", which the saver is made from; choose another -o\n";
                    // One refusal is enough: the loop stops at the first match, so this check adds
                    // at most one error.
                    ++errors;
                    break;
                }
        // Manifest errors and the refusal above are summed, so one run shows them together: two
        // bad entries and a clashing output give "3 errors; nothing written".
        if (errors > 0) {
            err << "lumivane-pack: " << manifest << ": " << errors << (errors == 1 ? " error" : " errors")
                << "; nothing written\n";
            return 1;
        }
        const PackageDescription& description = reading.Description;
        // EngineBytes is called only for its flag and the bytes are dropped, since WritePackage
        // takes the engine by path. If it throws, the handler below reports it before anything is
        // written.
        if (!engine.empty()) {
            bool wasSaver = false;
            EngineBytes(engine, &wasSaver);
            if (wasSaver)
                err << "lumivane-pack: note: " << engine << " is a saver; its engine part is used\n";
        }
        WritePackage(description, output, engine, &err);
    } catch (const std::exception& error) {
        // Catches every standard exception, so a failure while reading the manifest, the engine or
        // writing the package becomes a message and status 1.
        err << "lumivane-pack: " << error.what() << "\n";
        return 1;
    }
    out << "wrote " << output << "\n";
    return 0;
}

// Flash items play only through the Flash host, which is installed apart from the engine.
void WarnWithoutFlashPlayer(const PackageContents& contents, std::ostream& err)
{
    // The type is compared in upper case with its leading dot, so ".swf" and ".SWF" both count.
    const auto isFlash = [](const TSaverItem& item) {
        const QString type = QString::fromLatin1(item.Type.c_str()).toUpper();
        return type == ".SWF" || type == ".FLA";
    };
    const auto flashItems = std::count_if(contents.Items.begin(), contents.Items.end(), isFlash);
    if (flashItems == 0)
        return;
    // The host is looked for in three places in turn: the environment variable, the folder of the
    // running program, then PATH.
    QString host = qEnvironmentVariable("LUMIVANE_FLASH_HOST");
    if (host.isEmpty()) {
        // /proc/self/exe is a link to the running program, so its canonical path is the program's
        // real folder: a tool in /opt/x/bin looks for /opt/x/bin/lumivane-flash.
        const QString beside = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + "/lumivane-flash";
        host = QFileInfo(beside).isExecutable() ? beside : QStandardPaths::findExecutable("lumivane-flash");
    }
    // The executable test is repeated because a path from the environment has not been tested yet.
    // Such a path is taken as it is: if it cannot be run, the warning appears and the other places
    // are not tried.
    if (host.isEmpty() || !QFileInfo(host).isExecutable())
        err << "lumivane-pack: warning: the package has " << flashItems
            << " Flash item(s), but lumivane-flash is not installed: they will be skipped\n";
}

// The warning about the Flash host does not change the status: a readable package gives 0 either
// way.
int Inspect(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    bool json = false;
    std::string file;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--json")
            json = true;
        else if (file.empty() && !arguments[i].empty() && arguments[i][0] != '-')
            file = arguments[i];
        else
            return Usage(err, "inspect: unexpected argument " + arguments[i]);
    }
    if (file.empty())
        return Usage(err, "inspect: which file?");
    try {
        const PackageContents contents = ReadPackage(file, true);
        // The listing goes to the output stream and the Flash warning to the error stream, so JSON
        // piped into another program stays valid.
        if (json)
            out << QJsonDocument(InspectToJson(contents)).toJson(QJsonDocument::Indented).toStdString();
        else
            InspectToText(contents, out);
        WarnWithoutFlashPlayer(contents, err);
    } catch (const PackageError& error) {
        err << "lumivane-pack: " << file << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}

// install and uninstall take exactly one saver.
int OneSaver(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
             int (*command)(const std::string&, std::ostream&, std::ostream&))
{
    // The list must be the command name and one path. The name in arguments[0] goes into the
    // message, so one check serves both commands.
    if (arguments.size() != 2 || arguments[1].empty() || arguments[1][0] == '-')
        return Usage(err, arguments[0] + ": name one saver");
    return command(arguments[1], out, err);
}

}  // namespace

// The status of the chosen handler is passed on unchanged.
int RunPackCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.empty())
        return Usage(err, "");
    // All arguments are searched, not just the first, so "build m.json --help" prints the help and
    // builds nothing. The first match in the list wins.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            // Help that was asked for goes to the output stream with status 0, unlike Usage, which
            // writes to the error stream and gives 2.
            out << kUsage << "\n" << kHelp;
            return 0;
        }
        if (argument == "--version") {
            out << "lumivane-pack " << LUMIVANE_VERSION << "\n";
            return 0;
        }
    }
    const std::string& command = arguments[0];
    if (command == "build")
        return Build(arguments, out, err);
    if (command == "inspect")
        return Inspect(arguments, out, err);
    if (command == "run") {
        RunOptions options;
        // The parser returns an error text or nothing, and fills the options through the
        // reference. A returned text means failure, and the options are then not used.
        if (const auto error = ParseRunArguments(arguments, options))
            return Usage(err, "run: " + *error);
        return RunInWindow(options, out, err);
    }
    if (command == "quick") {
        QuickOptions options;
        if (const auto error = ParseQuickArguments(arguments, options))
            return Usage(err, "quick: " + *error);
        return QuickSaver(options, out, err);
    }
    if (command == "install")
        return OneSaver(arguments, out, err, &InstallSaver);
    if (command == "uninstall")
        return OneSaver(arguments, out, err, &UninstallSaver);
    return Usage(err, "unknown command " + command);
}

}  // namespace lumivane::pack
