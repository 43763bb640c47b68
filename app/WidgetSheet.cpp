/*
 * Builds a gallery of widgets and native controls and saves it as PNG pictures. Each screen
 * function puts up a SheetScreen, lays its widgets out at fixed positions, brings them into the
 * wanted state through real input or focus, and has the shared Writer take the picture. When the
 * function returns, the SheetScreen takes its widgets off the stage and overlay again, so the
 * functions can run one after another on a single engine. Failed pictures are counted in the
 * Writer and decide the result at the end.
 */
#include "app/WidgetSheet.hpp"

#include "data/Platform.hpp"
#include "data/SortOrder.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/KeyboardPanel.hpp"
#include "platform/native/MailComposer.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/native/PhotoLibrary.hpp"
#include "platform/native/SheetPanel.hpp"
#include "platform/native/SocialClient.hpp"
#include "platform/native/TextBox.hpp"
#include "platform/native/TextField.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/widgets/ActivityIndicator.hpp"
#include "platform/widgets/Button.hpp"
#include "platform/widgets/ScrollView.hpp"
#include "platform/widgets/TabBar.hpp"
#include "platform/widgets/TableView.hpp"
#include "screens/parts/ListRow.hpp"
#include "screens/parts/ListToolbar.hpp"
#include "screens/parts/PlatformTabs.hpp"
#include "screens/parts/SeedListRow.hpp"
#include "screens/parts/SortBar.hpp"
#include "screens/parts/TitleBar.hpp"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace wk {
namespace {

// The lower edge of the title bar. Layouts are measured from here, so they move along if the bar's
// height changes.
constexpr float kBodyTop = TitleBar::kTop + TitleBar::kHeight;
constexpr Color kWhite = look::kText;
constexpr Color kGrey = Color::rgb(0x8B97A6);

// One screen of the sheet: a group on the stage, and whatever it put into the overlay, both taken
// away when the screen has been written.
class SheetScreen {
public:
    // The overlay is counted before the screen adds anything, and the destructor later cuts it
    // back to that count. A SheetScreen therefore has to exist before whatever puts alerts, sheets
    // or a keyboard up for it.
    SheetScreen(Engine& engine, const std::string& title)
        : m_engine(engine)
        , m_overlayBefore(engine.overlay().count())
        , m_group(&engine.stage().add<Group>())
    {
        // The ground and the picture go in first, so they lie behind the widgets added later. At
        // 0.6 alpha the ground shows through the picture.
        m_group->add<Rect>(320, 480, look::kGround);
        m_group->add<Image>(engine.images(), ImageSource{"backgrounds/appBackground.png"}, Size{320, 480}).alpha = 0.6f;
        // The table, mail, photo and social screens pass an empty title and get no bar. The table
        // screen adds a ListToolbar of its own instead.
        if (!title.empty())
            m_group->add<TitleBar>(engine, title);
    }
    // Undoes the screen in a fixed order: focus, overlay, group, then one frame of time. The next
    // screen starts from what this one found.
    ~SheetScreen()
    {
        // Focus is given up while the field that may hold it is still on the stage, so it never
        // rests on a field of a removed group.
        m_engine.input().setKeyboardFocus(nullptr);
        // Takes entries off the end and counts again each time, leaving those that were there
        // before the screen. With one before and three now, it removes index 2, then index 1, and
        // stops.
        while (m_engine.overlay().count() > m_overlayBefore)
            m_engine.overlay().remove(m_engine.overlay().at(m_engine.overlay().count() - 1));
        m_engine.stage().remove(*m_group);
        m_engine.advance(Engine::kFrameMs);
    }
    Group& group() { return *m_group; }

    // The returned text belongs to the screen's group, so the reference is good only while the
    // screen lives.
    Text& label(const std::string& words, float x, float y, float size = 12, Color color = kGrey, bool bold = false)
    {
        auto& text =
            m_group->add<Text>(m_engine.fonts(), words, TextStyle{{bold ? kSystemFontBold : kSystemFont, size}, color});
        text.setPosition(x, y);
        return text;
    }

private:
    Engine& m_engine;
    std::size_t m_overlayBefore;
    // Points at the group the stage holds; the destructor removes it there.
    Group* m_group;
};

// One Writer is passed by reference through all the screens, so the failure count adds up over the
// whole run.
struct Writer {
    Engine& engine;
    std::filesystem::path dir;
    int failures = 0;

