/*
 * Installs a saver for the current user and takes it out again. InstallSaver checks the package,
 * copies it into the savers folder and then adds a command for the copy to XScreenSaver's
 * settings; UninstallSaver removes the entry first and the copy second. The two share no record of
 * what was installed: both work out the target path with InstalledFileName and the command with
 * ShellWord, so a change to either function would stop older installs from being found. Failures
 * are printed and give status 1.
 */
#include "pack/Install.h"

#include "common/Windows1252.h"

#include "pack/PackageWriter.h"
#include "pack/XScreenSaverPrograms.h"
#include "package/PackageError.h"
#include "package/PackageReader.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace lumivane::pack {

namespace {

// The copy in the savers folder is started by XScreenSaver as `PATH --root`; the engine
// takes the window from XSCREENSAVER_WINDOW.
constexpr const char* kHostArgument = "--root";

// XScreenSaver's own list of savers, used while the user's file has none.
constexpr const char* kAppDefaultsFiles[] = {"/etc/X11/app-defaults/XScreenSaver",
                                             "/usr/share/X11/app-defaults/XScreenSaver"};

// HOME is used only if it is an absolute path; otherwise Qt is asked for the home folder.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? home : QDir::homePath().toStdString();
}

std::string XScreenSaverFile() { return HomeFolder() + "/.xscreensaver"; }

// For messages only. The slash is part of the comparison, so with the home folder /home/a the path
// /home/a/x becomes ~/x, while /home/ab/x is left alone.
std::string Tilde(const std::string& path)
{
    const std::string home = HomeFolder();
    if (!home.empty() && path.rfind(home + "/", 0) == 0)
        return "~" + path.substr(home.size());
    return path;
}

// Links are followed, so a link whose target is gone counts as missing.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string ReadText(const std::string& path)
{
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The first file that can be read wins. One that exists but fails to read is passed over, and with
// none left the result is empty.
std::string DefaultPrograms()
{
    for (const char* path : kAppDefaultsFiles)
        if (Exists(path)) {
            try {
                return ReadText(path);
            } catch (const PackError&) {
            }
        }
    return {};
}

// Replaces ~/.xscreensaver with `text`, keeping the old one as ~/.xscreensaver.bak.
void WriteXScreenSaverFile(const std::string& old, const std::string& text)
{
    const std::string path = XScreenSaverFile();
    // The backup is written first: if that fails, the exception leaves the settings file as it
    // was. Its content is the text the caller read and edited, not a fresh read of the file.
    WriteFileAtomically(path + ".bak", Bytes(old.begin(), old.end()));
    WriteFileAtomically(path, Bytes(text.begin(), text.end()));
}

// The saver's name in the list: the package's SaverName (single-byte Windows-1252 text)
// in UTF-8, or the file's name when the package has none.
std::string ListName(const PackageContents& contents, const std::string& fileName)
{
    const std::string& name = contents.Texts.SaverName;
    // The file name comes from InstalledFileName and so has an extension to cut: "sea.scr" is
    // listed as "sea".
    if (name.empty())
        return fileName.substr(0, fileName.rfind('.'));
    std::u32string unicode;
    for (char c : name)
        unicode.push_back(Windows1252ToUnicode(static_cast<std::uint8_t>(c)));
    return QString::fromUcs4(unicode.data(), qsizetype(unicode.size())).toStdString();
}

}  // namespace

std::string InstalledSaversFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    const std::string data = xdg && xdg[0] == '/' ? std::string(xdg) : HomeFolder() + "/.local/share";
    return data + "/lumivane/savers";
}

// Depends only on the last part of the path, so the source file and its installed copy lead to the
// same name. "My Pics.SCR" becomes "My_Pics.scr".
std::string InstalledFileName(const std::string& saverPath)
{
    std::string name = QFileInfo(QString::fromStdString(saverPath)).fileName().toStdString();
    // Works byte by byte, so a letter that takes two bytes in UTF-8 becomes two underscores.
    for (char& c : name) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
        if (!safe)
            c = '_';
    }
    // Only the last extension goes: "sea.2.scr" leaves "sea.2". A dot in first place does not
    // count as the start of an extension.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    // Leading dots would make the copy a hidden file.
    while (!name.empty() && name.front() == '.')
        name.erase(0, 1);
    // Nothing may be left by now: "..scr" loses its extension, then its remaining dot, and is
    // installed as "saver.scr".
    if (name.empty())
        name = "saver";
    return name + ".scr";
}

