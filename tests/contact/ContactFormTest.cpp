/*
 * Tests the suggest form: its text fields, version rows and photo slots, the check whether a seed
 * is taken, the gaps that Send reports and the way out through Done. The tests act through the
 * fixture's helpers and then read the alerts, the images on the stage and the sent requests. A
 * check goes out once both a seed and a version are set, and the last verdict received decides
 * whether Send stops at "Exists". Switches on the harness network make that answer slow, broken or
 * fixed.
 */
#include "tests/contact/ContactFixture.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/SpriteSheet.hpp"
#include "platform/net/UrlEscape.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <functional>

namespace wk {

namespace {

// Counts the image itself and those in the groups below it; an image that is in the tree but not
// shown does not count.
int shownImages(const DisplayObject& object, const std::string& name)
{
    int count = 0;
    if (auto* image = dynamic_cast<const Image*>(&object); image && image->isShown() && image->source().name == name)
        ++count;
    if (auto* group = dynamic_cast<const Group*>(&object)) {
        for (const auto& child : group->children())
            count += shownImages(*child, name);
    }
    return count;
}

// The tick marks on the slot boxes: the 30-frame sheets on show, with the frame each stands at.
std::vector<int> tickFrames(const DisplayObject& object)
{
    std::vector<int> frames;
    // The frame count alone tells a tick from other sheets, so a further 30-frame sheet on the
    // stage would be counted as well.
    if (auto* sheet = dynamic_cast<const SpriteSheet*>(&object); sheet && sheet->isShown() && sheet->frameCount() == 30)
        frames.push_back(sheet->frame());
    if (auto* group = dynamic_cast<const Group*>(&object)) {
        for (const auto& child : group->children()) {
            auto inner = tickFrames(*child);
            frames.insert(frames.end(), inner.begin(), inner.end());
        }
    }
    return frames;
}

} // namespace

class ContactFormTest : public ContactTest {
protected:
    int tickedBoxes() { return shownImages(harness.engine().stage(), "ui/checkBoxTicked.png"); }

    // Presses send and reads the title of the alert it shows, known by its message, then closes it.
    std::string sendAlert()
    {
        tap(contactAt::kSend);
        // Title and message must both be on screen, since "Exists" is also the verdict shown on
        // the form itself. When no pair matches, the result is empty.
        const std::pair<const char*, const char*> alerts[] = {
            {"Missing name", "Please fill in your name"},
            {"Missing seed", "Please type in the seed id"},
            {"Missing version", "You forgot to select the game version"},
            {"Missing screenshot", "You have to include at least one screenshot of the seed"},
            {"Exists", "The seed already exists in the database"},
            {"Reminder", "Seeds are case sensitive, please make sure that the seed ID you entered in is correct"},
        };
        std::string shown;
        for (const auto& [title, message] : alerts) {
            if (harness.hasText(title) && harness.hasText(message)) {
                shown = title;
                // The reminder is closed with "Edit", as "Ok" would start the upload.
                EXPECT_TRUE(harness.alertPress(shown == "Reminder" ? "Edit" : "Ok"));
                break;
            }
        }
        harness.advance(100);
        return shown;
    }

