/*
 * Collects a seed suggestion and uploads it. The form stands on two groups, m_form in the screen
 * and m_native in the overlay, which shiftForm moves together. Ending an edit or ticking a version
 * leads to attemptCheck, which asks the service whether the seed exists; the answer sets
 * m_seedTaken, which send tests with the other input. An upload runs through send, the reminder's
 * Ok, startUpload, picturesReady and uploadAnswered, with a Submission copied along as far as the
 * request. endUpload then takes down what startUpload put up, whatever the outcome.
 */
#include "screens/contact.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/native/OverlayItem.hpp"
#include "platform/native/PhotoLibrary.hpp"
#include "platform/native/TextBox.hpp"
#include "platform/native/TextField.hpp"
#include "platform/net/Transport.hpp"
#include "platform/widgets/ActivityIndicator.hpp"
#include "platform/widgets/Button.hpp"
#include "scenes/SceneModule.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/ScreenGroup.hpp"
#include "scenes/stagehand.hpp"
#include "screens/contact/PickedPicture.hpp"
#include "screens/contact/ScreenshotCaptures.hpp"
#include "screens/contact/ScreenshotSlots.hpp"
#include "screens/contact/SeedStatus.hpp"
#include "screens/contact/UploadProblems.hpp"
#include "screens/contact/VersionList.hpp"
#include "screens/parts/ScreenModule.hpp"
#include "screens/parts/TitleBar.hpp"
#include "service/ScriptAnswers.hpp"
#include "service/ScriptRequests.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <iostream>
#include <optional>
#include <string>

namespace wk {

namespace {

// The hints are the fields' starting text, so attemptCheck and send compare with them to tell an
// untouched field from an entry.
const std::string kNameHint = "Enter your name";
const std::string kSeedHint = "Enter seed id";
const std::string kDescriptionHint =
    "Tell us a little about the seed. If you can, please provide coordinates to sights found in the seed.";

constexpr float kLabelLeft = 12;
constexpr float kFieldLeft = 84;
constexpr float kFieldWidth = 226;
constexpr float kFieldHeight = 28;
constexpr float kNameTop = 216;
constexpr float kSeedTop = 250;
constexpr float kVersionTop = 284;
constexpr float kDescriptionLabelTop = 364;
constexpr Box kDescriptionFrame{kLabelLeft, 380, 240, 86};
constexpr Point kSendAt{262, 436};
constexpr const char* kDiscardQuestion =
    "Discard this suggestion? What you typed and the screenshots you picked will be lost.";

constexpr double kFieldsInMs = 320;
constexpr double kFieldsOutMs = 200;
constexpr double kShiftMs = 200;

enum class FieldName { From, Seed, Description };

TransitionSpec moveTo(float y, double durationMs)
{
    TransitionSpec motion;
    motion.y = y;
    motion.durationMs = durationMs;
    motion.easing = Easing::InOutQuad;
    return motion;
}

// How far the form moves up so that the field being edited stays above the keyboard.
float shiftFor(FieldName field)
{
    // Lower fields need a larger shift: the name field goes from 216 to 141, the seed field from
    // 250 to 135 and the description box from 380 to 175.
    switch (field) {
    case FieldName::From: return 75;
    case FieldName::Seed: return 115;
    case FieldName::Description: return 205;
    }
    // Reached only by a value outside the enum; the form then stays where it rests.
    return 0;
}

// What the send button read, for the upload that "Ok" on the reminder starts.
struct Submission {
    // Copies, so what is uploaded is what send checked, even if a field changes while the reminder
    // is up.
    std::string from;
    std::string seed;
    std::string description;
    VersionRow version;
};

class ContactScreen : public ScreenGroup {
public:
    explicit ContactScreen(AppContext& context);

private:
    void buildTitleBar();
    void buildForm();
    void buildFields();
    void addLabel(const std::string& text, float top);

