// lumivane-swf: writes a small test movie (a coloured rectangle) for trying Flash items.
//   lumivane-swf OUT.swf [--size WxH] [--fill RRGGBB] [--background RRGGBB] [--frames N]
//                [--rate FPS] [--step PX] [--ending loop|stop|quit] [--compress none|zlib|lzma]
//                [--tone HZ] [--flood COMMAND] [--open ADDRESS] [--load ADDRESS]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "swfgen/SwfWriter.h"

namespace {

// Returns the exit status 2 for a wrong command line, so callers can return it directly; failures
// while building or writing give 1.
int Usage()
{
    std::cerr << "usage: lumivane-swf OUT.swf [--size WxH] [--fill RRGGBB] [--background RRGGBB] [--frames N]\n"
                 "                    [--rate FPS] [--step PX] [--ending loop|stop|quit] [--compress none|zlib|lzma]\n"
                 "                    [--tone HZ] [--flood COMMAND] [--open ADDRESS] [--load ADDRESS]\n"
                 "  --flood sends the script command from every frame; --open asks for an address in the\n"
                 "  movie's own window and --load loads one as a movie, on the first frame (repeatable)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace lumivane;
    if (argc < 2)
        return Usage();
    SwfMovieSpec plan;
    const std::string out = argv[1];
    try {
        for (int i = 2; i < argc; ++i) {
            const std::string option = argv[i];
            // Each option takes a value, so one at the end of the line without a value is a usage
            // error.
            if (i + 1 >= argc)
                return Usage();
            // Steps past the value as well, so the loop's own increment lands on the next option.
            const std::string value = argv[++i];
            if (option == "--size") {
                // Zero or negative sizes get through here and are refused by WriteSwfMovie, whose
                // exception is reported below.
                if (std::sscanf(value.c_str(), "%dx%d", &plan.Width, &plan.Height) != 2)
                    return Usage();
            } else if (option == "--fill") {
                // Base 16 without a prefix: "FF8000" gives 0xFF8000. Text that is no number throws
                // and ends in the catch below.
                plan.Fill = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
            } else if (option == "--background") {
                plan.Background = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
            } else if (option == "--frames") {
                plan.FrameCount = static_cast<std::uint16_t>(std::stoul(value));
            } else if (option == "--rate") {
                plan.FrameRate = static_cast<std::uint16_t>(std::stoul(value));
            } else if (option == "--tone") {
                plan.ToneHz = static_cast<std::uint32_t>(std::stoul(value));
            } else if (option == "--flood") {
                plan.CommandEveryFrame = value;
            } else if (option == "--open") {
                // Appended rather than assigned, so --open and --load can repeat and mix; the
                // first frame asks for the addresses in command line order.
                plan.OpenOnFirstFrame.emplace_back(value, "");
            } else if (option == "--load") {
                plan.OpenOnFirstFrame.emplace_back(value, "_level1");
            } else if (option == "--step") {
                plan.StepX = std::stoi(value);
            } else if (option == "--ending") {
                plan.Ending = value == "stop" ? SwfEnding::Stop : value == "quit" ? SwfEnding::Quit : SwfEnding::Loop;
            } else if (option == "--compress") {
                plan.Compression = value == "zlib" ? SwfCompression::Zlib
                                   : value == "lzma" ? SwfCompression::Lzma
                                                     : SwfCompression::None;
            } else {
                return Usage();
            }
        }
        // The whole movie is built before the file is opened, so a refused plan leaves an existing
        // file as it was.
        const std::vector<std::uint8_t> movie = WriteSwfMovie(plan);
        std::ofstream file(out, std::ios::binary);
        file.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
        // A failed open leaves the stream in a failed state too, so this one check covers both
        // opening and writing.
        if (!file) {
            std::cerr << "lumivane-swf: cannot write " << out << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "lumivane-swf: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
