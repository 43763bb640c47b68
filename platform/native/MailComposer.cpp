/*
 * Lets the user edit a mail in a sheet and writes the result as a file into the "Outbox" folder
 * under the documents path. compose() keeps the message and the callback and fills the sheet;
 * send() reads the controls back, stops at a recipient it cannot accept, and otherwise goes
 * through writeToOutbox(). Cancelling, success and failure meet in finish(), which closes the
 * sheet before it reports the result. The sheet and its controls are held by weak references and
 * looked up again at each use, as they can go before the composer does.
 */
#include "platform/native/MailComposer.hpp"

#include "platform/core/TextFile.hpp"
#include "platform/core/UtcTime.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/HtmlText.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/native/SheetPanel.hpp"
#include "platform/native/TextBox.hpp"
#include "platform/native/TextField.hpp"
#include "platform/widgets/ScrollView.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string_view>

namespace wk {
namespace {

constexpr float kRowHeight = 40;
constexpr float kMargin = 10;
constexpr float kThumbSize = 60;
// The message box ends above the keyboard, so what is typed stays in sight.
constexpr float kMessageHeight = 108;
constexpr const char* kMessageHint = "Write your message here";

// Empty entries are skipped without leaving a stray comma: "a@x", "" and "b@x" give "a@x, b@x".
std::string joinRecipients(const std::vector<std::string>& recipients)
{
    std::string out;
    for (const auto& r : recipients)
        if (!r.empty())
            out += (out.empty() ? "" : ", ") + r;
    return out;
}

std::vector<std::string> splitRecipients(const std::string& text)
{
    std::vector<std::string> out;
    std::string current;
    // Trims spaces and drops pieces with nothing else in them, so "a@x; ,b@x" gives two addresses.
    // A tab is kept, and isMailAddress() then refuses the address.
    auto flush = [&] {
        auto from = current.find_first_not_of(' ');
        auto to = current.find_last_not_of(' ');
        if (from != std::string::npos)
            out.push_back(current.substr(from, to - from + 1));
        current.clear();
    };
    for (char c : text) {
        if (c == ',' || c == ';')
            flush();
        else
            current += c;
    }
    // The last address has no separator after it to flush it.
    flush();
    return out;
}

// Something the mail could be sent to: one "@" between a name and a domain, with no blanks or controls.
bool isMailAddress(std::string_view address)
{
    auto at = address.find('@');
    // Refuses "name", "@host", "name@" and "a@b@c".
    if (at == 0 || at == std::string_view::npos || at + 1 == address.size() ||
        address.find('@', at + 1) != address.npos)
        return false;
    // The cast keeps UTF-8 bytes above 0x7F from turning negative where char is signed and being
    // taken for controls.
    return std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; });
}

// What is wrong with the recipients, for the user; nothing when the mail can go.
std::optional<std::string> recipientProblem(const std::vector<std::string>& recipients)
{
    if (recipients.empty())
        return MailComposer::kNeedsAddress;
    // The first bad address is the one reported; the user meets the next on another try.
    for (const auto& address : recipients)
        if (!isMailAddress(address))
            return "\"" + address + "\" is not a mail address.";
    return std::nullopt;
}

std::string outboxStamp(std::chrono::system_clock::time_point now)
{
    // The part of the current second, padded to three digits so that names sort by time: 5007 ms
    // gives "-007".
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char millis[8];
    std::snprintf(millis, sizeof millis, "-%03d", static_cast<int>(ms));
    return formatUtc(now, "%Y%m%d-%H%M%S") + millis;
}

// "=_" never occurs in base64 text, so the boundary cannot turn up inside a part.
std::string makeBoundary()
{
    std::random_device device;
    char text[40];
    // Twelve fixed characters, sixteen hex digits and the closing NUL make 29, within the buffer
    // of 40.
    std::snprintf(text, sizeof text, "=_worldkeys_%08x%08x", device(), device());
    return text;
}

} // namespace

MailComposer::MailComposer(Engine& engine, Alerts& alerts, std::filesystem::path documents,
                           MailAvailability availability)
    : m_engine(engine)
    , m_alerts(alerts)
    , m_documents(std::move(documents))
    , m_availability(availability)
{}

