/*
 * Runs addresses through System::openUrl with an opener that only records them, and checks that
 * refused ones never reach it.
 */
#include "platform/native/System.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

TEST(System, OpensOnlyWebAndMailAddresses)
{
    std::vector<std::string> opened;
    System system([&](const std::string& url) { return opened.push_back(url), true; });
    struct Case {
        std::string url;
        bool allowed;
    };
    // The scheme is matched regardless of case, web addresses need both slashes after the colon,
    // and a line break anywhere, as in the last https case, refuses the address.
    const Case cases[] = {
        {"https://example.com/store", true},
        {"http://127.0.0.1:8080/page?x=1", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"mailto:support@example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"https:", false},
        {"http:/nothing", false},
        {"https://example.com/\nrm", false},
        {"", false},
    };
    for (const auto& c : cases) {
        opened.clear();
        EXPECT_EQ(system.openUrl(c.url), c.allowed) << c.url;
        EXPECT_EQ(opened.size(), c.allowed ? 1u : 0u) << c.url;
    }
}

} // namespace
} // namespace wk
