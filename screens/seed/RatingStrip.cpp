/*
 * Draws a row of star buttons and sends votes to the service. The constructor lays the average and
 * the hidden voted pictures over the buttons, then askOwnVote looks for an earlier vote. A press
 * lights voted pictures and a tap calls vote, which changes the texts before the answer is in. A
 * taken vote is recorded in m_ratedStars and m_answeredVoted, and notSent goes back to that
 * record. m_rated decides whether a new vote alters the label or the count.
 */
#include "screens/seed/RatingStrip.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/net/Transport.hpp"
#include "platform/widgets/ActivityIndicator.hpp"
#include "platform/widgets/Button.hpp"
#include "screens/parts/Stars.hpp"
#include "screens/seed/UntilAnswered.hpp"
#include "service/ScriptAnswers.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"

#include <utility>

namespace wk {

namespace {

// Wide enough to hold the spinner, which placeLabels puts in the middle of it.
constexpr float kLabelGap = 22;
const FontSpec kSmallFont{kSystemFont, 11};
constexpr Color kLabelColor = Color::rgb(0xFFFFFF);

std::string ratings(std::int64_t votes) { return std::to_string(votes) + " ratings"; }

// The own-vote answer is shown as it came; only a number of stars is a vote.
bool isStarCount(const std::string& answer) { return answer.size() == 1 && answer[0] >= '1' && answer[0] <= '5'; }

} // namespace

std::string youRated(const std::string& stars) { return "You rated " + stars + " stars"; }

RatingStrip::RatingStrip(SeedPageContext page)
    : m_page(page)
{
    Engine& engine = m_page.app.engine;
    const SeedRow& row = *m_page.seed.row;
    // Stars start at 0, 32, 64, 96 and 128; the last one ends at 158, which is kWidth.
    auto starX = [](int index) { return static_cast<float>(index) * kStarSpacing; };

    m_stars = &add<Group>();
    for (int i = 0; i < kStars; ++i) {
        auto& star = m_stars->add<Button>(engine, ButtonLook{{"stars/empty.png"}, {"stars/emptyPressed.png"}});
        star.setPosition(starX(i), kLabelHeight);
        star.onPress = [this, i] { press(i + 1); };
        star.onTap = [this, i] { vote(i + 1); };
    }
    StarCount average = starCount(row.stars, row.votes);
    auto lay = [&](const char* picture, int index) {
        auto& image = m_stars->add<Image>(engine.images(), ImageSource{picture}, Size{kStarSize, kStarSize});
        image.setPosition(starX(index), kLabelHeight);
        // The pictures lie over the buttons and would otherwise take their touches.
        image.hitTestable = false;
        return &image;
    };
    for (int i = 0; i < average.full; ++i)
        lay("stars/full.png", i);
    // The half star goes in the slot after the full ones: with three full stars it is index 3, the
    // fourth.
    if (average.half)
        lay("stars/half.png", average.full);
    // One voted picture for each star, hidden until press or notSent shows it.
    for (int i = 0; i < kStars; ++i) {
        m_voted[static_cast<std::size_t>(i)] = lay("stars/voted.png", i);
        m_voted[static_cast<std::size_t>(i)]->visible = false;
    }

    m_count = &add<Text>(engine.fonts(), ratings(row.votes), TextStyle{kSmallFont, Color{255, 255, 255, 128}});
    m_label = &add<Text>(engine.fonts(), kRateNow, TextStyle{kSmallFont, kLabelColor});
    m_spinner = &add<ActivityIndicator>(engine, ActivityIndicator::kNaturalSize * 0.45f, 0.7f);
    m_spinner->setAnchor(0.5f, 0.5f);
    m_spinner->visible = false;
    for (Text* text : {m_count, m_label}) {
        // Anchored at the right edge, so the x given in placeLabels is where the text ends and
        // longer texts grow to the left.
        text->setAnchor(1, 0);
        text->hitTestable = false;
    }
    placeLabels();
    // Comes last because its callbacks use the stars, labels and spinner made above.
    askOwnVote();
}

void RatingStrip::placeLabels()
{
    m_count->setPosition(kWidth, 0);
    // The label hangs off the count, so this has to run again whenever the count's text changes.
    // With a count 60 wide, countLeft is 98, the spinner's centre 87 and the label's right edge
    // 76.
    float countLeft = kWidth - m_count->width();
    m_spinner->setPosition(countLeft - kLabelGap / 2, kLabelHeight / 2);
    m_label->setPosition(countLeft - kLabelGap, 0);
}

void RatingStrip::askOwnVote()
{
    const AppContext& app = m_page.app;
    std::string url =
        seedscript::checkVotes(app.settings.serviceBaseUrl, app.state.udid, m_page.target(), app.state.prevScene);
    getUntilAnswered(
        app.engine, m_page.visit, std::move(url), [this] { setReachable(false); },
        [this](const HttpResponse& response) {
            // Resets the label to kRateNow, so it must run before showVoted writes the known vote
            // there.
            setReachable(true);
            if (auto stars = seedscript::parseOwnVote(response); stars && isStarCount(*stars)) {
                m_rated = true;
                showVoted(*stars);
            }
        });
}

// A vote needs the service, so without it the stars take no touch and the label says why.
void RatingStrip::setReachable(bool reachable)
{
    m_stars->alpha = reachable ? 1 : kGreyedAlpha;
    m_stars->hitTestable = reachable;
    m_label->setText(reachable ? kRateNow : kNeedsConnection);
    m_label->setColor(reachable ? kLabelColor : look::kMuted);
    placeLabels();
}

void RatingStrip::press(int stars)
{
    for (int i = 0; i < stars; ++i)
        m_voted[static_cast<std::size_t>(i)]->visible = true;
}

void RatingStrip::vote(int stars)
{
    const AppContext& app = m_page.app;
    std::string given = std::to_string(stars);
    // The stars stay usable during a request, so votes can overlap. With two under way the first
    // answer leaves 1 and the spinner stays; the second leaves 0 and hides it.
    ++m_votesInFlight;
    m_spinner->visible = true;
    // Shown before the answer: a first vote counts at once, a changed one shows its stars at once.
    if (m_rated)
        m_label->setText(youRated(given));
    else
        m_count->setText(ratings(m_page.seed.row->votes + 1));
    // The count may have become wider, as from "9 ratings" to "10 ratings", and the label has to
    // move with it.
    placeLabels();

    std::string url =
        seedscript::rate(app.settings.serviceBaseUrl, stars, m_page.target(), app.state.udid, app.state.prevScene);
    app.engine.transport().send(
        m_page.visit, HttpRequest{HttpRequest::Method::Get, url, {}}, [this, given](const HttpResponse& response) {
            m_spinner->visible = --m_votesInFlight > 0;
            auto outcome = seedscript::parseRate(response);
            if (!outcome) {
                notSent();
                return;
            }
            // Taken for new and changed votes alike, before they part, so a later failure can
            // return to these pictures.
            for (int i = 0; i < kStars; ++i)
                m_answeredVoted[static_cast<std::size_t>(i)] = m_voted[static_cast<std::size_t>(i)]->visible;
            if (*outcome == seedscript::VoteOutcome::Changed) {
                m_ratedStars = given;
                m_page.app.alerts.show(m_page.visit, "", "Your rating has been changed to " + given + " stars.",
                                       {"Ok"});
                return;
            }
            m_page.app.alerts.show(m_page.visit, youRated(given), "Thank you for your rating.", {"Ok"});
            // From here on another vote is a change: vote() rewrites the label and leaves the
            // raised count alone.
            m_rated = true;
            showVoted(given);
        });
}

void RatingStrip::notSent()
{
    for (int i = 0; i < kStars; ++i)
        m_voted[static_cast<std::size_t>(i)]->visible = m_answeredVoted[static_cast<std::size_t>(i)];
    // Undoes just what vote() changed: the label if a vote was known, the count if not.
    if (m_rated) {
        showVoted(m_ratedStars);
    } else {
        // The row itself was never raised, so a count of 12 shown as 13 reads 12 again.
        m_count->setText(ratings(m_page.seed.row->votes));
        placeLabels();
    }
    m_page.app.alerts.show(m_page.visit, "", kNotSent, {"Ok"});
}

void RatingStrip::showVoted(const std::string& stars)
{
    // notSent passes m_ratedStars itself; assigning a string to itself leaves it as it is.
    m_ratedStars = stars;
    m_label->setText(youRated(stars));
    m_label->setColor(kVotedColor);
    placeLabels();
}

} // namespace wk
