// Every feed of the corpus against the values a well-known parser reads from it, and every
// date form of the corpus's date table.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <fstream>
#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "net/FeedDate.h"
#include "net/FeedParser.h"

namespace lumivane {
namespace {

// Turns two tab-separated tables of the corpus into parameterised tests. ReadTable gives each line
// as a map from column name to cell, CorpusRows and DateRows drop the rows the engine is not held
// to, and ValuesIn makes one test of each row that is left. A manifest row names one file, one
// field and one expected value, so a feed with several rows is read and parsed again for each. The
// tables are read while the tests are being registered, before the first test body runs.
const std::string kCorpus = LUMIVANE_FEED_CORPUS;

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            cells.push_back(cell);
            cell.clear();
        } else if (c == '\\' && i + 1 < line.size()) {
            // A backslash takes the next character with it, so an escaped tab lands inside the
            // cell instead of ending it, and a doubled backslash gives one. A lone backslash at
            // the end of the line fails the length check above and is kept as it is.
            const char next = line[++i];
            cell += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            cell += c;
        }
    }
    // No tab follows the last cell, so it is stored here. A line that ends in a tab therefore
    // yields an empty last cell, and the cell count is the number of unescaped tabs plus one.
    cells.push_back(cell);
    return cells;
}

// Rows of a TSV file as maps from column name to value.
std::vector<std::map<std::string, std::string>> ReadTable(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::map<std::string, std::string>> rows;
    std::string line;
    // The first line is the header; a file that cannot be opened or is empty ends here with no
    // rows.
    if (!std::getline(in, line))
        return rows;
    const std::vector<std::string> header = SplitTabs(line);
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const std::vector<std::string> cells = SplitTabs(line);
        std::map<std::string, std::string> row;
        // A short line leaves its trailing columns out of the map, and cells beyond the header are
        // dropped.
        for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i)
            row[header[i]] = cells[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

struct CorpusRow {
    std::string File;
    std::string Field;
    std::string Expected;
    std::string Tier;
    int Entry = 0;
};

void PrintTo(const CorpusRow& row, std::ostream* out) { *out << row.File << " " << row.Field; }

std::vector<CorpusRow> CorpusRows()
{
    std::vector<CorpusRow> rows;
    std::set<std::string> datedEntries;
    for (auto& row : ReadTable(kCorpus + "/MANIFEST.tsv")) {
        // Looking up an absent column inserts an empty string, which is why the row is not const.
        // References into a std::map survive such insertions, so tier stays valid through the
        // lookups below.
        const std::string& tier = row["tier"];
        // feedparser's own normalisations are not the engine's.
        if (tier != "core" && tier != "lenient" && tier != "xhtml-inline" && tier != "robustness" && tier != "xmlbase")
            continue;
        if (row["field"] == "date") {
            // An entry with several dates lists the publication date first: that is the
            // one the engine reads. Korean-language dates are left to feedparser's heuristics.
            if (!datedEntries.insert(row["file"] + "#" + row["entry"]).second)
                continue;
            // The entry has already been marked as dated above, so when its first date is skipped
            // here, its later dates are not tested in its place.
            if (std::any_of(row["note"].begin(), row["note"].end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
                continue;
        }
        // Rows without an entry number refer to the first item.
        rows.push_back({row["file"], row["field"], row["expected"], tier, row["entry"].empty() ? 0 : std::stoi(row["entry"])});
    }
    return rows;
}

// Tags vanish without leaving a space, then runs of white space shrink to one: "<p>a
// <b>b</b></p>" becomes "a b". Both sides of a comparison must pass through here.
std::string StripTagsAndCollapse(const std::string& text)
{
    QString value = QString::fromStdString(text);
    value.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return value.simplified().toStdString();
}

class FeedCorpus : public testing::TestWithParam<CorpusRow> {};

TEST_P(FeedCorpus, ReadsWhatTheManifestExpects)
{
    const CorpusRow& row = GetParam();
    QFile file(QString::fromStdString(kCorpus + "/" + row.File));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << row.File;
    const QByteArray bytes = file.readAll();
    // Only FeedError is accepted as a refusal; another exception type escapes the handler and
    // fails the test.
    if (row.Field == "parse") {
        // Broken documents: any outcome but a crash or a hang.
        try {
            (void)ParseFeed(bytes);
        } catch (const FeedError&) {
        }
        return;
    }
    ParsedFeed feed;
    ASSERT_NO_THROW(feed = ParseFeed(bytes)) << row.File;
    if (row.Field == "dialect") {
        EXPECT_EQ(feed.Dialect, row.Expected) << row.File;
        return;
    }
    // Must be a fatal assertion, since the next line indexes Items with the same number.
    ASSERT_GT(feed.Items.size(), static_cast<std::size_t>(row.Entry)) << row.File;
    const FeedItem& item = feed.Items[static_cast<std::size_t>(row.Entry)];
    // Each field name the manifest uses needs a branch here; without one, the expected value is
    // compared with an empty string.
    std::string actual;
    if (row.Field == "title")
        actual = item.Title;
    else if (row.Field == "link")
        actual = item.Link;
    else if (row.Field == "description")
        actual = item.ShownDescription();
    else if (row.Field == "content")
        actual = item.Content;
    else if (row.Field == "date")
        actual = item.Date ? FormatUtcDate(*item.Date) : "(none)";
    if (row.Tier == "xhtml-inline")
        EXPECT_EQ(StripTagsAndCollapse(actual), StripTagsAndCollapse(row.Expected)) << row.File;
    else
        EXPECT_EQ(actual, row.Expected) << row.File;
}

std::string RowName(const testing::TestParamInfo<CorpusRow>& info)
{
    // GoogleTest accepts only letters, digits and underscores in a name and requires names to be
    // unique. The index keeps two rows apart even when they share file and field: row 12 for
    // "a/b.xml" and "title" becomes "12_a_b_xml_title".
    std::string name = std::to_string(info.index) + "_" + info.param.File + "_" + info.param.Field;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Manifest, FeedCorpus, testing::ValuesIn(CorpusRows()), RowName);

struct DateRow {
    std::string Input;
    std::string Expected;  // "INVALID" for no date
    std::string Family;
};

std::vector<DateRow> DateRows()
{
    std::vector<DateRow> rows;
    for (auto& row : ReadTable(kCorpus + "/dates/DATES.tsv")) {
        // Localised month names (Greek, Hungarian, Korean) and the two-digit ISO 8601
        // short forms are left to feedparser's heuristics; a feed writing them gets no date.
        const std::string& family = row["family"];
        // The family matters only for the lenient tier; rows of other tiers are all kept.
        if (row["tier"] == "lenient" && family != "rfc822" && family != "w3dtf" && family != "asctime"
            && family != "perforce")
            continue;
        rows.push_back({row["input"], row["expected_utc"], family});
    }
    return rows;
}

void PrintTo(const DateRow& row, std::ostream* out) { *out << '"' << row.Input << '"'; }

class DateTable : public testing::TestWithParam<DateRow> {};

TEST_P(DateTable, ReadsTheUtcValue)
{
    const DateRow& row = GetParam();
    const auto value = ParseFeedDate(row.Input);
    EXPECT_EQ(value ? FormatUtcDate(*value) : "INVALID", row.Expected) << '"' << row.Input << '"';
}

INSTANTIATE_TEST_SUITE_P(Dates, DateTable, testing::ValuesIn(DateRows()));

}  // namespace
}  // namespace lumivane
