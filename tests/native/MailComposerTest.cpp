/*
 * Drives the mail sheet on a test screen and reads back what it leaves behind. ComposerScreen
 * opens the sheet and keeps the reported result; a test then types, taps Send or Cancel, and looks
 * at the alerts and at the files in the Outbox folder. Written messages go through ParsedMail, a
 * small reader of its own, so the MIME output is checked by parsing it rather than by comparing
 * raw text. The sheet must finish its slide before controls are tapped by position.
 */
#include "platform/native/MailComposer.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/HtmlText.hpp"
#include "platform/native/SheetPanel.hpp"

#include "platform/net/Base64.hpp"
#include "tests/widgets/TestScreen.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace wk {
namespace {

// Where the sheet's controls stand on the screen: under the status bar and the sheet's title bar.
constexpr Point kToField{200, SheetPanel::kTop + SheetPanel::kBarHeight + 20};
constexpr Point kMessageBox{160, SheetPanel::kTop + SheetPanel::kBarHeight + 140};

// The error_code overload yields an empty range when the folder is missing, so a test in which
// nothing was sent gets an empty list instead of an exception. Directory order is unspecified, so
// callers check that there is one file before they read the first.
std::vector<std::filesystem::path> outbox(const std::filesystem::path& documents)
{
    std::vector<std::filesystem::path> written;
    std::error_code ignored;
    for (auto& entry : std::filesystem::directory_iterator(documents / "Outbox", ignored))
        written.push_back(entry.path());
    return written;
}

std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Header names are in lower case; the body is still encoded and keeps its line breaks, so it goes
// through ParsedMail::decode before it is compared.
struct Part {
    std::map<std::string, std::string> headers;
    std::string body;
};

// Splits a message the way a mail reader does: headers, then the parts between the boundary lines.
struct ParsedMail {
    // Expects headers closed by a blank line, and among them a content-type with a quoted
    // boundary. closed ends up true only if the last delimiter read carries the two final dashes.
    explicit ParsedMail(const std::string& text)
    {
        auto headerEnd = text.find("\r\n\r\n");
        headers = parseHeaders(text.substr(0, headerEnd));
        const std::string& type = headers["content-type"];
        auto at = type.find("boundary=\"");
        // The searched text is 10 characters long, so at + 10 is where the value starts. For
        // boundary="abc" with at = 0 the closing quote is at 13, the length is 13 - 10 - 0 = 3,
        // and the delimiter becomes --abc.
        std::string boundary = "--" + type.substr(at + 10, type.find('"', at + 10) - at - 10);
        std::size_t pos = text.find(boundary + "\r\n", headerEnd);
        while (pos != std::string::npos) {
            std::size_t start = pos + boundary.size() + 2;
            std::size_t next = text.find("\r\n" + boundary, start);
            if (next == std::string::npos)
                break;
            // The + 2 keeps the line break in front of the next delimiter. A part with an empty
            // body needs it: in "H: x\r\n\r\n--b" the delimiter match starts at 6, and only the
            // 8-character chunk still holds the blank line that ends the headers.
            std::string chunk = text.substr(start, next - start + 2);
            auto split = chunk.find("\r\n\r\n");
            parts.push_back({parseHeaders(chunk.substr(0, split)), chunk.substr(split + 4)});
            // next + 2 is where the delimiter itself starts, so the same position serves both the
            // test for the closing dashes and the start of the next round.
            closed = text.compare(next + 2 + boundary.size(), 2, "--") == 0;
            pos = closed ? std::string::npos : next + 2;
        }
        // Measures the whole message, headers included, without counting the line breaks
        // themselves.
        for (std::size_t i = 0; i < text.size();) {
            auto end = text.find("\r\n", i);
            if (end == std::string::npos)
                break;
            longestLine = std::max(longestLine, end - i);
            i = end + 2;
        }
    }
    // Expects one header per line, with a colon and one space before the value. Lines without a
    // colon are skipped, continuation lines are not joined, and a repeated name keeps its last
    // value.
    static std::map<std::string, std::string> parseHeaders(const std::string& block)
    {
        std::map<std::string, std::string> out;
        std::istringstream lines(block);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            auto colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            // The cast matters because std::tolower is undefined for negative char values.
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out[name] = line.substr(colon + 2);
        }
        return out;
    }
    // base64Decode rejects line breaks, so the wrapped lines are joined first. Text that fails to
    // decode comes back as a marker, which then shows up in the failed comparison.
    static std::string decode(const std::string& base64Lines)
    {
        std::string joined;
        for (char c : base64Lines)
            if (c != '\r' && c != '\n')
                joined += c;
        return base64Decode(joined).value_or("<bad base64>");
    }

