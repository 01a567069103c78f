/*
 * Builds a caption table from one section of a text and looks captions up in it. Build splits the
 * text into lines and fills two parallel vectors, where the same index joins a key to its value.
 * The free functions work on one shared table, g_table, which is null until it is built.
 */
#include "package/Translation.h"

#include <memory>

namespace lumivane {

namespace {

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    // The search resumes behind each hit, so inserted text is not searched again. An empty from
    // would never advance; both callers pass fixed, non-empty texts.
    for (std::size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, start)) {
        result.append(text.substr(start, hit - start));
        result.append(to);
        start = hit + from.size();
    }
    result.append(text.substr(start));
    return result;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one break: in "a\r\nb" the break is at 1 and the next line starts at 3.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::unique_ptr<TranslationTable> g_table;

}  // namespace

void TranslationTable::Build(std::string_view text, std::string_view section)
{
    m_keys.clear();
    m_values.clear();
    std::string_view current;
    bool inSection = false;
    for (std::string_view line : SplitLines(text)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            current = line;
            // A blank line has no "=" either, so it ends the section like any other heading.
            inSection = current == section;
            continue;
        }
        if (!inSection)
            continue;
        m_keys.emplace_back(line.substr(0, equals));
        m_values.emplace_back(line.substr(equals + 1));
    }
}

std::string TranslationTable::Translate(std::string_view caption) const
{
    const std::string key = ReplaceAll(caption, "\r\n", "#13");
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key)
            return ReplaceAll(m_values[i], "#13", "\r\n");
    return std::string(caption);
}

void BuildTranslationTable(std::string_view text, std::string_view section)
{
    auto table = std::make_unique<TranslationTable>();
    table->Build(text, section);
    // The old table stays in use until the new one is complete.
    g_table = std::move(table);
}

std::string Translate(std::string_view caption)
{
    return g_table ? g_table->Translate(caption) : std::string(caption);
}

void ClearTranslationTable() { g_table.reset(); }

}  // namespace lumivane
