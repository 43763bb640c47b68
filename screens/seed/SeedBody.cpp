/*
 * Lays out the content of a seed page from the top down. Each section starts at the `top` left by
 * the one before it: addGalleryArea and addStrip return the next free y, the description and seed
 * line add their measured heights, and addComments takes the result. A seed without a row gets
 * only a message and an empty comments group, so m_comments is set on both paths. Taps on the
 * comment button and copies of the seed leave through onComment and onCopySeed.
 */
#include "screens/seed/SeedBody.hpp"

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/Button.hpp"
#include "platform/widgets/ScrollView.hpp"
#include "screens/parts/OneLineLabel.hpp"
#include "screens/parts/WaitingLook.hpp"
#include "screens/seed/PictureLabel.hpp"
#include "screens/seed/RatingStrip.hpp"
#include "screens/seed/SeedStringLine.hpp"
#include "screens/seed/swipeGallery.hpp"
#include "state/AppContext.hpp"

namespace wk {

namespace {

constexpr float kStripHeight = 56;
constexpr float kSectionGap = 14;
constexpr float kCommentsLoadingHeight = 90;

// The poster and the version over the gallery's left corners, readable over any screenshot.
void addCornerLabel(Group& group, Engine& engine, const std::string& text, Point corner, Point anchor)
{
    PictureLabel::Look look{{{kSystemFont, 11}, look::kText}, Color{0, 0, 0, 200}};
    group.add<PictureLabel>(engine, look, corner, anchor).setText(oneLine(text));
}

} // namespace

SeedBody::SeedBody(SeedPageContext page, ScrollView& scrollView, const std::vector<std::string>& screenshots)
{
    Engine& engine = page.app.engine;
    float width = scrollView.viewWidth();
    // Everything after this block reads the row, so the case without one has to return here.
    if (!page.seed.row) {
        addGone(page);
        // A seed that is gone has no comments to wait for.
        m_comments = &add<Group>();
        return;
    }
    const SeedRow& row = *page.seed.row;
    float top = addGalleryArea(page, scrollView, screenshots);
    // For another version the comment button and the rating are left out, and the description
    // follows the gallery directly.
    if (page.seed.isCurrentVersion)
        top = addStrip(page, top);

    auto& description =
        add<Text>(engine.fonts(), row.directions, TextStyle{{kSystemFont, 14}, look::kText, width - 2 * kMargin});
    description.setPosition(kMargin, top + kSectionGap);
    description.hitTestable = false;
    // The height depends on how the directions wrap at this width, so it is read from the finished
    // text.
    top = description.y + description.height();

    auto& seedLine = add<SeedStringLine>(engine, row.seed, width - 2 * kMargin);
    seedLine.setPosition(kMargin, top + kSectionGap);
    seedLine.onCopy = [this] {
        if (auto copy = onCopySeed)
            copy();
    };
    addComments(engine, seedLine.y + seedLine.height() + kSectionGap);
}

float SeedBody::addGalleryArea(SeedPageContext page, ScrollView& scrollView,
                               const std::vector<std::string>& screenshots)
{
    Engine& engine = page.app.engine;
    float width = scrollView.viewWidth();
    // Without screenshots a plain panel of the same height takes the gallery's place, so the
    // sections below do not shift.
    if (!screenshots.empty())
        add<SwipeGallery>(engine, page.app.state, screenshots, scrollView);
    else
        add<Rect>(width, kGalleryHeight, Color{0, 0, 0, 65}).hitTestable = false;
    add<Rect>(width, 1, Color::rgb(0x3A4759)).setPosition(0, kGalleryHeight);
    const SeedRow& row = *page.seed.row;
    // The anchor picks the corner that stays put: {0, 0} lets this label grow down from the top,
    // {0, 1} lets the version grow up from three points above the gallery's bottom edge.
    addCornerLabel(*this, engine, row.user, {2, 4}, {0, 0});
    addCornerLabel(*this, engine, "v" + row.version, {2, kGalleryHeight - 3}, {0, 1});
    // The extra point is the dividing line drawn at kGalleryHeight.
    return kGalleryHeight + 1;
}

float SeedBody::addStrip(SeedPageContext page, float top)
{
    Engine& engine = page.app.engine;
    m_commentButton = &add<Button>(engine, ButtonLook{{"buttons/comment.png"}, {"buttons/commentPressed.png"}});
    // Leaves (56 - 30) / 2 = 13 points above the button.
    m_commentButton->setPosition(kMargin, top + (kStripHeight - 30) / 2);
    m_commentButton->onTap = [this] {
        if (auto comment = onComment)
            comment();
    };
    auto& strip = add<RatingStrip>(page);
    // The strip is 16 + 30 = 46 high, so 5 points remain above and below it. Its right edge stays
    // kMargin from the edge of the screen.
    strip.setPosition(engine.display().contentWidth - kMargin - RatingStrip::kWidth,
                      top + (kStripHeight - RatingStrip::kHeight) / 2);
    add<Rect>(engine.display().contentWidth, 1, Color{255, 255, 255, 30}).setPosition(0, top + kStripHeight);
    // The one-point line just drawn is not counted; it falls within the section gap that follows.
    return top + kStripHeight;
}

void SeedBody::addGone(SeedPageContext page)
{
    Engine& engine = page.app.engine;
    float width = engine.display().contentWidth;
    std::string text = kGone;
    // A title, when known, stands above the message with an empty line between them.
    if (!page.seed.knownTitle.empty())
        text = page.seed.knownTitle + "\n\n" + text;
    auto& gone = add<Text>(engine.fonts(), text,
                           TextStyle{{kSystemFontBold, 15}, look::kText, width - 4 * kMargin, TextAlign::Center});
    // Anchored at its top middle, so the x below is the centre of the text.
    gone.setAnchor(0.5f, 0);
    gone.setPosition(width / 2, 120);
}

void SeedBody::addComments(Engine& engine, float top)
{
    float width = engine.display().contentWidth;
    m_comments = &add<Group>();
    // The parts added below are placed relative to this group, so moving it moves the whole
    // section.
    m_comments->setPosition(0, top);
    auto& separator = m_comments->add<Rect>(width, 10);
    separator.gradient = Gradient{Color{0, 0, 0, 120}, Color{0, 0, 0, 0}};
    separator.hitTestable = false;
    m_comments->add<Rect>(width, 1, Color{255, 255, 255, 40}).hitTestable = false;
    m_commentsLoading =
        &m_comments->add<WaitingLook>(engine, kLoadingComments, Point{width / 2, 30}, width - 2 * kMargin);
    // The section keeps room for its loading look, so the page does not jump when it is taken away.
    m_commentsRoom = &m_comments->add<Rect>(width, kCommentsLoadingHeight, Color{0, 0, 0, 0});
    m_commentsRoom->hitTestable = false;
}

void SeedBody::endCommentsLoading()
{
    // Goes through the addresses of the members so that each can be set to null; a second call
    // then finds nothing to remove.
    for (DisplayObject** part : {&m_commentsLoading, &m_commentsRoom}) {
        if (*part)
            m_comments->remove(**part);
        *part = nullptr;
    }
}

} // namespace wk