    // The form filled in with a screenshot and checked against a service that already has the seed.
    bool checkATakenSeed()
    {
        open();
        fillNameAndSeed();
        if (!pickPhoto("shot1.jpg"))
            return false;
        // The answer has to be set before the tick, because ticking a version with a seed typed
        // sends the check.
        harness.network().setBody("Taken", "checkSeed");
        if (!tickVersion("PC 1.9"))
            return false;
        waitForCheck();
        return true;
    }
};

// Once a gap is filled, the next Send must name the one after it: name, seed, version, screenshot,
// and at last the reminder.
TEST_F(ContactFormTest, SendTestsTheFieldsInOrderAndStopsAtTheFirstGap)
{
    open();
    tap(contactAt::kSend);
    EXPECT_TRUE(harness.hasText("Please fill in your name"));
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(100);

    // A name field focused and left empty is as missing as one still showing its hint.
    typeInto(contactAt::kNameField, "");
    pressReturn();
    EXPECT_EQ(sendAlert(), "Missing name");

    typeInto(contactAt::kNameField, "Steve");
    pressReturn();
    tap(contactAt::kSend);
    EXPECT_TRUE(harness.hasText("Please type in the seed id"));
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(100);

    typeInto(contactAt::kSeedField, "Glacier");
    pressReturn();
    EXPECT_EQ(sendAlert(), "Missing version");
    ASSERT_TRUE(tickVersion("PC 1.9"));
    waitForCheck();
    EXPECT_EQ(sendAlert(), "Missing screenshot");
    ASSERT_TRUE(pickPhoto("shot1.jpg"));
    EXPECT_EQ(sendAlert(), "Reminder");
    // "Edit" only closed the reminder: nothing went up and the form is as it was.
    EXPECT_TRUE(requestsWith("uploadSeed").empty());
    EXPECT_TRUE(harness.hasText("Steve"));
    EXPECT_EQ(currentScene(), kContactScene);
}

TEST_F(ContactFormTest, TakenSeedBlocksSendingUntilALaterCheckSaysFree)
{
    ASSERT_TRUE(checkATakenSeed());
    EXPECT_TRUE(harness.hasText("Exists"));
    tap(contactAt::kSend);
    EXPECT_TRUE(harness.hasText("The seed already exists in the database"));
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(100);

    // Editing the seed and pressing return asks again; until that answer is in, the last one stands.
    harness.network().clearSwitches();
    harness.network().delay(1000, "checkSeed");
    // The field keeps its text, so this makes Glacier2.
    typeInto(contactAt::kSeedField, "2");
    pressReturn();
    // One request came from the tick, the second from return.
    EXPECT_EQ(requestsWith("checkSeed").size(), 2u);
    EXPECT_EQ(sendAlert(), "Exists");

    // The service has no such seed.
    harness.advance(1000);
    // The switches are cleared, so this answer comes from the service and not from the fixed
    // "Taken".
    EXPECT_TRUE(harness.hasText("Available"));
    EXPECT_FALSE(harness.hasText("Exists"));
    EXPECT_EQ(sendAlert(), "Reminder");
}

TEST_F(ContactFormTest, AnAnswerThatIsNoVerdictShowsNothingAndKeepsTheLastOne)
{
    ASSERT_TRUE(checkATakenSeed());
    ASSERT_TRUE(harness.hasText("Exists"));

    struct Broken {
        const char* row;
        void (*breakAnswer)(InProcessTransport&);
    };
    // A failed status, and a body that is neither verdict. Each case ticks another row, as tapping
    // the ticked one again would untick it.
    for (Broken broken : {Broken{"PC 1.8", [](InProcessTransport& net) { net.setStatus(500, "checkSeed"); }},
                          Broken{"PC 1.7", [](InProcessTransport& net) { net.setBody("Maybe", "checkSeed"); }}}) {
        // Takes away the fixed "Taken" answer, and in the second round the status 500, so that
        // each case runs with its own switch alone.
        harness.network().clearSwitches();
        broken.breakAnswer(harness.network());
        ASSERT_TRUE(tickVersion(broken.row));
        waitForCheck();
        EXPECT_FALSE(harness.hasText("Exists"));
        EXPECT_FALSE(harness.hasText("Available"));
        // The word is gone from the form, yet Send still goes by the last real verdict.
        EXPECT_EQ(sendAlert(), "Exists");
    }
}

TEST_F(ContactFormTest, TickingChecksTheSeedOnlyWhenOneIsTypedAndNoneIsUnderWay)
{
    open();
    ASSERT_TRUE(tickVersion("PC 1.9"));
    waitForCheck();
    EXPECT_TRUE(requestsWith("checkSeed").empty());

    typeInto(contactAt::kSeedField, "Glacier");
    pressReturn();
    waitForCheck();
    EXPECT_EQ(requestsWith("checkSeed").size(), 1u);

    // A slow answer: ticking other rows meanwhile starts no second request.
    harness.network().delay(2000, "checkSeed");
    ASSERT_TRUE(tickVersion("PC 1.8"));
    ASSERT_TRUE(tickVersion("PC 1.7"));
    // One came from return above and one from the 1.8 row; ticking 1.7 adds none while that answer
    // is on its way.
    EXPECT_EQ(requestsWith("checkSeed").size(), 2u);
    EXPECT_FALSE(harness.hasText("Available"));
    harness.advance(2000);
    EXPECT_TRUE(harness.hasText("Available"));
    EXPECT_NE(requestsWith("checkSeed").back().url.find("platform=PC"), std::string::npos);
}

TEST_F(ContactFormTest, TappingTheTickedRowUnticksItAndAnotherRowMovesTheTick)
{
    open();
    fillNameAndSeed();
    ASSERT_TRUE(pickPhoto("shot1.jpg"));
    // The count of ticked boxes runs 1, 1, 0: another row takes the tick over, and the same row
    // tapped again gives it up.
    ASSERT_TRUE(tickVersion("PC 1.8"));
    EXPECT_EQ(tickedBoxes(), 1);
    ASSERT_TRUE(tickVersion("PC 1.9"));
    EXPECT_EQ(tickedBoxes(), 1);
    ASSERT_TRUE(tickVersion("PC 1.9"));
    EXPECT_EQ(tickedBoxes(), 0);
    waitForCheck();
    EXPECT_EQ(sendAlert(), "Missing version");
}

TEST_F(ContactFormTest, PickedPictureFillsTheCurrentSlotAndAReplacementKeepsOneTick)
{
    open();
    ASSERT_TRUE(pickPhoto("shot1.jpg"));
    // The tick has played its 30 frames in 400 ms and holds the last one.
    EXPECT_EQ(tickFrames(harness.engine().stage()), std::vector<int>{29});
    EXPECT_EQ(shownImages(harness.engine().stage(), std::filesystem::absolute(photo("shot1.jpg")).string()), 1);

    // Slot 1 is still the current one, so this replaces its picture and must not add a second
    // tick.
    ASSERT_TRUE(pickPhoto("shot2.jpg"));
    EXPECT_EQ(tickFrames(harness.engine().stage()).size(), 1u);
    EXPECT_EQ(shownImages(harness.engine().stage(), std::filesystem::absolute(photo("shot1.jpg")).string()), 0);

    // Another slot: its label, its own empty box, and the first slot's picture out of sight.
    tap(contactAt::slot(3));
    EXPECT_TRUE(harness.hasText("Add screenshot 3"));
    EXPECT_EQ(shownImages(harness.engine().stage(), std::filesystem::absolute(photo("shot2.jpg")).string()), 0);
    ASSERT_TRUE(pickPhoto("shot3.jpg"));
    EXPECT_EQ(tickFrames(harness.engine().stage()).size(), 2u);
    tap(contactAt::slot(1));
    // Filled, so it is not offered to be added again.
    EXPECT_FALSE(harness.hasText("Add screenshot 1"));
    EXPECT_EQ(shownImages(harness.engine().stage(), std::filesystem::absolute(photo("shot2.jpg")).string()), 1);
}

TEST_F(ContactFormTest, ClauseNamesEveryCurrentVersionOfThePlatformWhicheverRowIsTicked)
{
    openList();
    // Set between openList() and openForm(): after the launch, and before the form makes its rows.
    // allVersions gives the rows, latest the versions in the clause.
    harness.state().allVersions["PC"] = {"1.4.5", "1.4.6 (Current)", "1.4.7 (Current)"};
    harness.state().versions["PC"].latest = {"1.4.6", "1.4.7"};
    openForm();
    typeInto(contactAt::kSeedField, "Glacier");
    pressReturn();
    // The whole clause is escaped as a single value, with its quotes, spaces and equals signs.
    // 1.4.5 is not current, so it is missing here even when its row is ticked.
    const std::string clause = "version=" + escapeUrlValue("version='1.4.6' OR version='1.4.7'") + "&platform=PC";
    for (const char* row : {"PC 1.4.5", "PC 1.4.7"}) {
        ASSERT_TRUE(tickVersion(row));
        waitForCheck();
        ASSERT_FALSE(requestsWith("checkSeed").empty());
        EXPECT_NE(requestsWith("checkSeed").back().url.find("checkSeed=Yes&seed=Glacier&" + clause), std::string::npos)
            << requestsWith("checkSeed").back().url;
    }
    EXPECT_EQ(requestsWith("checkSeed").size(), 2u);
}

TEST_F(ContactFormTest, VersionRowsShowNeitherTheCurrentMarkNorInnerSpaces)
{
    openList();
    // "TU 14 (Current)" must come out as "Xbox TU14" and "Beta 1.9 pre" as "PC Beta1.9pre".
    harness.state().allVersions = {{"PC", {"1.8 (Current)", "Beta 1.9 pre"}}, {"Xbox", {"TU 14 (Current)"}}};
    openForm();
    EXPECT_TRUE(harness.expectOrder({"PC 1.8", "PC Beta1.9pre", "Xbox TU14"}));
    for (const std::string& text : harness.texts()) {
        EXPECT_EQ(text.find("Current"), std::string::npos) << text;
        // rfind from position 0 gives 0 just for a text that begins with iOS, so this fails if a
        // row is made for a platform that has no versions here.
        EXPECT_NE(text.rfind("iOS", 0), 0u) << text;
    }
}

struct FieldCase {
    const char* name;
    Point at;
    // How far up the form moves for this field, in points.
    float shift;
};

// GoogleTest finds this by its name and prints the case's name in messages instead of its raw
// bytes.
void PrintTo(const FieldCase& field, std::ostream* out) { *out << field.name; }

class ContactFieldTest : public ContactTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(ContactFieldTest, FocusLiftsTheFormAboveTheKeyboardAndReturnOrABackgroundTouchLowersIt)
{
    const FieldCase& field = GetParam();
    open();
    auto restingTop = textTop("Description:");
    ASSERT_TRUE(restingTop);
    // The first round leaves the field by return, the second by a touch on the background. The
    // text stays between them, so the second round ends with "abab".
    for (bool byReturn : {true, false}) {
        typeInto(field.at, "ab");
        harness.advance(250);
        const std::string typed = byReturn ? "ab" : "abab";
        EXPECT_FLOAT_EQ(*textTop("Description:"), *restingTop - field.shift);
        auto raised = textTop(typed);
        // The background point has moved up with the form: for the description it is at 335 - 205
        // = 130.
        if (byReturn)
            pressReturn();
        else
            tap(Point{contactAt::kBackground.x, contactAt::kBackground.y - field.shift});
        harness.advance(250);
        EXPECT_FLOAT_EQ(*textTop("Description:"), *restingTop);
        // The native control moved with the form.
        ASSERT_TRUE(raised && textTop(typed));
        EXPECT_FLOAT_EQ(*textTop(typed) - *raised, field.shift);
    }
    // The hint went on the first focus; the second kept what was typed.
    EXPECT_TRUE(harness.hasText("abab"));
}

// The lower a field rests, the more it is lifted: the name goes from y 230 to 155, the seed from
// 264 to 149 and the description from 423 to 218.
const FieldCase kFieldCases[] = {
    {"name", contactAt::kNameField, 75},
    {"seed", contactAt::kSeedField, 115},
    {"description", contactAt::kDescriptionBox, 205},
};

// The returned text becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Fields, ContactFieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ContactFormTest, DoneReturnsToTheListAndTakesTheFieldsAlong)
{
    open();
    typeInto(contactAt::kNameField, "Steve");
    pressReturn();
    tap(contactAt::kDone);
    ASSERT_TRUE(harness.alertPress("Discard"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), kFeaturedScene);
    // The typed text sits in native controls, which have to go together with the scene.
    EXPECT_FALSE(harness.hasText("Steve"));
    EXPECT_FALSE(harness.hasText("Enter seed id"));

    // A new visit starts afresh.
    openForm();
    EXPECT_TRUE(harness.hasText("Enter your name"));
    EXPECT_TRUE(harness.hasText("Add screenshot 1"));
}

TEST_F(ContactFormTest, DoneAsksBeforeThrowingAwayWhatWasTypedOrPicked)
{
    const char* question = "Discard this suggestion? What you typed and the screenshots you picked will be lost.";
    struct Case {
        const char* what;
        std::function<void()> fill;
        bool asks;
    };
    const Case cases[] = {
        {"an untouched form", [] {}, false},
        {"a field focused and left empty",
         [this] {
             tap(contactAt::kNameField);
             pressReturn();
         },
         false},
        {"a name typed",
         [this] {
             typeInto(contactAt::kNameField, "Steve");
             pressReturn();
         },
         true},
        {"a description typed",
         [this] {
             typeInto(contactAt::kDescriptionBox, "Ice spikes");
             pressReturn();
         },
         true},
        {"a screenshot picked", [this] { ASSERT_TRUE(pickPhoto("shot1.jpg")); }, true},
    };
    openList();
    // The cases share one app; each ends on the featured list, where openForm() finds its button
    // again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openForm();
        c.fill();
        harness.advance(500);
        tap(contactAt::kDone);
        harness.advance(100);
        EXPECT_EQ(harness.hasText(question), c.asks);
        if (c.asks) {
            // Escape is "Keep editing": the form stays with what was in it.
            harness.key(Key::Escape);
            harness.advance(100);
            EXPECT_FALSE(harness.hasText(question));
            // Had Escape begun a scene change, this lets it end, so that the check below would see
            // the other scene.
            ASSERT_TRUE(settle());
            EXPECT_EQ(currentScene(), kContactScene);
            tap(contactAt::kDone);
            ASSERT_TRUE(harness.alertPress("Discard"));
        }
        ASSERT_TRUE(settle());
        EXPECT_EQ(currentScene(), kFeaturedScene);
    }
}

