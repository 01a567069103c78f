#pragma once

#include <ostream>
#include <string>

namespace lumivane::pack {

// `lumivane-pack install SAVER.scr`: copies the saver to $XDG_DATA_HOME/lumivane/savers/
// (~/.local/share/lumivane/savers/) and, when the user has XScreenSaver's settings file
// (~/.xscreensaver), adds it to the list of savers there under its saver name. The file is
// edited in place (a backup of the old one is kept as ~/.xscreensaver.bak); every other
// line stays as it was. Installing again replaces the copy and its entry.
int InstallSaver(const std::string& saver, std::ostream& out, std::ostream& err);

// `lumivane-pack uninstall SAVER`: SAVER is the installed file's name or the path of the
// saver that was installed. Takes its entry out of ~/.xscreensaver and deletes the copy.
int UninstallSaver(const std::string& saver, std::ostream& out, std::ostream& err);

// The folder installed savers go to.
std::string InstalledSaversFolder();
// The file name a saver is installed under: letters, digits, '.', '-' and '_' of its own
// name (others become '_'), ending in ".scr" so that it always runs as a saver.
std::string InstalledFileName(const std::string& saverPath);
// The path as a word of a shell command line: as it is when it holds only harmless
// characters, else in single quotes.
std::string ShellWord(const std::string& text);

}  // namespace lumivane::pack
