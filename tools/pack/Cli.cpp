#include "pack/Cli.h"

#include "pack/Inspect.h"
#include "pack/Manifest.h"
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
    "  lumivane-pack inspect [--json] FILE\n";

int Build(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::string manifest, output, engine;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if ((argument == "-o" || argument == "--engine") && i + 1 < arguments.size())
            (argument == "-o" ? output : engine) = arguments[++i];
        else if (!argument.empty() && argument[0] != '-' && manifest.empty())
            manifest = argument;
        else {
            err << "lumivane-pack build: unexpected argument " << argument << "\n" << kUsage;
            return 2;
        }
    }
    if (manifest.empty() || output.empty()) {
        err << kUsage;
        return 2;
    }
    try {
        const PackageDescription description = ParseManifest(manifest);
        WritePackage(description, output, engine);
    } catch (const std::exception& error) {
        err << "lumivane-pack: " << error.what() << "\n";
        return 1;
    }
    out << "wrote " << output << "\n";
    return 0;
}

// Flash items play only through the Flash host, which is installed apart from the engine.
void WarnWithoutFlashPlayer(const PackageContents& contents, std::ostream& err)
{
    const auto isFlash = [](const TSaverItem& item) {
        const QString type = QString::fromLatin1(item.Type.c_str()).toUpper();
        return type == ".SWF" || type == ".FLA";
    };
    const auto flashItems = std::count_if(contents.Items.begin(), contents.Items.end(), isFlash);
    if (flashItems == 0)
        return;
    QString host = qEnvironmentVariable("LUMIVANE_FLASH_HOST");
    if (host.isEmpty()) {
        const QString beside = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + "/lumivane-flash";
        host = QFileInfo(beside).isExecutable() ? beside : QStandardPaths::findExecutable("lumivane-flash");
    }
    if (host.isEmpty() || !QFileInfo(host).isExecutable())
        err << "lumivane-pack: warning: the package has " << flashItems
            << " Flash item(s), but lumivane-flash is not installed: they will be skipped\n";
}

int Inspect(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    bool json = false;
    std::string file;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--json")
            json = true;
        else if (file.empty() && !arguments[i].empty() && arguments[i][0] != '-')
            file = arguments[i];
        else {
            err << "lumivane-pack inspect: unexpected argument " << arguments[i] << "\n" << kUsage;
            return 2;
        }
    }
    if (file.empty()) {
        err << kUsage;
        return 2;
    }
    try {
        const PackageContents contents = ReadPackage(file, true);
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

}  // namespace

int RunPackCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.empty()) {
        err << kUsage;
        return 2;
    }
    if (arguments[0] == "build")
        return Build(arguments, out, err);
    if (arguments[0] == "inspect")
        return Inspect(arguments, out, err);
    if (arguments[0] == "--help" || arguments[0] == "-h") {
        out << kUsage;
        return 0;
    }
    err << "lumivane-pack: unknown command " << arguments[0] << "\n" << kUsage;
    return 2;
}

}  // namespace lumivane::pack
