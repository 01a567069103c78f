/*
 * Adds, replaces and removes saver entries in the "programs:" list of XScreenSaver resource text,
 * taking the text as a string and returning the edited one. The text is split into lines, the list
 * is located as a header line plus its backslash continuations, and its lines are grouped into
 * entries that remember which lines they cover. Edits are made on whole lines, which are then
 * joined again, so text outside the list stays as it was, except that "selected:" is renumbered
 * after a removal. Adding runs the removal first, so an entry found by the same match text is
 * replaced instead of duplicated.
 */
#include "pack/XScreenSaverPrograms.h"

#include <algorithm>
#include <optional>
#include <regex>
#include <set>
#include <vector>

namespace lumivane::pack {

namespace {

struct Lines {
    std::vector<std::string> Text;  // without their line feeds
    bool FinalLineFeed = false;
};

// Join undoes this exactly: "a\nb" gives two lines and no final line feed, "a\nb\n" the same two
// lines with the flag set, and an empty text no lines at all.
Lines Split(const std::string& text)
{
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.Text.push_back(text.substr(start));
            return lines;
        }
        lines.Text.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.FinalLineFeed = !text.empty();
    return lines;
}

std::string Join(const Lines& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.Text.size(); ++i) {
        text += lines.Text[i];
        if (i + 1 < lines.Text.size() || lines.FinalLineFeed)
            text += '\n';
    }
    return text;
}

// Only a backslash as the very last character counts; blanks after it end the value.
bool Continues(const std::string& line) { return !line.empty() && line.back() == '\\'; }

std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The separator is two characters of text, a backslash and the letter n, not a line feed. Blanks
// after it are ignored.
bool EndsWithSeparator(const std::string& content)
{
    const std::string trimmed = TrimRight(content);
    return trimmed.size() >= 2 && trimmed.compare(trimmed.size() - 2, 2, "\\n") == 0;
}

// Where the value begins on a "programs:" or "*programs:" line; none for other lines.
std::optional<std::size_t> ValueStart(const std::string& line)
{
    static const std::regex header(R"(^[ \t]*\*?programs[ \t]*:)");
    std::smatch match;
    if (!std::regex_search(line, match, header))
        return std::nullopt;
    // The pattern is anchored at the line's start, so the length of the match is also the offset
    // just past the colon.
    return static_cast<std::size_t>(match.length(0));
}

struct ProgramsList {
    std::size_t Header = 0;      // the "programs:" line
    std::size_t Last = 0;        // the line that ends the value (no continuation)
    std::size_t ValueStart = 0;  // in the header line
};

// The first header wins; later ones are left alone. A header without a continuation gives a list
// whose Header and Last are the same line.
std::optional<ProgramsList> FindList(const Lines& lines)
{
    for (std::size_t i = 0; i < lines.Text.size(); ++i) {
        const auto start = ValueStart(lines.Text[i]);
        if (!start)
            continue;
        ProgramsList list{i, i, *start};
        while (list.Last + 1 < lines.Text.size() && Continues(lines.Text[list.Last]))
            ++list.Last;
        return list;
    }
    return std::nullopt;
}

// The part of a line inside the value: without the resource name and without the
// continuation backslash.
std::string Content(const Lines& lines, const ProgramsList& list, std::size_t index)
{
    std::string content = lines.Text[index];
    if (index == list.Header)
        content.erase(0, list.ValueStart);
    if (Continues(content))
        content.pop_back();
    return content;
}

// A line holding nothing but blanks and separators starts no entry.
bool Empty(std::string content)
{
    content = TrimRight(content);
    // Repeated, because a line may hold several separators with blanks between them.
    while (EndsWithSeparator(content))
        content = TrimRight(content.substr(0, TrimRight(content).size() - 2));
    return content.find_first_not_of(" \t") == std::string::npos;
}

struct Entry {
    std::size_t First = 0, Last = 0;  // lines
    std::string Text;
};

// Groups the list's lines into entries. One ends at a line closing with the separator or at the
// end of the list, so a command continued over two lines is one entry with First and Last one
// apart. Blank lines before an entry belong to none: they take no index and survive its removal.
std::vector<Entry> Entries(const Lines& lines, const ProgramsList& list)
{
    std::vector<Entry> entries;
    std::optional<Entry> open;
    for (std::size_t i = list.Header; i <= list.Last; ++i) {
        const std::string content = Content(lines, list, i);
        if (!open) {
            if (Empty(content))
                continue;
            open = Entry{i, i, {}};
        }
        open->Text += content;
        open->Last = i;
        if (EndsWithSeparator(content) || i == list.Last) {
            entries.push_back(*open);
            open.reset();
        }
    }
    return entries;
}

// Moves "selected:" down by the number of removed entries before it.
void AdjustSelected(Lines& lines, const std::vector<std::size_t>& removedIndices)
{
    // The number is split from the text around it, so that spacing and anything after it are kept.
    static const std::regex selected(R"(^([ \t]*\*?selected[ \t]*:[ \t]*)(-?[0-9]+)(.*)$)");
    for (std::string& line : lines.Text) {
        std::smatch match;
        if (!std::regex_match(line, match, selected))
            continue;
        long value = std::stol(match[2].str());
        // Indices count from 0. With "selected: 5" and entries 2 and 4 removed, the result is 3.
        // Removing the selected entry itself does not count, so the number then points at the one
        // that followed it. A negative value has no index below it and stays.
        const long before = static_cast<long>(
            std::count_if(removedIndices.begin(), removedIndices.end(), [&](std::size_t i) { return long(i) < value; }));
        if (before == 0)
            continue;
        value -= before;
        line = match[1].str() + std::to_string(value) + match[3].str();
    }
}

}  // namespace

