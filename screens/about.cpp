/*
 * Builds the about page in one pass in the constructor: a translucent ground, a centred picture
 * group and the title bar. The words and the social button are children of the picture group, so
 * they are placed in picture points whatever the display's width. Each addWords call gives the
 * bottom of its text, from which the next one is placed, so a taller text pushes down those after
 * it. After that the screen only answers two buttons, one for the social page and one back to the
 * more scene.
 */
#include "screens/about.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/native/OpenAddress.hpp"
#include "platform/widgets/Button.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/ScreenModule.hpp"
#include "screens/parts/TitleBar.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/BuildSettings.hpp"
#include "state/SceneNames.hpp"

#include <string>

namespace wk {

namespace {

constexpr Size kPictureSize{320, 410};
// Where the picture leaves room for the words, and where the social button goes, in picture points.
constexpr float kWordsTop = 158;
// Fixed, while the words flow down from kWordsTop: longer words don't move the button.
constexpr float kButtonTop = 352;
constexpr float kWordsWidth = 250;
// Lower down the trees of the picture's foot close in.
constexpr float kCreditsWidth = 190;
constexpr Color kMuted = Color::rgb(0x8B97A6);

constexpr const char* kTagline = "World seeds for Stonebound, found and shared by players: browse them, rate them, "
                                 "keep your favourites and suggest your own.";
constexpr const char* kCredits = "Made with SDL2, SDL2_image, SDL2_ttf, fontconfig, SQLite, SQLiteCpp, libcurl, "
                                 "nlohmann/json and CLI11. Fonts: DejaVu and Liberation.";

class AboutScreen : public Group {
public:
    explicit AboutScreen(AppContext& context);

private:
    float addWords(const std::string& text, TextStyle style, float top);

    Engine& m_engine;
    // Set in the constructor before the first addWords call, which adds to it.
    Group* m_picture = nullptr;
};

AboutScreen::AboutScreen(AppContext& context)
    : m_engine(context.engine)
{
    context.state.scene = kAboutScene;
    float width = m_engine.display().contentWidth;
    add<Rect>(width, m_engine.display().contentHeight, Color::rgb(0x000000, 70));

    m_picture = &add<Group>();
    // On a display 360 wide the picture starts at x 20, on one 320 wide at 0.
    m_picture->setPosition((width - kPictureSize.width) / 2, TitleBar::kBottom);
    m_picture->add<Image>(m_engine.images(), ImageSource{"backgrounds/about.png"}, kPictureSize);

    // If the name is 30 high, this gives 158 + 30 = 188, and the version starts at 190.
    float below = addWords("Worldkeys", TextStyle{{kSystemFontBold, 26}, look::kText}, kWordsTop);
    below =
        addWords("Version " + std::string(buildsettings::kAppVersion), TextStyle{{kSystemFont, 11}, kMuted}, below + 2);
    below = addWords(kTagline, TextStyle{{kSystemFont, 12}, look::kText, kWordsWidth, TextAlign::Center}, below + 12);
    addWords(kCredits, TextStyle{{kSystemFont, 9}, kMuted, kCreditsWidth, TextAlign::Center}, below + 10);

    auto& social = m_picture->add<Button>(m_engine, ButtonLook{{"buttons/social.png"}, {"buttons/socialPressed.png"}});
    social.setPosition((kPictureSize.width - social.width()) / 2, kButtonTop);
    // Runs long after the constructor has returned, so context, held by reference, has to outlive
    // the screen.
    social.onTap = [this, &context] {
        openAddress(context.system, context.alerts, *this, context.settings.socialPageUrl);
    };

    auto& bar = add<TitleBar>(m_engine, "About", TitleButton::Back);
    bar.onBack = [&context] { context.stagehand.changeScene(kMoreScene, SceneEffect::MoveFromLeft); };
}

// Centred on the picture; gives the bottom of the words.
float AboutScreen::addWords(const std::string& text, TextStyle style, float top)
{
    auto& words = m_picture->add<Text>(m_engine.fonts(), text, std::move(style));
    words.setPosition((kPictureSize.width - words.width()) / 2, top);
    // Lets a touch on the words go to what lies beneath them.
    words.hitTestable = false;
    return top + words.height();
}

} // namespace

void registerAbout(SceneRegistry& scenes, AppContext& context)
{
    registerScreen<AboutScreen>(scenes, kAboutScene, context);
}

} // namespace wk
