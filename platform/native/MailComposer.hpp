#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/core/OwnerBound.hpp"
#include "platform/native/MimeMessage.hpp"
#include "platform/native/SheetPanel.hpp"

#include <filesystem>
#include <functional>
#include <optional>

namespace wk {

class Alerts;
class Engine;
class TextBox;
class TextField;

enum class MailAvailability { Available, Unavailable };
// Failed: the user pressed Send but the message could not be written.
enum class MailResult { Sent, Cancelled, Failed };

// The mail composer: a sheet with the recipients, the subject, the message as editable text (the prepared
// text first) and the attached pictures. Send needs a mail address in "To:"; it writes the message as a MIME
// file into "Outbox/" of the documents folder and tells the user where it went, or that it could not.
class MailComposer {
public:
    static constexpr const char* kNeedsAddress = "Please fill in the address this mail should go to.";
    static constexpr const char* kSentTitle = "Mail saved in the outbox";
    static constexpr const char* kFailed = "The mail could not be sent.";

    MailComposer(Engine& engine, Alerts& alerts, std::filesystem::path documents, MailAvailability availability);
    ~MailComposer();

    bool isAvailable() const { return m_availability == MailAvailability::Available; }
    // Opens the sheet; false (and no sheet) when no mail is set up or a sheet is open already.
    // Destroying the owner closes the sheet without an answer.
    bool compose(Owner& owner, MailMessage mail, std::function<void(MailResult)> done = {});
    bool isOpen() const { return static_cast<bool>(m_sheet); }

    // Writes the message into the outbox; the file written, or nothing when it could not be.
    std::optional<std::filesystem::path> writeToOutbox(const MailMessage& mail) const;

private:
    void send();
    void closeSheet();
    void finish(MailResult result);

    Engine& m_engine;
    Alerts& m_alerts;
    std::filesystem::path m_documents;
    MailAvailability m_availability;
    WeakRef<SheetPanel> m_sheet;
    WeakRef<TextField> m_to;
    WeakRef<TextField> m_subject;
    WeakRef<TextBox> m_message;
    // The message as it was prepared, in plain text: while the user leaves it so, the prepared HTML is sent.
    std::string m_preparedText;
    MailMessage m_mail;
    OwnerBound<std::function<void(MailResult)>> m_done{[this](auto, auto&) { closeSheet(); }};
};

} // namespace wk