// Gives one list line ending in the separator but without a continuation backslash, which
// AddXScreenSaverProgram appends when another line follows. Quotes, backslashes and control
// characters in the name become blanks, since they would break the quoting or the line; the
// command goes in unchanged.
std::string XScreenSaverEntry(const std::string& name, const std::string& command)
{
    std::string clean = name;
    for (char& c : clean)
        if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == '\\')
            c = ' ';
    return "  \"" + clean + "\"  " + command + "  \\n";
}

std::string RemoveXScreenSaverProgram(const std::string& text, const std::string& match, int* removed)
{
    if (removed)
        *removed = 0;
    Lines lines = Split(text);
    const auto list = FindList(lines);
    // An empty match would be found in every entry and clear the whole list.
    if (!list || match.empty())
        return text;

    // Lines are only marked here and dropped at the end, so the line numbers held in the entries
    // and the list stay valid throughout.
    std::set<std::size_t> deleted;
    std::vector<std::size_t> removedIndices;
    const std::vector<Entry> entries = Entries(lines, *list);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const Entry& entry = entries[index];
        if (entry.Text.find(match) == std::string::npos)
            continue;
        removedIndices.push_back(index);
        for (std::size_t i = entry.First; i <= entry.Last; ++i) {
            if (i != list->Header) {
                deleted.insert(i);
                continue;
            }
            // The list's own line stays, without the entry's part.
            std::string& header = lines.Text[i];
            // Read before the line is overwritten: the header must go on continuing if entries
            // follow it.
            const bool continues = Continues(header);
            header = header.substr(0, list->ValueStart) + (continues ? "\t\\" : "");
        }
    }
    if (removedIndices.empty())
        return text;

    // The line that now ends the value must not continue into the next resource.
    if (deleted.count(list->Last)) {
        // Walks back to the nearest line that stays. The header is never marked, so the search
        // stops there at the latest, and an emptied list ends as a bare "programs:" line.
        std::size_t last = list->Last;
        while (last > list->Header && deleted.count(last))
            --last;
        std::string& line = lines.Text[last];
        if (Continues(line)) {
            line.pop_back();
            line = TrimRight(line);
        }
    }
    Lines kept;
    kept.FinalLineFeed = lines.FinalLineFeed;
    for (std::size_t i = 0; i < lines.Text.size(); ++i)
        if (!deleted.count(i))
            kept.Text.push_back(lines.Text[i]);
    AdjustSelected(kept, removedIndices);
    if (removed)
        *removed = static_cast<int>(removedIndices.size());
    return Join(kept);
}

// The new entry goes to the end of the list, so the indices of those before it, and with them
// "selected:", stay right.
std::string AddXScreenSaverProgram(const std::string& text, const std::string& entry, const std::string& match,
                                   const std::string& defaultPrograms)
{
    Lines lines = Split(RemoveXScreenSaverProgram(text, match));
    auto list = FindList(lines);
    if (!list) {
        // No list yet: start from the program's own, so that the other savers stay.
        std::vector<std::string> added{"programs:"};
        const Lines defaults = Split(defaultPrograms);
        if (const auto defaultList = FindList(defaults)) {
            // Copies the whole default list, continuation lines included, and rewrites its header
            // as plain "programs:" whatever prefix it had. Without a default list the value starts
            // empty.
            added.assign(defaults.Text.begin() + std::ptrdiff_t(defaultList->Header),
                         defaults.Text.begin() + std::ptrdiff_t(defaultList->Last) + 1);
            added.front() = "programs:" + added.front().substr(defaultList->ValueStart);
        }
        lines.Text.insert(lines.Text.end(), added.begin(), added.end());
        lines.FinalLineFeed = true;
        // The header just appended always matches, so the list is set from here on.
        list = FindList(lines);
    }

    std::vector<std::string>& all = lines.Text;
    const std::size_t last = list->Last;
    const std::string content = Content(lines, *list, last);
    const bool blank = content.find_first_not_of(" \t") == std::string::npos;
    if (last != list->Header && blank) {
        // The list ends with a blank line: the entry goes before it and continues into it.
        all.insert(all.begin() + std::ptrdiff_t(last), entry + "\\");
    } else {
        // The old last line needs a separator, if it has an entry without one, and a continuation:
        // "foo" becomes "foo \n\", while "foo \n" only gains the backslash. It is changed before
        // the insertion, which may move the lines in memory and leave this reference dangling.
        std::string& line = all[last];
        if (EndsWithSeparator(content))
            line += "\\";
        else if (blank)
            line += "\t\\";
        else
            line += " \\n\\";
        all.insert(all.begin() + std::ptrdiff_t(last) + 1, entry);
    }
    return Join(lines);
}

}  // namespace lumivane::pack