    void fieldEdited(FieldName field, const EditEvent& event);
    void endEditing();
    void shiftForm(float shift);
    void attemptCheck();
    void checkAnswered(const HttpResponse& answer);
    void versionChosen(std::size_t index);
    void pickScreenshot();
    void pictureChosen(const std::filesystem::path& picture);

    void send();
    void startUpload(Submission submission);
    // `slotNumbers` are the slots the pictures came from, in their order.
    void picturesReady(const Submission& submission, const std::vector<std::size_t>& slotNumbers,
                       CapturedPictures pictures);
    void uploadAnswered(const HttpResponse& answer);
    void endUpload();
    // The done button: leaves at once when nothing was typed or picked, else asks first.
    void askToLeave();
    bool hasInput() const;
    void leave();

    AppContext& m_context;
    Engine& m_engine;
    // Read in the initialiser list, before the constructor's body overwrites state.scene; leave
    // goes back to it.
    const SceneName m_returnScene;

    Group* m_form = nullptr;
    // Lies in the overlay, outside m_form, so each vertical move of the form has to be given to
    // both.
    Group* m_native = nullptr;
    TextField* m_from = nullptr;
    TextField* m_seed = nullptr;
    TextBox* m_description = nullptr;
    SeedStatus* m_status = nullptr;
    VersionList* m_versions = nullptr;
    ScreenshotSlots* m_slots = nullptr;
    // Not null while an upload is under way; send and startUpload return early then.
    Group* m_sending = nullptr;

