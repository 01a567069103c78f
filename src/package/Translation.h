#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The caption translation table: keys and values taken from one section of the package's
// Translations text. Line breaks inside captions are written "#13" in the text.
class TranslationTable {
public:
    // Replaces the table. Lines without "=" name the current section (the whole line,
    // spaces included); "key=value" lines count only while that section equals section
    // exactly. Lines break at CR LF, LF or CR.
    void Build(std::string_view text, std::string_view section);
    // The value of the first key equal to caption (with its CR LF pairs written "#13"),
    // its "#13" turned back into CR LF; the caption itself when there is no such key.
    std::string Translate(std::string_view caption) const;

    std::size_t Count() const { return m_keys.size(); }

private:
    std::vector<std::string> m_keys;
    std::vector<std::string> m_values;
};

// The process-wide table. Written by the reading step of the saver window on the
// user-interface thread and read by the dialogs on that same thread. Before the first
// BuildTranslationTable (and after ClearTranslationTable) Translate returns its input.
void BuildTranslationTable(std::string_view text, std::string_view section);
std::string Translate(std::string_view caption);
void ClearTranslationTable();

}  // namespace lumivane