    // settleMs lets slides and key animations finish first.
    void shot(const std::string& name, double settleMs = Engine::kFrameMs)
    {
        // Time moves on first and the frame follows, so the picture shows the widgets after they
        // have settled. The widget run uses the virtual clock, which moves by these calls and not
        // by waiting.
        engine.advance(settleMs);
        engine.frame();
        auto file = dir / (name + ".png");
        // A picture that can't be written is reported and counted, and the run goes on, so one bad
        // file doesn't cost the others. The renderer is used unchecked here because
        // writeWidgetSheet returns early without one.
        if (!engine.renderer()->screenshot(file)) {
            std::printf("widget sheet: could not write %s\n", file.string().c_str());
            ++failures;
        }
    }
};

void pressAt(Engine& engine, Point p) { engine.input().pointerDown(p); }
void liftAt(Engine& engine, Point p) { engine.input().pointerUp(p); }

// Lays out one row for each sample with its normal, pressed and disabled button, and presses the
// middle ones only when the whole layout stands.
void buttonsScreen(Writer& out)
{
    Engine& engine = out.engine;
    SheetScreen screen(engine, "Buttons");
    struct Sample {
        std::string name;
        // False for samples without a disabled picture. Their third button is disabled all the
        // same and shows what Button does without one.
        bool hasDisabled;
    };
    const Sample samples[] = {{"back", false}, {"done", false},   {"next", true},         {"share", true},
                              {"send", true},  {"comment", true}, {"addFavourite", true}, {"choose", true}};
    screen.label("normal", 110, kBodyTop + 6, 12, kGrey, true);
    screen.label("pressed", 180, kBodyTop + 6, 12, kGrey, true);
    screen.label("disabled", 250, kBodyTop + 6, 12, kGrey, true);
    float y = kBodyTop + 28;
    std::vector<Point> toPress;
    for (const auto& sample : samples) {
        std::string base = "buttons/" + sample.name;
        ButtonLook look{{base + ".png"}, {base + "Pressed.png"}};
        if (sample.hasDisabled)
            look.disabled = ImageSource{base + "Disabled.png"};
        screen.label(sample.name, 12, y + 8, 12, kWhite);
        float rowHeight = 30;
        for (int state = 0; state < 3; ++state) {
            auto& button = screen.group().add<Button>(engine, look);
            // Wide buttons get a line of their own under their name.
            bool wide = button.width() > 64;
            // Only the first state moves down, so all three wide buttons share the new line.
            if (wide && state == 0)
                y += 24;
            // Narrow buttons stand at x 110, 180 and 250, under the three headings. Wide ones
            // would overlap at that spacing, so they start at the left edge, at 12, 116 and 220.
            button.setPosition(wide ? 12 + 104.0f * static_cast<float>(state) : 110 + 70.0f * static_cast<float>(state),
                               y);
            rowHeight = std::max(rowHeight, button.height());
            // The centre is taken after setPosition, as the press is aimed at where the button
            // finally stands.
            if (state == 1)
                toPress.push_back({button.x + button.width() / 2, button.y + button.height() / 2});
            if (state == 2)
                button.setEnabled(false);
        }
        // The tallest button sets the row's height, with 30 as the least, so rows never come
        // closer than 38.
        y += rowHeight + 8;
    }
    auto& labelled = screen.group().add<Button>(engine, ButtonLook{{"share/mail.png"}, {"share/mailPressed.png"}},
                                                ButtonLabel{"E-mail", TextStyle{{kSystemFontBold, 16}, kWhite}});
    labelled.setPosition(40, y + 2);
    // Each pressed sample is held by its own finger.
    for (std::size_t i = 0; i < toPress.size(); ++i)
        engine.input().pointerDown(toPress[i], static_cast<int>(i) + 1);
    out.shot("buttons");
    // Each finger is lifted with the number it was pressed with, before the screen removes the
    // buttons under them.
    for (std::size_t i = 0; i < toPress.size(); ++i)
        engine.input().pointerUp(toPress[i], static_cast<int>(i) + 1);
}

// Makes an entry from its index alone, so a row drawn again looks the same. Index 4 gives "Ravine
// Run 4", the number 4 * 3 % 10 + 1 = 3, and Seen::No, as 4 is not a multiple of 3. That number
// stays between 1 and 10.
SeedListEntry sampleEntry(std::size_t index)
{
    static const char* seeds[] = {"Glacier", "404", "Skylands", "Village Bay", "Ravine Run", "Mushroom Isle"};
    return {std::string(seeds[index % 6]) + " " + std::to_string(index),
            "Spawn beside a frozen lake with a village and a ravine that runs to the sea",
            static_cast<std::int64_t>((index * 3) % 10) + 1, 2, index % 3 == 0 ? Seen::Yes : Seen::No};
}

// The featured list as its screen puts it together, with one row held down.
void tableScreen(Writer& out)
{
    Engine& engine = out.engine;
    SheetScreen screen(engine, "");
    auto& group = screen.group();
    const float width = engine.display().contentWidth;
    const float top = ListToolbar::kTop + ListToolbar::kHeight;
    const std::vector<SortKey> sortEntries{SortKey::New, SortKey::Rating, SortKey::Favourited};
    // The table fills the space between the toolbar and the tab bar. Its row callback copies the
    // sort entries and the width: the screen is declared first and destroyed last, so the table
    // outlives this function's later locals and must not refer to them.
    auto& table = group.add<TableView>(
        engine,
        TableOptions{.frame = {0, top, width, engine.display().contentHeight - top - TabBar::kHeight},
                     .pinFirstRow = PinFirstRow::Yes,
                     .background = look::kListGround},
        TableSource{.rowCount = [] { return std::size_t{10000}; },
                    .rowHeight = [](std::size_t i) { return i == 0 ? SortBar::kHeight : SeedListRow::kHeight; },
                    .renderRow =
                        [&engine, sortEntries, width](std::size_t index, Group& row) {
                            if (index == 0)
                                row.add<SortBar>(engine, sortEntries, SortKey::New, width);
                            else
                                row.add<SeedListRow>(engine, sampleEntry(index), width);
                        }});
    // Passes the touch phase on to the row, which is how the held row shows its feedback. Rows
    // that hold no ListRow are left alone.
    table.onRowTouch = [](const RowEvent& event) {
        if (ListRow* row = ListRow::in(event.row))
            row->feedback(event.phase);
    };
    // Goes past the first row, so the picture shows it pinned, and 12 further, so a row is cut at
    // the edge. There is no animation because the offset is read just below.
    table.scrollTo(2 * SeedListRow::kHeight + 12, Animate::No);
    group.add<PlatformTabs>(engine, std::string(kPlatformKeys.front()));
    group.add<ListToolbar>(engine, ListSide::Featured);

    constexpr std::size_t kHeldRow = 4;
    // Turns the row's place in the content into a place on the screen. Row 4 lies below the sort
    // bar and three seed rows; less the offset of two rows and 12, its middle is one sort bar and
    // one and a half rows, minus 12, below the table's top.
    float rowY = top + table.rowTop(kHeldRow) - table.getContentOffset() + SeedListRow::kHeight / 2;
    pressAt(engine, {160, rowY});
    out.shot("table");
    // The touch ends while the row still exists; the screen takes the table away on return.
    liftAt(engine, {160, rowY});
}

// The seed lists' tab bar with each platform selected.
void tabBarScreen(Writer& out)
{
    Engine& engine = out.engine;
    SheetScreen screen(engine, "Tab bar");
    float y = kBodyTop + 30;
    for (auto platform : kPlatformKeys) {
        auto& tabs = screen.group().add<PlatformTabs>(engine, std::string(platform));
        // Moves the bar from its usual place, so that one for each platform fits on the same
        // picture, 90 apart.
        tabs.y = y;
        screen.label("selected: " + std::string(platform), 12, tabs.y - 20, 12, kGrey, true);
        y += 90;
    }
    out.shot("tabbar");
}

void scrollScreen(Writer& out)
{
    Engine& engine = out.engine;
    SheetScreen screen(engine, "Scroll view");
    // The view ends 44 above the bottom of the screen, at 436, which is where the bottom bar is
    // placed below.
    auto& page =
        screen.group().add<ScrollView>(engine, Box{0, kBodyTop, 320, 480 - kBodyTop - 44}, Color::rgb(0x000000, 110));
    auto& content = page.content();
    content.add<Image>(engine.images(), ImageSource{"backgrounds/fallbackScreenshot.png"}, Size{320, 212});
    content.add<Rect>(320, 1, Color::rgb(0xFFFFFF, 60)).y = 212;
    float y = 222;
    for (int block = 0; block < 6; ++block) {
        // Blocks 1, 3 and 5 get a faint tint, so neighbouring blocks can be told apart.
        if (block % 2 == 1)
            content.add<Rect>(320, 70, Color::rgb(0xFFFFFF, 15)).y = y;
        auto& name = content.add<Text>(engine.fonts(), "Name: Miner" + std::to_string(block + 1),
                                       TextStyle{{kSystemFontBold, 12}, kWhite});
        name.setPosition(10, y + 6);
        // Wraps at 250, so the text ends at 260 and leaves the reply button at 272 free.
        auto& message = content.add<Text>(
            engine.fonts(), "Found diamonds at y 12 right under the spawn, and a ravine that runs to the sea.",
            TextStyle{{kSystemFont, 12}, kWhite, 250});
        message.setPosition(10, y + 24);
        content.add<Button>(engine, ButtonLook{{"buttons/reply.png"}, {"buttons/replyPressed.png"}})
            .setPosition(272, y + 4);
        content.add<Rect>(320, 1, Color::rgb(0xFFFFFF, 80)).y = y + 69;
        y += 70;
    }
    // Comes after the content is in place: 222 plus six blocks of 70 makes 642, enough to scroll
    // by 150. The last 62 of the 212 high picture stay in view above the blocks.
    page.scrollTo(150, Animate::No);
    auto& bar = screen.group().add<Image>(engine.images(), ImageSource{"bars/bottomBar.png"});
    bar.y = 436;
    out.shot("scrollview");
}

void activityScreen(Writer& out)
{
    Engine& engine = out.engine;
    SheetScreen screen(engine, "Activity");
    struct Sample {
        float scale;
        float opacity;
        const char* caption;
    };
    const Sample samples[] = {
        {1, 1, "100 %"}, {0.7f, 1, "70 %"}, {0.6f, 1, "60 %"}, {0.45f, 1, "45 %"}, {1, 0.5f, "half opacity"}};
    float y = kBodyTop + 30;
    for (const auto& sample : samples) {
        float size = ActivityIndicator::kNaturalSize * sample.scale;
        auto& spinner = screen.group().add<ActivityIndicator>(engine, size, sample.opacity);
        // Subtracting half the size keeps spinners of every scale centred on x 160, and the
        // caption is set against the same middle.
        spinner.setPosition(160 - size / 2, y);
        screen.label(sample.caption, 200, y + size / 2 - 7, 12, kGrey);
        y += size + 28;
    }
    auto& loading = screen.group().add<ActivityIndicator>(engine);
    loading.setPosition(144, y + 10);
    auto& words = screen.group().add<Text>(engine.fonts(), "Fetching images..",
                                           TextStyle{{kSystemFontBold, 14}, kWhite, 320, TextAlign::Center});
    words.y = y + 50;
    out.shot("activity", 250);
}

void alertScreens(Writer& out)
{
    Engine& engine = out.engine;
    struct Sample {
        const char* file;
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
    };
    // The cases differ in the number of buttons, in the length of their labels, and in having a
    // title or none.
    const Sample samples[] = {
        {"alert-0-buttons", "Submitting", "\nPlease wait while the seed is being uploaded.", {}},
        {"alert-1-button", "", "Your comment must at least be 10 characters long", {"Ok"}},
        {"alert-2-buttons", "", "Are you sure you want to remove this seed from your favorites?", {"Cancel", "Yes"}},
        {"alert-2-stacked",
         "Reminder",
         "Seeds are case sensitive, please make sure that the seed ID you entered in is correct",
         {"Edit the seed again", "Ok, send it now"}},
    };
    for (const auto& sample : samples) {
        SheetScreen screen(engine, "Favorites");
        // Declared after the screen and so destroyed before it, once for each sample. The alert
        // without buttons can't be pressed away, so it stays up until this teardown.
        Alerts alerts(engine);
        alerts.show(screen.group(), sample.title, sample.message, sample.buttons);
        out.shot(sample.file);
    }
}

void textScreens(Writer& out)
{
    Engine& engine = out.engine;
    // Builds the same form for all three pictures, which differ only in what is done to it
    // afterwards.
    auto form = [&](SheetScreen& screen) {
        screen.label("From:", 12, kBodyTop + 18, 14, kWhite, true);
        auto& from = screen.group().add<TextField>(
            engine, EditableOptions{.frame = {70, kBodyTop + 12, 238, 30}, .text = "Enter your name"});
        screen.label("Seed:", 12, kBodyTop + 58, 14, kWhite, true);
        auto& seed = screen.group().add<TextField>(
            engine, EditableOptions{.frame = {70, kBodyTop + 52, 238, 30}, .text = "Enter seed id"});
        screen.label("Description:", 12, kBodyTop + 96, 14, kWhite, true);
        auto& box = screen.group().add<TextBox>(
            engine,
            EditableOptions{.frame = {12, kBodyTop + 118, 296, 90},
                            .text = "Tell us a little about the seed. If you can, please provide coordinates "
                                    "to sights found in the seed."});
        // Hands back references, so the callers work on the widgets in the group and not on
        // copies. They hold only as long as the screen passed in.
        return std::tuple<TextField&, TextField&, TextBox&>{from, seed, box};
    };
    {
        SheetScreen screen(engine, "Suggest seed");
        // Nothing is set or focused, so the fields show the text from their options.
        form(screen);
        out.shot("textfield-hint");
    }
    {
        SheetScreen screen(engine, "Suggest seed");
        auto [from, seed, box] = form(screen);
        from.setText("Alex");
        // Typed text goes to the input dispatcher and not to a field, so the seed field must have
        // focus before textInput. The name is set directly and needs none.
        seed.takeFocus();
        engine.input().textInput("-1480562915");
        // Waits 20 ms longer than the keyboard's slide, so the panel is at rest in the picture.
        out.shot("textfield-keyboard", KeyboardPanel::kSlideMs + 20);
    }
    {
        SheetScreen screen(engine, "Suggest seed");
        auto [from, seed, box] = form(screen);
        // Moves the whole form up, as the box would otherwise sit low on the screen with the
        // keyboard up. Its lower edge goes from kBodyTop + 208 to kBodyTop + 3.
        screen.group().y = -205;
        box.takeFocus();
        engine.input().textInput("Spawn on an island. Village at 210, 64, -340; a desert temple north of it.");
        // The line break is sent as a key press between two pieces of text, as a keyboard would
        // send it.
        engine.input().key(KeyEvent{Key::Return, true});
        engine.input().textInput("Stronghold under the lake.");
        out.shot("textbox", KeyboardPanel::kSlideMs + 20);
    }
}

void mailScreen(Writer& out)
{
    Engine& engine = out.engine;
    SheetScreen screen(engine, "");
    auto resources = engine.images().folders().resources;
    // The composer is given these alerts, so they are declared before it and outlive it.
    Alerts alerts(engine);
    MailComposer composer(engine, alerts, engine.images().folders().temporary, MailAvailability::Available);
    composer.compose(
        screen.group(),
        MailMessage{{""},
                    "Stonebound Seed",
                    "Hey,<br>I just found the seed 'Glacier' in the iPhone app <b>Worldkeys \xE2\x80\x94 For "
                    "Stonebound</b>. Extremely awesome seed for the Pocket Edition! Check it "
                    "out!!<br><br>App link: https://example.com/worldkeys",
                    {resources / "backgrounds/fallbackScreenshot.png", resources / "backgrounds/about.png"}});
    out.shot("mail", SheetPanel::kSlideMs + 20);
}

void photoScreen(Writer& out)
{
    Engine& engine = out.engine;
    SheetScreen screen(engine, "");
    auto resources = engine.images().folders().resources;
    // Uses the app's own category pictures as the library, so the sheet looks the same whatever
    // photos the user has. Nothing is picked, so the callback has nothing to do.
    PhotoLibrary library(engine, resources / "categories");
    library.pick(screen.group(), [](auto) {});
    out.shot("photos", SheetPanel::kSlideMs + 20);
}

void socialScreen(Writer& out)
{
    Engine& engine = out.engine;
    SheetScreen screen(engine, "");
    // The service address is on this machine itself, so the picture doesn't depend on a real
    // service. The login's outcome is ignored, as only the open sheet is wanted.
    SocialClient client(engine, "http://127.0.0.1/graph/");
    client.login(screen.group(), "1234567890", {"publish_stream"}, [](const SocialEvent&) {});
    out.shot("social", SheetPanel::kSlideMs + 20);
}

} // namespace

int writeWidgetSheet(Engine& engine, const std::filesystem::path& dir)
{
    // Checked before anything else, since each shot uses the renderer without asking.
    if (!engine.renderer()) {
        std::printf("widget sheet: no renderer\n");
        return 1;
    }
    std::error_code error;
    // With an error code passed in, a failure here doesn't throw. A folder that can't be made
    // shows up later as pictures that fail to be written, and those are counted.
    std::filesystem::create_directories(dir, error);
    Writer out{engine, dir};
    const std::vector<std::function<void(Writer&)>> screens = {buttonsScreen,  tableScreen,  tabBarScreen, scrollScreen,
                                                               activityScreen, alertScreens, textScreens,  mailScreen,
                                                               photoScreen,    socialScreen};
    for (const auto& screen : screens)
        screen(out);
    // The count is reduced to 0 or 1, as main returns this value as the exit code.
    return out.failures == 0 ? 0 : 1;
}

} // namespace wk
