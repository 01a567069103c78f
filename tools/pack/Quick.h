#pragma once

#include "pack/PackageWriter.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lumivane::pack {

// `lumivane-pack quick FOLDER -o SAVER.scr [...]`: a ready saver from a folder of pictures,
// GIFs and videos.
struct QuickOptions {
    std::string Folder;
    std::string Output;
    std::string Engine;             // empty: the engine installed beside lumivane-pack
    int Seconds = 8;
    int Order = 0;                  // DisplayOrder: 0 sequential, 1 random, 2 shuffle
    std::string Effects;            // the effect list string: one character per effect number
    std::vector<std::string> Music;
    bool Captions = false;
    std::string Name;               // empty: the folder's name
};

// One file of the folder as it goes into the saver.
struct QuickItem {
    std::string Path;
    ItemSource Item;
    std::optional<std::string> DateTaken;  // EXIF, "YYYY:MM:DD HH:MM:SS"
    bool Picture = false;                  // a still or animated picture (not a video)
};

// Parses the arguments after "quick"; on a usage error returns the message.
std::optional<std::string> ParseQuickArguments(const std::vector<std::string>& arguments, QuickOptions& options);

// The effect list string for "all" or a comma-separated list of effect numbers and names
// ("1,Box Out,23"); throws PackError naming the unknown one.
std::string EffectListFromArgument(const std::string& argument);

// Compares names the way people count: "img2" before "img10", letter case aside.
bool NaturalLess(const std::string& a, const std::string& b);

// The caption a file name gives: its name without the extension, '_' as spaces.
std::string CaptionFromFileName(const std::string& path);

// Builds the description of the saver from the heads of the files (the files themselves
// are read, and pictures of other formats converted, when the saver is written); notes on
// skipped files and the progress go to err. Throws PackError naming the file concerned.
PackageDescription DescribeQuickSaver(const QuickOptions& options, std::ostream& err);

// Writes the saver; returns the exit status (1 with a message naming the file).
int QuickSaver(const QuickOptions& options, std::ostream& out, std::ostream& err);

}  // namespace lumivane::pack
