#pragma once

// Edits the "programs:" list of XScreenSaver's settings file (~/.xscreensaver) as text, so
// that everything else in the file stays byte for byte as the user (or xscreensaver-settings)
// wrote it.
//
// The list is one X resource value over many lines: every line but the last ends with a
// backslash, and the entries are separated by the two characters "\n". An entry may span
// several lines (xscreensaver-settings wraps long commands), so entries are found by their
// separators, not by lines. XScreenSaver remembers the chosen saver by its position in the
// list ("selected:"), so a new entry goes to the end and a removal moves that number down
// when it pointed past the entry removed.

#include <string>

namespace lumivane::pack {

// One line of the list: `  "Name"  command  \n`. Double quotes and control characters
// cannot appear in a name there and become spaces.
std::string XScreenSaverEntry(const std::string& name, const std::string& command);

// The file's text with the entries containing `match` taken out and `entry` (from
// XScreenSaverEntry) appended to the list. A file without a list gets one: the entries of
// `defaultPrograms` (the text of XScreenSaver's app-defaults file, whose "*programs:" list
// the program uses while the user's file has none) and then the new one.
std::string AddXScreenSaverProgram(const std::string& text, const std::string& entry, const std::string& match,
                                   const std::string& defaultPrograms = {});

// The file's text without the entries containing `match`; `removed` tells how many went.
std::string RemoveXScreenSaverProgram(const std::string& text, const std::string& match, int* removed = nullptr);

}  // namespace lumivane::pack