    std::map<std::string, std::string> headers;
    std::vector<Part> parts;
    bool closed = false;
    std::size_t longestLine = 0;
};

TEST(HtmlText, StripsTagsBreaksLinesAndDecodesEntities)
{
    // Line breaks are recognised in any case and spacing, and entities by name, decimal or hex:
    // &#233; is 0xE9, in UTF-8 the bytes C3 A9. Decoded angle brackets stay as text and are not
    // stripped as a tag. An unknown entity, a bare ampersand and a lone less-than sign pass
    // through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"Hey! I'm using the iPhone &amp; iPad app <b>Worldkeys \xE2\x80\x94 For Stonebound</b> to get it!<br>You "
         "should"
         " check it out!!<br><br>App store link: https://example.com/app",
         "Hey! I'm using the iPhone & iPad app Worldkeys \xE2\x80\x94 For Stonebound to get it!\nYou should check it "
         "out!!\n\nApp store link: https://example.com/app"},
        {"a<BR/>b<br />c", "a\nb\nc"},
        {"&lt;b&gt; &quot;q&quot; &#39;s&#39; &#x263A; &#233;", "<b> \"q\" 's' \xE2\x98\xBA \xC3\xA9"},
        {"Tom & Jerry &unknown; 5 < 6", "Tom & Jerry &unknown; 5 < 6"},
        {"", ""},
    };
    for (const auto& [html, text] : cases)
        EXPECT_EQ(htmlToPlainText(html), text) << html;
}

// A composer on a test screen, with the alerts it tells its outcome in.
struct ComposerScreen {
    // The order of these members matters: alerts is built from screen, and composer from both, so
    // they must be declared, and thus constructed, in this sequence.
    testing::TestScreen screen;
    Alerts alerts{screen.engine()};
    MailComposer composer{screen.engine(), alerts, screen.documents(), MailAvailability::Available};
    std::optional<MailResult> result;

    // Time is advanced past the slide so that the controls stand at their fixed points when a test
    // taps them. The callback holds this, so the object has to stay where it is.
    bool open(MailMessage mail)
    {
        bool opened = composer.compose(screen.engine().scope(), std::move(mail), [this](MailResult r) { result = r; });
        screen.engine().advance(SheetPanel::kSlideMs + 20);
        return opened;
    }
    void typeInto(Point control, const std::string& text)
    {
        screen.tap(control);
        screen.engine().input().textInput(text);
        screen.engine().advance(20);
    }
};

