// Fuzz target: the settings store file, as a user may have edited it by hand.
//
// The file is read, then written: the text is parsed and formatted, and the store loads the
// settings of one saver from the file and saves them back through its locked, atomic
// replacement. The oracles:
// - nothing is lost or added: the written text reads as the same hive (keys, values and
//   the lines that could not be understood, in their order) as the file did;
// - writing is a fixed point: formatting what the written text reads gives that text again;
// - a save changes only the saver's own values: the file afterwards reads as the hive of
//   the file before with those values set, and loading gives the saved settings back.

#include "FuzzSupport.h"

#include "package/RegistryStore.h"
#include "package/RegistryText.h"
#include "package/Settings.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumivane::fuzz {
namespace {

const std::string kSaverName = "Fuzz Saver";

// Everything a document holds, one line per item in document order, so that two documents
// compare as lists. Keys are visited without recursion: a hand-made file can nest them
// thousands deep.
std::vector<std::string> Describe(const RegistryDocument& document)
{
    std::vector<std::string> out;
    for (const std::string& line : document.Preamble)
        out.push_back("preamble " + line);
    struct Visit {
        const RegistryKey* Key;
        std::string Path;
    };
    std::vector<Visit> pending;
    for (auto hive = document.Root.SubKeys().rbegin(); hive != document.Root.SubKeys().rend(); ++hive)
        pending.push_back({hive->get(), (*hive)->Name()});
    while (!pending.empty()) {
        Visit visit = std::move(pending.back());
        pending.pop_back();
        out.push_back("key " + visit.Path);
        for (const RegistryValue& value : visit.Key->Values())
            out.push_back("value " + FormatValueLine(value));
        for (const std::string& line : visit.Key->KeptLines)
            out.push_back("kept " + line);
        const auto& subKeys = visit.Key->SubKeys();
        for (auto sub = subKeys.rbegin(); sub != subKeys.rend(); ++sub) {
            // Names are compared as bytes; a separator that no name byte can be keeps the
            // paths apart.
            pending.push_back({sub->get(), visit.Path + '\0' + (*sub)->Name()});
        }
    }
    for (const std::string& line : document.Orphans)
        out.push_back("orphan " + line);
    return out;
}

// Reading then writing the text on its own, without files.
void CheckTextRoundTrip(std::string_view text)
{
    const RegistryDocument read = ParseRegistryText(text);
    const std::string written = FormatRegistryText(read);
    const RegistryDocument reread = ParseRegistryText(written);
    Check(Describe(reread) == Describe(read), "the written text holds what was read, no more and no less");
    Check(FormatRegistryText(reread) == written, "writing what was read is a fixed point");
}

// The hive of `before` with the saver's settings set as a save sets them.
RegistryDocument WithSavedSettings(std::string_view before, const TSaverSettings& settings)
{
    RegistryDocument document = ParseRegistryText(before);
    RegistryKey& key = document.CreateKey(SaverSettingsKey(kSaverName));
    for (const SettingDescriptor& row : SaverSettingsTable()) {
        RegistryValue value{std::string(row.Name), RegistryValueType::Integer, 0, {}};
        if (const auto* integer = std::get_if<std::int32_t TSaverSettings::*>(&row.Member)) {
            value.Integer = settings.**integer;
        } else if (const auto* flag = std::get_if<bool TSaverSettings::*>(&row.Member)) {
            value.Integer = settings.**flag ? 1 : 0;
        } else {
            value.Type = RegistryValueType::String;
            value.Text = settings.**std::get_if<std::string TSaverSettings::*>(&row.Member);
        }
        key.SetValue(value);
    }
    return document;
}

std::string ReadStoreFile(const std::string& path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

void WriteStoreFile(const std::string& path, std::string_view text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Check(file && std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fclose(file) == 0,
          "the store file can be written");
}

// Loading and saving one saver's settings through the store's file.
void CheckStoreRoundTrip(std::string_view text)
{
    static const std::string path = ScratchFolder() + "/user.reg";
    WriteStoreFile(path, text);
    RegistryStore store(path);

    TSaverSettings settings;
    settings.Seconds = 5;
    settings.Effect = "ABC";
    try {
        LoadSettings(store, kSaverName, settings);
    } catch (const SettingsTypeMismatch&) {
        return;  // the saver does not start, and nothing is written
    }
    SaveSettings(store, kSaverName, settings);

    const std::string after = ReadStoreFile(path);
    const RegistryDocument expected = WithSavedSettings(text, settings);
    Check(Describe(ParseRegistryText(after)) == Describe(expected), "a save changes only the saver's values");
    Check(FormatRegistryText(ParseRegistryText(after)) == FormatRegistryText(expected),
          "the saved file reads as the file before with the saver's values set");

    TSaverSettings reloaded;
    LoadSettings(store, kSaverName, reloaded);
    Check(reloaded == settings, "loading gives the saved settings back");
}

}  // namespace
}  // namespace lumivane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    lumivane::fuzz::CheckTextRoundTrip(text);
    lumivane::fuzz::CheckStoreRoundTrip(text);
    return 0;
}