    // Follows the last verdict that could be parsed; send refuses while it is true.
    bool m_seedTaken = false;
    // Tells attemptCheck that there is nothing new to ask. Focusing the seed field or ticking
    // another version clears it.
    bool m_seedAnswered = false;
    // Keeps it to one check at a time: set when a request goes out, cleared by its answer.
    bool m_checkPending = false;
    bool m_editing = false;
    // Keeps a second tap on Done from putting up the question twice.
    bool m_asking = false;
    // The "Submitting" alert is shown without buttons, so endUpload needs its id to close it.
    std::optional<AlertId> m_submitting;
    ScreenshotCaptures m_captures;
};

ContactScreen::ContactScreen(AppContext& context)
    : m_context(context)
    , m_engine(context.engine)
    , m_returnScene(context.state.scene)
    , m_captures(context.engine, context.folders.temporary)
{
    m_context.state.scene = kContactScene;
    // Has to come first: it creates m_form, to which buildTitleBar adds the bar.
    buildForm();
    buildTitleBar();
    buildFields();
}

void ContactScreen::buildTitleBar()
{
    auto& bar = m_form->add<TitleBar>(m_engine, "Suggest seed", TitleButton::Done, TitleSide::Right);
    bar.onBack = [this] { askToLeave(); };
}

void ContactScreen::addLabel(const std::string& text, float top)
{
    m_form->add<Text>(m_engine.fonts(), text, TextStyle{{kSystemFontBold, 13}, look::kText})
        .setPosition(kLabelLeft, top);
}

void ContactScreen::buildForm()
{
    float width = m_engine.display().contentWidth;
    float height = m_engine.display().contentHeight;
    m_form = &add<Group>();
    // The whole form moves up while a field is edited, so its background reaches that far below the screen.
    // A touch on it ends editing.
    auto& background = m_form->add<Rect>(width, height + shiftFor(FieldName::Description), look::kGround);
    background.onTouch = [this](const TouchEvent& touch) {
        // The edit ended here may have been in the seed field, so a check is tried; attemptCheck
        // returns by itself when there is nothing to ask.
        if (touch.phase == TouchPhase::Began && m_editing) {
            endEditing();
            attemptCheck();
        }
        return true;
    };
    auto& art =
        m_form->add<Image>(m_engine.images(), ImageSource{"backgrounds/appBackground.png"}, Size{width, height});
    art.alpha = 0.6f;
    // The art lies over the background, which has to get the touches that end editing.
    art.hitTestable = false;

    m_slots = &m_form->add<ScreenshotSlots>(m_engine);
    m_slots->setPosition(9, TitleBar::kTop + TitleBar::kHeight + 10);
    m_slots->onBoxTapped = [this] { pickScreenshot(); };

    // (28 - 16) / 2 = 6, which sets the label lower, level with the text of its field.
    float labelNudge = (kFieldHeight - 16) / 2;
    addLabel("From:", kNameTop + labelNudge);
    addLabel("Seed:", kSeedTop + labelNudge);
    addLabel("Version", kVersionTop + 2);
    addLabel("Description:", kDescriptionLabelTop);

    m_versions = &m_form->add<VersionList>(m_engine, versionRows(m_context.state.allVersions), kFieldWidth);
    m_versions->setPosition(kFieldLeft, kVersionTop);
    m_versions->onChosen = [this](std::size_t index) { versionChosen(index); };

    auto& sendButton = m_form->add<Button>(m_engine, ButtonLook{{"buttons/send.png"}, {"buttons/sendPressed.png"}});
    sendButton.setPosition(kSendAt.x, kSendAt.y);
    sendButton.onTap = [this] { send(); };
}

void ContactScreen::buildFields()
{
    // The native controls lie over the screen in the overlay and go with it; they come in from below.
    m_native = &addToOverlay<Group>(m_engine, *this);
    // Starts a whole display height down, so the single move to 0 at the end brings in all the
    // controls together.
    m_native->y = m_engine.display().contentHeight;
    m_from = &m_native->add<TextField>(
        m_engine, EditableOptions{.frame = {kFieldLeft, kNameTop, kFieldWidth, kFieldHeight}, .text = kNameHint});
    m_seed = &m_native->add<TextField>(
        m_engine, EditableOptions{.frame = {kFieldLeft, kSeedTop, kFieldWidth, kFieldHeight}, .text = kSeedHint});
    m_description = &m_native->add<TextBox>(
        m_engine, EditableOptions{.frame = kDescriptionFrame, .text = kDescriptionHint, .fontSize = 13});
    // Gives 310, 264: the right end of the seed field, halfway down it.
    m_status = &m_native->add<SeedStatus>(m_engine, kFieldLeft + kFieldWidth, kSeedTop + kFieldHeight / 2);

    m_from->onEdit = [this](const EditEvent& event) { fieldEdited(FieldName::From, event); };
    m_seed->onEdit = [this](const EditEvent& event) { fieldEdited(FieldName::Seed, event); };
    m_description->onEdit = [this](const EditEvent& event) { fieldEdited(FieldName::Description, event); };

    m_engine.animator().start(*m_native, moveTo(0, kFieldsInMs));
}

// The shifts are measured from the resting place, not from where the form is, so going straight
// from one field to another needs no endEditing in between.
void ContactScreen::fieldEdited(FieldName field, const EditEvent& event)
{
    if (event.phase == EditPhase::Began) {
        // The control empties a hint itself on its first focus; later focuses keep what was typed.
        shiftForm(shiftFor(field));
        // The seed may change from here on, so the earlier answer no longer counts.
        if (field == FieldName::Seed)
            m_seedAnswered = false;
        m_editing = true;
    } else if (event.phase == EditPhase::Submitted) {
        if (m_editing)
            endEditing();
        if (field == FieldName::Seed)
            attemptCheck();
    }
}

void ContactScreen::endEditing()
{
    // The pointers differ in type, so each is cast to the common base to share one list. Focus is
    // dropped from all three, because m_editing doesn't tell which one is being edited.
    for (EditableText* field : {static_cast<EditableText*>(m_from), static_cast<EditableText*>(m_seed),
                                static_cast<EditableText*>(m_description)})
        field->dropFocus();
    shiftForm(0);
    m_editing = false;
}

// A move still running is cancelled first, or two would work on the same y. That includes the
// controls' entry from below when a field is focused early.
void ContactScreen::shiftForm(float shift)
{
    for (Group* layer : {m_form, m_native}) {
        m_engine.animator().cancelAll(*layer);
        m_engine.animator().start(*layer, moveTo(-shift, kShiftMs));
    }
}

// Asks only when a version is ticked, a seed has been typed, no answer stands for them and no
// request is under way. Callers can therefore try it after any change without testing these
// themselves.
void ContactScreen::attemptCheck()
{
    auto ticked = m_versions->ticked();
    const std::string& seed = m_seed->text();
    if (m_checkPending || !ticked || m_seedAnswered || seed.empty() || seed == kSeedHint)
        return;
    m_status->showChecking();
    const VersionRow& row = m_versions->row(*ticked);
    // A platform with no entry in versions gets a clause made from an empty list.
    auto latest = m_context.state.versions.find(row.platform);
    std::string clause = seedscript::versionClause(latest == m_context.state.versions.end() ? std::vector<std::string>{}
                                                                                            : latest->second.latest);
    HttpRequest request;
    request.url = seedscript::checkSeed(m_context.settings.serviceBaseUrl, seed, clause, row.platform);
    // Set before the request goes out, so that it is checkAnswered that has the last word on it.
    m_checkPending = true;
    m_engine.transport().send(visit(), std::move(request),
                              [this](const HttpResponse& answer) { checkAnswered(answer); });
}

// An answer that can't be parsed shows no verdict and leaves m_seedTaken alone. It still counts as
// answered, so the same question isn't repeated until the seed field is focused again or another
// version is ticked.
void ContactScreen::checkAnswered(const HttpResponse& answer)
{
    m_status->clearStatus();
    if (auto verdict = seedscript::parseSeedExists(answer)) {
        m_seedTaken = *verdict == seedscript::SeedExists::Taken;
        m_status->showVerdict(*verdict);
    }
    m_seedAnswered = true;
    m_checkPending = false;
}

// A tap on the ticked version takes the tick away and asks nothing. Another version needs a new
// check, because the request depends on the row's platform.
void ContactScreen::versionChosen(std::size_t index)
{
    if (m_versions->ticked() == index) {
        m_versions->setTicked(std::nullopt);
        return;
    }
    m_versions->setTicked(index);
    m_seedAnswered = false;
    attemptCheck();
}

void ContactScreen::pickScreenshot()
{
    if (!m_context.photos.hasLibrary()) {
        m_context.alerts.show(visit(), "", "This device does not have a photo library.", {"Ok"});
        return;
    }
    // An empty result leaves the slots as they are.
    m_context.photos.pick(visit(), [this](std::optional<std::filesystem::path> picture) {
        if (picture)
            pictureChosen(*picture);
    });
}

// The picture is checked before it gets a slot, so an unusable one never counts as a screenshot in
// send. The exact reason goes to standard output, while the user reads the general rule.
void ContactScreen::pictureChosen(const std::filesystem::path& picture)
{
    if (auto usable = checkPickedPicture(picture, m_engine.images()); !usable) {
        std::cout << "suggest form: " << usable.error() << "\n";
        m_context.alerts.show(visit(), "Unusable picture",
                              "This picture cannot be used. Please choose a JPEG or PNG picture of at most 10 MB.",
                              {"Ok"});
        return;
    }
    m_slots->fillCurrent(picture);
}

// Shows only the first check that fails, in the order of the table: with neither a name nor a
// version, the name is asked for. Passing them all starts no upload yet, as that waits for Ok on
// the reminder.
void ContactScreen::send()
{
    if (m_sending)
        return;
    // An untouched description box holds its hint, which is no description.
    Submission submission{m_from->text(), m_seed->text(), m_description->isHint() ? "" : m_description->text(), {}};
    struct Check {
        bool failed;
        UploadProblem problem;
    };
    auto longerThan = [](const std::string& text, const protocol::UploadField& field) {
        // Counts bytes, not letters: in UTF-8 an "é" takes two.
        return text.size() > field.maxBytes;
    };
    auto ticked = m_versions->ticked();
    // The whole table is worked out before the first entry is looked at, so no condition may rely
    // on an earlier one having passed. That is why ticked is only tested here and not
    // dereferenced.
    const Check checks[] = {
        {submission.from.empty() || submission.from == kNameHint, {"Missing name", "Please fill in your name"}},
        {longerThan(submission.from, protocol::kUploadName), tooLong(protocol::kUploadName)},
        {submission.seed.empty() || submission.seed == kSeedHint, {"Missing seed", "Please type in the seed id"}},
        {longerThan(submission.seed, protocol::kUploadSeed), tooLong(protocol::kUploadSeed)},
        {longerThan(submission.description, protocol::kUploadDescription), tooLong(protocol::kUploadDescription)},
        {!ticked, {"Missing version", "You forgot to select the game version"}},
        {m_slots->filled().empty(), {"Missing screenshot", "You have to include at least one screenshot of the seed"}},
        {m_seedTaken, {"Exists", "The seed already exists in the database"}},
    };
    for (const Check& check : checks) {
        if (check.failed) {
            m_context.alerts.show(visit(), check.problem.title, check.problem.message, {"Ok"});
            return;
        }
    }
    // ticked holds a row by now, since the loop has returned if it didn't.
    submission.version = m_versions->row(*ticked);
    m_context.alerts.show(visit(), "Reminder",
                          "Seeds are case sensitive, please make sure that the seed ID you entered in is correct",
                          {"Edit", "Ok"}, [this, submission](AlertResult result) {
                              // Buttons count from 0 in the order given, so 1 is "Ok" and "Edit"
                              // just closes the reminder.
                              if (result.button == 1)
                                  startUpload(submission);
                          });
}

void ContactScreen::startUpload(Submission submission)
{
    // m_sending is set only below, so send can put up a second reminder before the first is
    // answered; this stops its Ok from starting another upload.
    if (m_sending)
        return;
    // Over the send button until the upload ends, so the form cannot be sent twice.
    m_sending = &m_form->add<Group>();
    m_sending->setPosition(kSendAt.x, kSendAt.y);
    auto& inactive = m_sending->add<Image>(m_engine.images(), ImageSource{"buttons/sendDisabled.png"});
    // Takes the touches that would otherwise reach the send button beneath.
    inactive.onTouch = [](const TouchEvent&) { return true; };
    auto& spinner = m_sending->add<ActivityIndicator>(m_engine, 20.0f);
    // Centres the spinner of 20 on an area of 50 by 30, at 15, 5.
    spinner.setPosition((50 - 20) / 2.0f, (30 - 20) / 2.0f);

    m_submitting = m_context.alerts.show(visit(), "Submitting", "\nPlease wait while the seed is being uploaded.", {});
    // Runs in step with pictures: with slots 1 and 3 filled it holds 1, 3, so picturesReady can
    // name the second picture as slot 3.
    std::vector<std::size_t> slotNumbers;
    std::vector<std::filesystem::path> pictures;
    for (const FilledSlot& slot : m_slots->filled()) {
        slotNumbers.push_back(slot.number);
        pictures.push_back(slot.picture);
    }
    m_captures.start(visit(), pictures, [this, submission, slotNumbers](CapturedPictures captured) {
        picturesReady(submission, slotNumbers, std::move(captured));
    });
}

// Goes on with the pictures that could be prepared and tells the user which were left out. With
// none at all nothing is sent, and the form is free for another try.
void ContactScreen::picturesReady(const Submission& submission, const std::vector<std::size_t>& slotNumbers,
                                  CapturedPictures pictures)
{
    if (pictures.jpegs.empty()) {
        // uploadAnswered, which clears the captures otherwise, isn't reached on this way out.
        m_captures.clear();
        endUpload();
        m_context.alerts.show(visit(), "Upload failed",
                              "The screenshots could not be prepared, so nothing was sent. Please try again.", {"Ok"});
        return;
    }
    if (!pictures.leftOut.empty()) {
        // Named by their slots, as the form shows them.
        std::string numbers;
        // leftOut counts from 1 among the pictures handed over, not among the slots. With slots 1
        // and 3 filled, a 2 reads slotNumbers.at(1) and gives 3.
        for (std::size_t number : pictures.leftOut)
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(slotNumbers.at(number - 1));
        bool one = pictures.leftOut.size() == 1;
        // Queued behind "Submitting", so it shows before the upload's outcome.
        m_context.alerts.show(visit(), "Screenshot left out",
                              (one ? "Screenshot " : "Screenshots ") + numbers +
                                  " could not be prepared, so the seed is sent without " + (one ? "it." : "them."),
                              {"Ok"});
    }
    seedscript::SeedSubmission sent{
        submission.seed, submission.version.version, submission.version.platform, m_context.state.udid,
        submission.from, submission.description};
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = seedscript::uploadSeed(m_context.settings.serviceBaseUrl, sent);
    request.body = seedscript::uploadSeedBody(pictures.jpegs);
    m_engine.transport().send(visit(), std::move(request),
                              [this](const HttpResponse& answer) { uploadAnswered(answer); });
}

// Clears the captures and calls endUpload before looking at the answer, so the form can be used
// again whatever the outcome.
void ContactScreen::uploadAnswered(const HttpResponse& answer)
{
    m_captures.clear();
    endUpload();
    // Only a stored upload is done; otherwise the form stays as it was, to mend and send again.
    if (auto problem = uploadProblem(seedscript::parseUpload(answer))) {
        // Printed only when the transport reports no error, so there is an answer to show. The
        // body is cut at 200 bytes to keep the output short.
        if (!answer.isError)
            std::cout << "suggest form: the service answered the upload with status " << answer.status << ": "
                      << answer.body.substr(0, 200) << "\n";
        m_context.alerts.show(visit(), problem->title, problem->message, {"Ok"});
        return;
    }
    // The screen stays until this alert is answered; only then does leave run.
    m_context.alerts.show(visit(), "Upload completed",
                          "Thank you for uploading the seed.\n\nWe will review it and add it to the list as soon as "
                          "possible. You will of course be credited as the poster!",
                          {"Ok"}, [this](AlertResult) { leave(); });
}

// Tests and resets each part on its own, so it does nothing when no upload is under way.
void ContactScreen::endUpload()
{
    if (m_sending) {
        m_form->remove(*m_sending);
        m_sending = nullptr;
    }
    if (m_submitting) {
        m_context.alerts.close(*m_submitting);
        m_submitting.reset();
    }
}

// A hint counts as no input, and so does a field that was emptied. A ticked version alone isn't
// counted either, so Done then leaves without asking.
bool ContactScreen::hasInput() const
{
    for (const EditableText* field :
         {static_cast<const EditableText*>(m_from), static_cast<const EditableText*>(m_seed),
          static_cast<const EditableText*>(m_description)})
        if (!field->isHint() && !field->text().empty())
            return true;
    return !m_slots->filled().empty();
}

void ContactScreen::askToLeave()
{
    if (m_asking)
        return;
    if (!hasInput()) {
        leave();
        return;
    }
    m_asking = true;
    m_context.alerts.show(visit(), "", kDiscardQuestion, {"Keep editing", "Discard"}, [this](AlertResult result) {
        // Cleared for either button, so Done can ask again after "Keep editing".
        m_asking = false;
        if (result.button == 1)
            leave();
    });
}

// m_native lies in the overlay, so it gets its own move down beside the scene change. A move still
// running is cancelled first, so the two don't compete.
void ContactScreen::leave()
{
    for (EditableText* field : {static_cast<EditableText*>(m_from), static_cast<EditableText*>(m_seed),
                                static_cast<EditableText*>(m_description)})
        field->dropFocus();
    m_engine.animator().cancelAll(*m_native);
    m_engine.animator().start(*m_native, moveTo(m_engine.display().contentHeight, kFieldsOutMs));
    m_context.stagehand.changeScene(m_returnScene, SceneEffect::ToBottom);
}

} // namespace

void registerContact(SceneRegistry& scenes, AppContext& context)
{
    registerScreen<ContactScreen>(scenes, kContactScene, context);
}

} // namespace wk
