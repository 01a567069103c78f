/*
 * Checks two steps of handling a web address through tables of input and expected result.
 * WithWebsitePrefix only completes the text and refuses nothing, while WebAddressToOpen decides
 * what may be opened and answers with an empty string otherwise.
 */
#include <gtest/gtest.h>

#include "config/WebAddress.h"

namespace lumivane {
namespace {

// The scheme is matched without regard to case, and the stored spelling is kept.
TEST(WebAddressTest, WebsiteButtonPrefixesOnlyAddressesWithoutAWebScheme)
{
    struct Case {
        const char* Stored;
        const char* Opened;
    } cases[] = {
        {"www.example.com", "http://www.example.com"},
        {"http://example.com", "http://example.com"},
        {"HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"},
        {"https://example.com/x", "https://example.com/x"},
        {"javascript:alert(1)", "http://javascript:alert(1)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithWebsitePrefix(c.Stored), c.Opened) << c.Stored;
        // A second click adds nothing.
        EXPECT_EQ(WithWebsitePrefix(WithWebsitePrefix(c.Stored)), c.Opened) << c.Stored;
    }
}

TEST(WebAddressTest, OnlyHttpAndHttpsAddressesWithAHostAreHandedOver)
{
    struct Case {
        const char* Address;
        const char* Opened;  // "" = refused
    } cases[] = {
        {"http://example.com/page?a=1", "http://example.com/page?a=1"},
        {"https://example.com", "https://example.com"},
        {"  www.example.com  ", "http://www.example.com"},
        {"www.example.com:8080/x", "http://www.example.com:8080/x"},
        {"HTTPS://Example.com", "https://example.com"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"/etc/passwd", ""},
        {"~/.bashrc", ""},
        {"xterm -e sh; rm -rf ~", ""},
        {"http://javascript:alert(1)", ""},
        {"mailto:someone@example.com", ""},
        {"smb://server/share", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebAddressToOpen(c.Address).toStdString(), c.Opened) << c.Address;
}

}  // namespace
}  // namespace lumivane