MailComposer::~MailComposer()
{
    // The sheet's button handlers hold this composer, so the sheet is taken from its parent here.
    // The callback given to compose() is not called.
    if (SheetPanel* sheet = m_sheet.get())
        sheet->parent()->remove(*sheet);
}

std::optional<std::filesystem::path> MailComposer::writeToOutbox(const MailMessage& mail) const
{
    std::vector<MimeAttachment> attachments;
    for (const auto& file : mail.attachments) {
        auto bytes = readTextFile(file);
        // An attachment that cannot be read does not stop the mail; it goes without that file.
        if (!bytes) {
            std::printf("mail: attachment %s is missing, left out\n", file.string().c_str());
            continue;
        }
        attachments.push_back({file.filename().string(), pictureContentType(file), std::move(*bytes)});
    }
    // One reading of the clock serves both the message and the file name, so the two agree.
    auto now = std::chrono::system_clock::now();
    std::string message = buildMimeMessage(mail, attachments, makeBoundary(), now);

    std::error_code error;
    auto outbox = m_documents / "Outbox";
    // The error is not looked at here: if the folder cannot be made, opening the file below fails
    // and the flush check reports it.
    std::filesystem::create_directories(outbox, error);
    std::string stamp = outboxStamp(now);
    auto file = outbox / (stamp + ".eml");
    // Mails stamped with the same millisecond get "-2", "-3" and so on instead of replacing one
    // another.
    for (int n = 2; std::filesystem::exists(file); ++n)
        file = outbox / (stamp + "-" + std::to_string(n) + ".eml");
    // Written beside its final name and renamed, so the outbox never holds half a message.
    auto part = file;
    part += ".part";
    {
        // The inner block closes the stream before the rename. Flushing first brings a write error
        // to light while the part file can still be dropped, and binary mode keeps the line ends
        // as built.
        std::ofstream out(part, std::ios::binary);
        out << message;
        if (!out.flush()) {
            std::printf("mail: could not write %s\n", part.string().c_str());
            std::filesystem::remove(part, error);
            return std::nullopt;
        }
    }
    std::filesystem::rename(part, file, error);
    if (error) {
        std::printf("mail: could not write %s\n", file.string().c_str());
        std::filesystem::remove(part, error);
        return std::nullopt;
    }
    return file;
}

bool MailComposer::compose(Owner& owner, MailMessage mail, std::function<void(MailResult)> done)
{
    // One sheet at a time: a refused call leaves the mail being edited untouched and never calls
    // done.
    if (!isAvailable() || m_sheet)
        return false;
    m_mail = std::move(mail);
    // finish() takes the first entry, so a callback left from an earlier mail must not stand
    // before this one.
    m_done.clear();
    m_done.add(owner, std::move(done));

    auto& sheet = SheetPanel::open(m_engine, "New Message", "Cancel", "Send");
    m_sheet = WeakRef<SheetPanel>(sheet);
    auto& fonts = m_engine.fonts();
    float width = sheet.width();
    Group& body = sheet.body();
    body.add<Rect>(width, sheet.bodyHeight(), Color::rgb(0xF4F6F8));

    // The field starts where its measured caption ends, so a longer label leaves a narrower field.
    auto addField = [&](float top, const std::string& label, const std::string& value) -> TextField& {
        auto& caption = body.add<Text>(fonts, label, TextStyle{{kSystemFont, 15}, look::kMuted});
        caption.setPosition(kMargin, top + (kRowHeight - caption.height()) / 2);
        float left = kMargin + caption.width() + 6;
        auto& field =
            body.add<TextField>(m_engine,
                                EditableOptions{.frame = {left, top + 5, width - left - kMargin, kRowHeight - 10},
                                                .text = value,
                                                .initial = InitialText::Value,
                                                .fontSize = 15});
        auto& line = body.add<Rect>(width - kMargin, 1, Color::rgb(0xD5DAE0));
        line.setPosition(kMargin, top + kRowHeight - 1);
        return field;
    };
    m_to = WeakRef<TextField>(addField(0, "To:", joinRecipients(m_mail.recipients)));
    m_subject = WeakRef<TextField>(addField(kRowHeight, "Subject:", m_mail.subject));

    float top = 2 * kRowHeight;
    // Kept as the starting point send() compares with, to tell whether the user changed the body.
    m_preparedText = htmlToPlainText(m_mail.htmlBody);
    bool prepared = !m_preparedText.empty();
    auto& message = body.add<TextBox>(m_engine,
                                      EditableOptions{.frame = {kMargin, top + 8, width - 2 * kMargin, kMessageHeight},
                                                      .text = prepared ? m_preparedText : kMessageHint,
                                                      .initial = prepared ? InitialText::Value : InitialText::Hint,
                                                      .fontSize = 15,
                                                      .returnKey = ReturnKey::NewLine});
    m_message = WeakRef<TextBox>(message);

    if (!m_mail.attachments.empty()) {
        top = message.y + kMessageHeight + 8;
        auto& page = body.add<ScrollView>(m_engine, Box{0, top, width, sheet.bodyHeight() - top});
        page.bottomPadding = kMargin;
        float y = 0;
        for (const auto& file : m_mail.attachments) {
            // An absolute name reaches the file wherever it lies.
            auto& thumb =
                page.content().add<Image>(m_engine.images(), ImageSource{std::filesystem::absolute(file).string()},
                                          Size{kThumbSize * 1.5f, kThumbSize});
            thumb.setPosition(kMargin, y);
            auto& name =
                page.content().add<Text>(fonts, file.filename().string(), TextStyle{{kSystemFont, 12}, look::kMuted});
            name.setPosition(kMargin + kThumbSize * 1.5f + 8, y + (kThumbSize - name.height()) / 2);
            // Rows are 66 apart, so three files start at 0, 66 and 132.
            y += kThumbSize + 6;
        }
    }

    sheet.onLeft = [this] { finish(MailResult::Cancelled); };
    sheet.onRight = [this] { send(); };
    sheet.present();
    return true;
}

