// Writes the seed corpora of the fuzz targets with the project's own writers: packages
// through the authoring tool's PackageWriter, settings stores through RegistryStore and
// SaveSettings. Each seed is small (a few KB) and reaches a different part of the reader;
// the fuzzer mutates from there. The output is the same on every run, so the committed
// seeds change only when this program does.
//
//     lumivane-fuzz-seeds fuzz/corpus

#include "pack/PackageWriter.h"
#include "package/RegistryStore.h"
#include "package/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace lumivane::fuzz {
namespace {

using pack::Bytes;
using namespace std::string_literals;

Bytes BytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Highly compressible bytes: a small stored block that inflates to `size`.
Bytes Repeated(std::size_t size, std::uint8_t byte)
{
    return Bytes(size, byte);
}

// The smallest valid package: twenty empty texts, an empty directory, the trailer.
pack::PackageDescription Minimal()
{
    return {};
}

// One of everything: texts with a translation table, items raw and compressed, a mask, an
// enter sound, a melody, named data of every kind, and the trailer's pictures.
pack::PackageDescription Complete()
{
    pack::PackageDescription d;
    d.Texts.SaverName = "Fuzz Saver";
    d.Texts.AboutText = "About";
    d.Texts.Effects = "\x01\x05\x78";
    d.Texts.Translations = "Other\nClose=Nope\nScreen Saver\nClose=Fermer\nAbout#13Lumivane=A#13B\nno pair\n"
                           "Settings=Reglages\r\n[Screen Saver]\r\nClose=Ignored";
    d.Texts.RssUrls = "http://example.invalid/feed\nhttp://example.invalid/other";
    const Bytes picture = pack::MakePicture(2, 2, 0xFF336699, "BMP");
    d.Items.push_back(pack::ItemFromBytes(picture, ".BMP"));
    d.Items.push_back(pack::ItemFromBytes(picture, ".BMP", true));
    d.Items.back().Fields.Caption = "caption";
    d.Masks.push_back(pack::MaskFromBytes(picture, 0, true));
    d.EnterSounds.push_back(pack::SoundFromBytes(BytesOf("RIFF sound"), ".WAV"));
    d.Melodies.push_back(pack::ItemFromBytes(BytesOf("ID3 melody bytes"), ".MP3", true));
    d.Named.push_back(pack::NamedInteger("o:clk:size", 120));
    d.Named.push_back(pack::NamedText("o:cld:marginbottom", "twelve"));
    d.Named.push_back(pack::NamedBytes("o:logo:exact16ch", BytesOf("sixteen")));
    pack::NamedSource unpadded = pack::NamedText("raw", "stored without padding");
    unpadded.PadName = false;
    d.Named.push_back(unpadded);
    d.Named.push_back(pack::NamedInteger("o:clk:size", 99));  // the first of a name wins
    d.PreviewImage = {picture, false};
    d.Logo = {picture, true};
    d.BackgroundImage = {picture, true};
    d.ExitBanner = {picture, true};
    return d;
}

// Records and entries that point where they should not: outside the file, into the
// trailer, with a cut zlib stream, an integer entry of the wrong size.
pack::PackageDescription Damaged()
{
    pack::PackageDescription d;
    d.Texts.SaverName = "Damaged";
    d.Items.push_back(pack::ItemFromBytes(BytesOf("raw item"), ".JPG"));
    d.Items.back().Overrides["Offset"] = 0x7ffffff0;
    d.Items.push_back(pack::ItemFromBytes(Repeated(4000, 'z'), ".PNG", true));
    d.Items.back().Overrides["CompressedSize"] = 9;  // the stream ends early
    d.Items.push_back(pack::ItemFromBytes(BytesOf("whole file"), ".GIF"));
    d.Items.back().Overrides["Size"] = 0;  // raw size 0 stands for the whole file
    d.Masks.push_back(pack::MaskFromBytes(BytesOf("not zlib at all"), 1));
    d.Masks.back().Overrides["CompressedSize"] = 15;
    pack::NamedSource shortInteger = pack::NamedBytes("o:clk:size", BytesOf("abc"));
    d.Named.push_back(shortInteger);
    pack::NamedSource outside = pack::NamedText("o:cld:font", "x");
    outside.Offset = 1 << 20;
    d.Named.push_back(outside);
    d.ExitBanner = {BytesOf("banner"), true};
    d.TrailerOverrides["ExitBannerSize"] = 1 << 20;
    return d;
}

// Compressed blocks that inflate to much more than they store, and a claimed size far
// beyond what the stream gives.
pack::PackageDescription Inflating()
{
    pack::PackageDescription d;
    d.Items.push_back(pack::ItemFromBytes(Repeated(64 * 1024, 0), ".BMP", true));
    d.Items.push_back(pack::ItemFromBytes(Repeated(1000, 7), ".BMP", true));
    d.Items.back().Overrides["Size"] = 0x7fffffff;
    d.Melodies.push_back(pack::ItemFromBytes(Repeated(3000, 1), ".WAV", true));
    d.Melodies.back().Overrides["Size"] = 100;  // cut at the record's size
    d.BackgroundImage = {Repeated(32 * 1024, 0xff), true};
    return d;
}

void WriteSeed(const std::filesystem::path& file, const Bytes& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void WritePackageSeeds(const std::filesystem::path& folder)
{
    WriteSeed(folder / "minimal.pkg", pack::BuildPackage(Minimal()));
    WriteSeed(folder / "complete.pkg", pack::BuildPackage(Complete()));
    WriteSeed(folder / "damaged.pkg", pack::BuildPackage(Damaged()));
    WriteSeed(folder / "inflating.pkg", pack::BuildPackage(Inflating()));
    // A package appended to a program: the package starts after the program's bytes.
    Bytes appended = BytesOf("\x7f" "ELF program bytes before the package");
    const Bytes package = pack::BuildPackage(Complete(), std::int64_t(appended.size()));
    appended.insert(appended.end(), package.begin(), package.end());
    WriteSeed(folder / "appended.pkg", appended);
}

TSaverSettings SomeSettings()
{
    TSaverSettings settings;
    settings.Seconds = 12;
    settings.Stretch = 5;
    settings.DisplayOrder = 2;
    settings.Loop = true;
    settings.Effect = "\x01\x02\x03\x78\x7f"s;
    settings.EffectSpeed = -3;
    settings.ExitESC = true;
    settings.HideCalendar = true;
    return settings;
}

// A store written through RegistryStore in a folder of its own (the store keeps a lock file
// beside it), then copied into the corpus.
template <class Writing>
void WriteStoreSeed(const std::filesystem::path& file, Writing writing)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lumivane-seeds-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder");
    const std::filesystem::path folder = pattern;
    RegistryStore store((folder / "user.reg").string());
    writing(store);
    std::filesystem::copy_file(folder / "user.reg", file, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(folder);
}

void WriteSettingsSeeds(const std::filesystem::path& folder)
{
    // What the settings dialog writes.
    WriteStoreSeed(folder / "saved.reg",
                   [](RegistryStore& store) { SaveSettings(store, "Fuzz Saver", SomeSettings()); });
    // Neighbours of the saver's key: its playlist and updates, another saver, names and
    // texts with every kind of byte the writer escapes.
    WriteStoreSeed(folder / "neighbours.reg", [](RegistryStore& store) {
        RegistryBatch batch;
        const std::string key = SaverSettingsKey("Fuzz Saver");
        batch.WriteInteger(key, "Seconds", -1)
            .WriteString(key, "Effect", "quote\" back\\slash \x01\xff\0end"s)
            .WriteString(key + "\\PlayList", "1", "/music/a.mp3")
            .WriteInteger(key + "\\Updates", "Count", 0)
            .CreateKey(SaverSettingsKey("Other\\Saver"))
            .WriteString(SaverSettingsKey("100% a\\b\x80"), "", "default value")
            .WriteInteger(SaverSettingsKey("fuzz saver"), "Mute", 1);
        store.Apply(batch);
    });
    {
        // A file edited by hand: values in other spellings, a value of the wrong type, lines
        // that mean nothing, a broken section, CR LF endings, a key given twice.
        const std::filesystem::path file = folder / "hand-edited.reg";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "REGEDIT4\r\n\r\n; my settings\r\n"
               "[HKEY_CURRENT_USER\\Software\\Lumivane\\Fuzz Saver]\r\n"
               "\"seconds\" = DWORD:1F\r\n\"Effect\"=\"\\x41\\x42\"\r\nnot a value\r\r\n"
               "\"Stretch\"=\"3\"\r\n@=dword:ffffffff\r\n"
               "[HKEY_CURRENT_USER\\Software\\Lumivane\\Fuzz Saver\\a%5cb\\%25]\r\n\"V\"=dword:1\r\n"
               "[broken\r\nstray line\r\n"
               "[hkey_current_user\\software\\lumivane\\FUZZ SAVER]\r\n\"Mute\"=dword:1\r\n";
    }
}

}  // namespace
}  // namespace lumivane::fuzz

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path corpus = argv[1];
        std::filesystem::create_directories(corpus / "package");
        std::filesystem::create_directories(corpus / "settings");
        lumivane::fuzz::WritePackageSeeds(corpus / "package");
        lumivane::fuzz::WriteSettingsSeeds(corpus / "settings");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
