/*
 * Checks that fields packed into one tab-separated line come back unchanged, and that malformed
 * percent escapes pass through as plain text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "swf/HostProtocol.h"

namespace lumivane {
namespace {

TEST(HostProtocol, FieldsSurviveTabsLineBreaksAndPercentSigns)
{
    const std::vector<std::string> fields{"command", "quit", "a\tb\nc\r%41%", std::string("nul\0byte", 8), ""};
    const std::string line = HostLine(fields);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Five fields need four separators, so the tab inside the third field must have been escaped.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4);
    EXPECT_EQ(HostFields(line), fields);
}

TEST(HostProtocol, StrayPercentSignsAreKept)
{
    EXPECT_EQ(UnescapeHostField("50%"), "50%");
    EXPECT_EQ(UnescapeHostField("%4"), "%4");
    EXPECT_EQ(UnescapeHostField("%zz"), "%zz");
    EXPECT_EQ(UnescapeHostField("%41"), "A");
}

}  // namespace
}  // namespace lumivane