void MailComposer::send()
{
    // Edits go into a copy, so a refused attempt leaves m_mail as it was, and a control that is
    // gone leaves the prepared value in place.
    MailMessage edited = m_mail;
    if (TextField* to = m_to.get())
        edited.recipients = splitRecipients(to->text());
    if (auto problem = recipientProblem(edited.recipients)) {
        // The sheet stays, with everything typed, for the address to be put right.
        if (SheetPanel* sheet = m_sheet.get())
            m_alerts.show(*sheet, "", *problem, {"Ok"});
        return;
    }
    if (TextField* subject = m_subject.get())
        edited.subject = subject->text();
    if (TextBox* message = m_message.get()) {
        // A hint is not something the user typed, so it counts as an empty message and is not
        // mailed.
        std::string typed = message->isHint() ? std::string() : message->text();
        // An untouched body keeps its original markup: "<b>Hi</b>" is shown as "Hi" and still goes
        // out bold, while changing it to "Hi!" sends the typed text without the tags.
        if (typed != m_preparedText)
            edited.htmlBody = plainTextToHtml(typed);
    }
    // Told on behalf of whoever asked for the mail, and gone with it.
    Owner& owner = m_done.empty() ? m_engine.scope() : *m_done.begin()->second.owner;
    if (auto file = writeToOutbox(edited)) {
        m_alerts.show(owner, kSentTitle, "The message was written to " + file->string() + ".", {"Ok"});
        finish(MailResult::Sent);
    } else {
        m_alerts.show(owner, "", kFailed, {"Ok"});
        finish(MailResult::Failed);
    }
}

void MailComposer::closeSheet()
{
    // The casts give the three controls their common type for one loop; a null pointer stays null
    // through them. Focus is dropped before the sheet is dismissed.
    for (auto* field : {static_cast<EditableText*>(m_to.get()), static_cast<EditableText*>(m_subject.get()),
                        static_cast<EditableText*>(m_message.get())})
        if (field)
            field->dropFocus();
    if (SheetPanel* sheet = m_sheet.get())
        sheet->dismiss();
    // Cleared here and not left to the sheet's own end, so compose() accepts a new mail straight
    // away, even from within the done callback.
    m_sheet.reset();
}

void MailComposer::finish(MailResult result)
{
    closeSheet();
    // The entry is taken out before it is called, so a callback that starts another compose() does
    // not disturb the one being run. The entry may be missing or hold an empty function, hence
    // both tests.
    if (auto done = m_done.takeFirst(); done && *done)
        (*done)(result);
}

} // namespace wk
