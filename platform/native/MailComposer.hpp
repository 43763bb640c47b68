#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/core/OwnerBound.hpp"
#include "platform/native/MimeMessage.hpp"
#include "platform/native/SheetPanel.hpp"

#include <filesystem>
#include <functional>
#include <optional>

namespace wk {

class Engine;
class TextField;

enum class MailAvailability { Available, Unavailable };
// Failed: the user pressed Send but the message could not be written.
enum class MailResult { Sent, Cancelled, Failed };

// The mail composer: a sheet showing recipients, subject, the body as plain text and the attached
// pictures. Send writes the message as a MIME file into "Outbox/" of the documents folder.
class MailComposer {
public:
    MailComposer(Engine& engine, std::filesystem::path documents, MailAvailability availability);
    ~MailComposer();

    bool isAvailable() const { return m_availability == MailAvailability::Available; }
    // Opens the sheet; false (and no sheet) when no mail is set up or a sheet is open already.
    // Destroying the owner closes the sheet without an answer.
    bool compose(Owner& owner, MailMessage mail, std::function<void(MailResult)> done = {});
    bool isOpen() const { return static_cast<bool>(m_sheet); }

    // Writes the message into the outbox; the file written, or nothing when it could not be.
    std::optional<std::filesystem::path> writeToOutbox(const MailMessage& mail) const;

private:
    void closeSheet();
    void finish(MailResult result);

    Engine& m_engine;
    std::filesystem::path m_documents;
    MailAvailability m_availability;
    WeakRef<SheetPanel> m_sheet;
    WeakRef<TextField> m_to;
    WeakRef<TextField> m_subject;
    MailMessage m_mail;
    OwnerBound<std::function<void(MailResult)>> m_done{[this](auto, auto&) { closeSheet(); }};
};

} // namespace wk