TEST(MailComposer, SendWritesAMimeMessageWhosePartsParseBack)
{
    ComposerScreen c;
    auto& screen = c.screen;
    std::string jpeg(5000, '\0');
    // 7919 is odd, so every run of 256 bytes takes each byte value once. The picture therefore
    // contains zeros, line breaks and high bytes, which only a true binary path carries through
    // intact.
    for (std::size_t i = 0; i < jpeg.size(); ++i)
        jpeg[i] = static_cast<char>((i * 7919) & 0xFF);
    std::string second = "\xFF\xD8\xFF\xE0 tiny";
    std::ofstream(screen.documents() / "U-PC-pic1.jpg", std::ios::binary) << jpeg;
    std::ofstream(screen.documents() / "U-PC-pic2.jpg", std::ios::binary) << second;

    std::string html =
        "Hey,<br>I just found the seed 'x' in the iPhone app <b>Worldkeys \xE2\x80\x94 For Stonebound</b>";
    ASSERT_TRUE(c.open(MailMessage{{"friend@example.com"},
                                   "Stonebound Seed\r\nBcc: evil@example.com",
                                   html,
                                   {screen.documents() / "U-PC-pic1.jpg", screen.documents() / "U-PC-pic2.jpg"}}));
    // The sheet shows the prepared HTML as plain text, without tags, while the sent part is
    // checked further down to be the HTML itself.
    EXPECT_NE(
        screen.findText("Hey,\nI just found the seed 'x' in the iPhone app Worldkeys \xE2\x80\x94 For Stonebound"),
        nullptr);
    ASSERT_TRUE(screen.tapText("Send"));
    ASSERT_EQ(c.result, MailResult::Sent);

    auto written = outbox(screen.documents());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].extension(), ".eml");
    // The user is told where the mail went.
    EXPECT_NE(screen.findText(MailComposer::kSentTitle), nullptr);
    EXPECT_NE(screen.findText("The message was written to " + written[0].string() + "."), nullptr);
    ParsedMail mail(readAll(written[0]));

    EXPECT_EQ(mail.headers["to"], "friend@example.com");
    // count is used because operator[] would insert an empty entry and hide the difference between
    // absent and empty.
    EXPECT_EQ(mail.headers.count("bcc"), 0u) << "a line break in the subject adds no header";
    EXPECT_EQ(mail.headers["mime-version"], "1.0");
    EXPECT_TRUE(mail.closed);
    // MIME limits encoded lines to 76 characters. The 5000-byte picture becomes 1667 groups of 4,
    // or 6668 characters, so it has to be wrapped; the header lines are held to the same limit
    // here.
    EXPECT_LE(mail.longestLine, 76u);
    ASSERT_EQ(mail.parts.size(), 3u);
    EXPECT_EQ(mail.parts[0].headers["content-type"], "text/html; charset=UTF-8");
    EXPECT_EQ(ParsedMail::decode(mail.parts[0].body), html) << "an untouched message goes as it was prepared";
    EXPECT_EQ(mail.parts[1].headers["content-type"], "image/jpeg; name=\"U-PC-pic1.jpg\"");
    EXPECT_EQ(mail.parts[1].headers["content-disposition"], "attachment; filename=\"U-PC-pic1.jpg\"");
    EXPECT_EQ(ParsedMail::decode(mail.parts[1].body), jpeg);
    EXPECT_EQ(ParsedMail::decode(mail.parts[2].body), second);
}

TEST(MailComposer, SendWaitsForAnAddressInTo)
{
    struct Case {
        std::string to;
        std::string said;
    };
    // Nothing but separators counts as no address at all, while other text is quoted back in the
    // alert. The \r and \n each turn into one space there, hence the two spaces before Bcc.
    const Case cases[] = {
        {"", MailComposer::kNeedsAddress},
        {" , ;", MailComposer::kNeedsAddress},
        {"friend", "\"friend\" is not a mail address."},
        {"a@b@c", "\"a@b@c\" is not a mail address."},
        {"@example.com", "\"@example.com\" is not a mail address."},
        {"friend@example.com\r\nBcc: evil@example.com",
         "\"friend@example.com  Bcc: evil@example.com\" is not a mail address."},
    };
    for (const Case& bad : cases) {
        // Each case gets its own screen and composer, so the result and the Outbox start out
        // empty. After a refused Send the sheet stays open and the callback has not run.
        ComposerScreen c;
        ASSERT_TRUE(c.open(MailMessage{{bad.to}, "Check this app out!!", "Hey!", {}}));
        ASSERT_TRUE(c.screen.tapText("Send"));
        EXPECT_NE(c.screen.findText(bad.said), nullptr) << bad.to;
        EXPECT_FALSE(c.result) << bad.to;
        EXPECT_TRUE(c.composer.isOpen()) << bad.to;
        EXPECT_TRUE(outbox(c.screen.documents()).empty()) << bad.to;
        ASSERT_TRUE(c.screen.tapText("Ok"));
    }

    // An address typed in then lets the mail go.
    ComposerScreen c;
    ASSERT_TRUE(c.open(MailMessage{{""}, "Check this app out!!", "Hey!", {}}));
    c.typeInto(kToField, "friend@example.com");
    ASSERT_TRUE(c.screen.tapText("Send"));
    EXPECT_EQ(c.result, MailResult::Sent);
    auto written = outbox(c.screen.documents());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(ParsedMail(readAll(written[0])).headers["to"], "friend@example.com");
}