// Returns the text as one word for a POSIX shell. Plain paths stay unquoted, while an empty text
// counts as not plain and gives a pair of quotes, so the word is not lost.
std::string ShellWord(const std::string& text)
{
    const bool plain = !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789/._-+,:@%=") == std::string::npos;
    if (plain)
        return text;
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so the quoting is closed, an escaped
    // quote added, and the quoting opened again: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The package is checked before anything is written. The copy is made before the settings are
// changed, so an entry is not added for a copy that could not be written; if the settings then
// fail, the copy stays in place and the status is 1.
int InstallSaver(const std::string& saver, std::ostream& out, std::ostream& err)
{
    PackageContents contents;
    try {
        contents = ReadPackage(saver, false);
    } catch (const PackageError& error) {
        err << "lumivane-pack: " << saver << ": not a saver: " << error.what() << "\n";
        return 1;
    }
    // The engine comes before the package in a saver, so a package at offset 0 has no program in
    // front of it to run.
    if (contents.PackageStart == 0) {
        err << "lumivane-pack: " << saver
            << ": a bare package without the engine; build it with --engine to make a saver\n";
        return 1;
    }

    const std::string folder = InstalledSaversFolder();
    const std::string fileName = InstalledFileName(saver);
    const std::string target = folder + "/" + fileName;
    // The list's value is an X resource: a backslash or a line break in the path would end
    // or change the entry.
    if (target.find_first_of("\\\n\r") != std::string::npos) {
        err << "lumivane-pack: " << folder << ": a folder with a backslash or a line break in its path cannot be used\n";
        return 1;
    }
    try {
        if (!QDir().mkpath(QString::fromStdString(folder)))
            throw PackError("cannot create the folder " + folder);
        const QString source = QFileInfo(QString::fromStdString(saver)).canonicalFilePath();
        // Installing the copy that is already in the folder must not write the file over itself.
        // When no copy exists yet its canonical path is empty, which differs from the source, so
        // the file is written. The mode makes it executable, as the list runs it as a program.
        if (source != QFileInfo(QString::fromStdString(target)).canonicalFilePath())
            WriteFileAtomically(target, ReadFileBytes(saver), 0755);
    } catch (const PackError& error) {
        err << "lumivane-pack: " << error.what() << "\n";
        return 1;
    }
    const std::string name = ListName(contents, fileName);
    out << "installed \"" << name << "\" as " << target << "\n";

    const std::string settings = XScreenSaverFile();
    // Not a failure: the copy is in place and the status is 0. The settings file is not created
    // here; the user is told how to go on, or how to start the saver from other lockers.
    if (!Exists(settings)) {
        out << "XScreenSaver is not set up for this user (no " << Tilde(settings)
            << "); run xscreensaver-settings once and install again to add the saver there.\n"
            << "xsecurelock:  XSECURELOCK_SAVER=" << ShellWord(target) << " xsecurelock\n"
            << "xautolock:    xautolock -locker \"" << ShellWord(target) << " /s\"\n";
        return 0;
    }
    try {
        const std::string old = ReadText(settings);
        // The bare command is passed beside the full entry because UninstallSaver later looks for
        // the program by this same word, without the name or the argument.
        const std::string command = ShellWord(target);
        const std::string text =
            AddXScreenSaverProgram(old, XScreenSaverEntry(name, command + " " + kHostArgument), command, DefaultPrograms());
        // Unchanged text is not written back, so the backup is not replaced by a copy of the
        // current file.
        if (text != old)
            WriteXScreenSaverFile(old, text);
    } catch (const PackError& error) {
        err << "lumivane-pack: " << settings << ": " << error.what() << "\n";
        return 1;
    }
    out << "added to XScreenSaver's savers in " << Tilde(settings) << " (the old file is " << Tilde(settings)
        << ".bak); choose \"" << name << "\" in xscreensaver-settings\n";
    return 0;
}

// The given file is not opened and need not exist: only its name is used, to find the installed
// copy.
int UninstallSaver(const std::string& saver, std::ostream& out, std::ostream& err)
{
    const std::string target = InstalledSaversFolder() + "/" + InstalledFileName(saver);
    const std::string command = ShellWord(target);
    const std::string settings = XScreenSaverFile();
    // Stays 0 when there is no settings file, which the checks below treat as no entry found.
    int removed = 0;
    if (Exists(settings)) {
        try {
            const std::string old = ReadText(settings);
            const std::string text = RemoveXScreenSaverProgram(old, command, &removed);
            // Without a removed entry neither the settings nor their backup is touched.
            if (removed > 0)
                WriteXScreenSaverFile(old, text);
        } catch (const PackError& error) {
            err << "lumivane-pack: " << settings << ": " << error.what() << "\n";
            // Leaves before the copy is deleted, so a failure here does not leave an entry that
            // points to a missing program.
            return 1;
        }
    }
    const bool installed = Exists(target);
    if (installed && ::unlink(target.c_str()) != 0) {
        err << "lumivane-pack: " << target << ": cannot delete: " << std::strerror(errno) << "\n";
        return 1;
    }
    // Either trace is enough for success: if the copy was deleted by hand but its entry remained,
    // removing the entry still gives 0. Only when both are absent is the saver reported as not
    // installed.
    if (!installed && removed == 0) {
        err << "lumivane-pack: " << saver << ": not installed (no " << target << ")\n";
        return 1;
    }
    if (installed)
        out << "deleted " << target << "\n";
    if (removed > 0)
        out << "taken out of XScreenSaver's savers in " << Tilde(settings) << " (the old file is " << Tilde(settings)
            << ".bak)\n";
    return 0;
}

}  // namespace lumivane::pack