TEST_F(ContactFormTest, TabAndShiftTabMoveBetweenTheFieldsInReadingOrder)
{
    open();
    typeInto(contactAt::kNameField, "Steve");
    harness.key(Key::Tab);
    harness.type("Glacier");
    harness.key(Key::Tab);
    harness.type("Ice spikes");
    // true holds Shift, so the focus goes back from the description to the seed. 42 is added
    // behind Glacier and then ! behind Steve: moving by Tab keeps the text.
    harness.key(Key::Tab, true);
    harness.type("42");
    harness.key(Key::Tab, true);
    harness.type("!");
    pressReturn();
    EXPECT_TRUE(harness.hasText("Steve!"));
    EXPECT_TRUE(harness.hasText("Glacier42"));
    EXPECT_TRUE(harness.hasText("Ice spikes"));
}

TEST_F(ContactFormTest, AFilledSlotIsNotInvitedToBeAddedAgain)
{
    open();
    EXPECT_TRUE(harness.hasText("Add screenshot 1"));
    ASSERT_TRUE(pickPhoto("shot1.jpg"));
    harness.advance(500);
    EXPECT_FALSE(harness.hasText("Add screenshot 1"));
    // Slot 2 is empty and is offered; going back to slot 1 must not bring its invitation back.
    tap(contactAt::slot(2));
    EXPECT_TRUE(harness.hasText("Add screenshot 2"));
    tap(contactAt::slot(1));
    EXPECT_FALSE(harness.hasText("Add screenshot 1"));
}

TEST_F(ContactWithoutPhotosTest, PictureBoxSaysThereIsNoPhotoLibrary)
{
    open();
    tap(contactAt::kPictureBox);
    EXPECT_TRUE(harness.hasText("This device does not have a photo library."));
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(500);
    EXPECT_TRUE(harness.hasText("Add screenshot 1"));
    // The rest of the form still works without photos: Send gets past name, seed and version and
    // stops at the screenshot.
    fillNameAndSeed();
    ASSERT_TRUE(tickVersion("PC 1.9"));
    waitForCheck();
    tap(contactAt::kSend);
    EXPECT_TRUE(harness.hasText("Missing screenshot"));
}

} // namespace wk