TEST(MailComposer, TheMessageIsWrittenInTheSheet)
{
    struct Case {
        const char* name;
        std::string preparedHtml;
        std::string typed; // appended to the prepared text; lines joined by return
        std::string sentHtml;
    };
    // Once text is typed, the message is rebuilt from the plain text: the bold tags are gone,
    // special characters are escaped and each line break becomes <br>. The last case shows that
    // the placeholder is never sent as content.
    const Case cases[] = {
        {"typed after the prepared text", "Hey! <b>Worldkeys</b>", "Have a look & see.",
         "Hey! Worldkeys Have a look &amp; see."},
        {"several lines", "", "Hello,\nthe app crashes <here>.", "Hello,<br>the app crashes &lt;here&gt;."},
        {"nothing typed into an empty message", "", "", ""},
    };
    for (const Case& mail : cases) {
        ComposerScreen c;
        ASSERT_TRUE(c.open(MailMessage{{"support@example.com"}, "Contact", mail.preparedHtml, {}}));
        if (mail.preparedHtml.empty()) {
            EXPECT_NE(c.screen.findText("Write your message here"), nullptr) << mail.name;
        }
        if (!mail.typed.empty()) {
            c.screen.tap(kMessageBox);
            auto& input = c.screen.engine().input();
            std::string text = (mail.preparedHtml.empty() ? "" : " ") + mail.typed;
            std::size_t start = 0;
            // Line breaks are typed as Return keys, the text between them as input. For the second
            // case the first break is at 6, so "Hello," goes in, then Return, then the rest from
            // 7.
            for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
                input.textInput(text.substr(start, end - start));
                input.key(KeyEvent{Key::Return});
                start = end + 1;
            }
            input.textInput(text.substr(start));
            c.screen.engine().advance(20);
            EXPECT_TRUE(c.composer.isOpen()) << mail.name << ": return starts a line, it sends nothing";
        }
        ASSERT_TRUE(c.screen.tapText("Send"));
        ASSERT_EQ(c.result, MailResult::Sent) << mail.name;
        auto written = outbox(c.screen.documents());
        ASSERT_EQ(written.size(), 1u) << mail.name;
        ParsedMail sent(readAll(written[0]));
        ASSERT_FALSE(sent.parts.empty()) << mail.name;
        EXPECT_EQ(ParsedMail::decode(sent.parts[0].body), mail.sentHtml) << mail.name;
    }
}

TEST(MailComposer, CancelWritesNothingAndNoMailMeansNoSheet)
{
    testing::TestScreen screen;
    Alerts alerts(screen.engine());
    MailComposer composer(screen.engine(), alerts, screen.documents(), MailAvailability::Available);
    std::optional<MailResult> result;
    // An empty recipient is accepted here, since the address is only checked on Send.
    ASSERT_TRUE(composer.compose(screen.engine().scope(), MailMessage{{""}, "Contact", "", {}},
                                 [&](MailResult r) { result = r; }));
    // A second compose is refused while the sheet is open. The first one keeps its message and
    // callback, as the Cancel below shows.
    EXPECT_FALSE(composer.compose(screen.engine().scope(), MailMessage{}, {}));
    screen.engine().advance(SheetPanel::kSlideMs + 20);
    ASSERT_TRUE(screen.tapText("Cancel"));
    EXPECT_EQ(result, MailResult::Cancelled);
    // Even the folder is absent, so it must not be created before there is something to send.
    EXPECT_FALSE(std::filesystem::exists(screen.documents() / "Outbox"));
    screen.engine().advance(SheetPanel::kSlideMs + 20);
    EXPECT_EQ(screen.findText("New Message"), nullptr);

    MailComposer none(screen.engine(), alerts, screen.documents(), MailAvailability::Unavailable);
    EXPECT_FALSE(none.isAvailable());
    EXPECT_FALSE(none.compose(screen.engine().scope(), MailMessage{{"a@b"}, "s", "b", {}}, {}));
    EXPECT_EQ(screen.findText("New Message"), nullptr);
}

} // namespace
} // namespace wk
