/*
 * Plays the commands of a parsed script one by one against a live engine and stops at the first
 * failure. runFile() goes through parseFile() to run(), which hands each command to execute(); the
 * Status that comes back decides whether to go on or to have report() print the reason and the
 * texts on screen. Taps, drags, typing and keys go in through the engine's input and are followed
 * by frames, so the app can respond. The expect commands run no frames and read the screen as it
 * stands, so they depend on the frames run by the commands before them.
 */
#include "platform/driver/Driver.hpp"

#include "platform/core/TextFile.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "platform/driver/ScriptParser.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/net/Transport.hpp"
#include "platform/render/Renderer.hpp"

namespace wk {
namespace {

std::string quote(const std::string& text) { return "\"" + text + "\""; }

Point middle(const Box& box) { return {box.x + box.width / 2, box.y + box.height / 2}; }

// Where the greedy in-order match of `text` lies after `from`: exact first, else containing.
std::optional<std::size_t> findFrom(const std::vector<VisibleText>& texts, const std::string& text, std::size_t from)
{
    // Two passes let an exact match further down win over an earlier partial one: looking for
    // "Save" in "Save as", "Save" gives index 1.
    for (std::size_t i = from; i < texts.size(); ++i)
        if (texts[i].text == text)
            return i;
    for (std::size_t i = from; i < texts.size(); ++i)
        if (texts[i].text.find(text) != std::string::npos)
            return i;
    return std::nullopt;
}

} // namespace

Driver::Driver(Engine& engine, DriverOptions options)
    : m_engine(engine)
    , m_options(std::move(options))
{}

Result<Script> Driver::parseText(const std::string& text, const std::string& name) { return parseScript(text, name); }

Result<Script> Driver::parseFile(const std::filesystem::path& path)
{
    std::error_code ec;
    // A directory ends in the same failure as an unreadable file, without an attempt to read it.
    // Passing ec makes a failed query return false instead of throwing, which leaves the verdict
    // to readTextFile().
    auto text = std::filesystem::is_directory(path, ec) ? std::nullopt : readTextFile(path);
    if (!text)
        return Result<Script>::failure("cannot read script " + path.string());
    auto script = parseScript(*text, path.string());
    // shot() resolves relative picture paths against this folder when no output folder is set.
    if (script.ok())
        script.value().folder = path.parent_path();
    return script;
}

int Driver::runFile(const std::filesystem::path& path)
{
    auto script = parseFile(path);
    if (!script.ok()) {
        *m_options.diagnostics << script.error() << "\n";
        return kUnreadable;
    }
    return run(script.value());
}

int Driver::run(const Script& script)
{
    for (const auto& command : script.commands) {
        // The quit check comes before the command, so an app that quits during the last command
        // still passes, while any further command fails without being run.
        Status status = m_engine.isQuitting() ? Status::failure("the app has quit") : execute(script, command);
        if (!status.ok()) {
            report(script, command, status.error());
            return kFailed;
        }
    }
    return 0;
}

void Driver::report(const Script& script, const Command& command, const std::string& why)
{
    auto& out = *m_options.diagnostics;
    out << script.name << ":" << command.line << ": " << command.source << "\n  failed: " << why << "\n  on screen:\n";
    // No frame is run between the failure and this reading, so the list shows the screen as the
    // failed command left it.
    auto texts = visibleTexts(m_engine);
    if (texts.empty())
        out << "    (no text)\n";
    for (auto& text : texts)
        out << "    " << quote(text.text) << " at " << text.box.x << "," << text.box.y
            << (text.layer == Layer::Overlay ? " (overlay)" : "") << "\n";
    out.flush();
}

Status Driver::execute(const Script& script, const Command& command)
{
    // Reads the screen anew at each call, so the waits and drag loops below see what the latest
    // frames changed.
    auto onScreen = [this](const std::string& text) {
        return findVisibleText(visibleTexts(m_engine), text).has_value();
    };
    auto settle = [this] { runFor(m_engine, m_options.settleMs, m_options.pace); };
    switch (command.kind) {
    case CommandKind::TapText: return tapText(command.texts.front());
    case CommandKind::TapPoint:
        tapAt(m_engine, command.from, m_options.pace);
        settle();
        return Status::success();
    case CommandKind::Drag:
        drag(m_engine, command.from, command.to, m_options.dragMs, m_options.pace);
        settle();
        return Status::success();
    case CommandKind::Type:
        // Checked first so that a script typing with no field focused stops here, not at some
        // later check that misses the text.
        if (!m_engine.input().keyboardFocus())
            return Status::failure("no text field has the keyboard focus");
        m_engine.input().textInput(command.texts.front());
        // Typing is followed by a single frame instead of settleMs, so a check on something slower
        // needs a wait in between.
        runFor(m_engine, Engine::kFrameMs, m_options.pace);
        return Status::success();
    case CommandKind::PressKey:
        // As the window passes a key press on: to the keyboard focus, or to nothing when none has it.
        m_engine.input().key(KeyEvent{command.key});
        settle();
        return Status::success();
    case CommandKind::Wait: runFor(m_engine, command.ms, m_options.pace); return Status::success();
    case CommandKind::UntilText:
        // The time is a limit, not a duration: the frames stop once the text is found.
        if (runFrames(
                m_engine, [&] { return onScreen(command.texts.front()); }, command.ms, m_options.pace))
            return Status::success();
        return Status::failure(quote(command.texts.front()) + " did not show within " +
                               std::to_string(static_cast<int>(command.ms)) + " ms");
    case CommandKind::UntilIdle:
        if (runFrames(
                m_engine, [this] { return m_engine.isIdle(); }, command.ms, m_options.pace))
            return Status::success();
        return Status::failure("the app was still busy after " + std::to_string(static_cast<int>(command.ms)) +
                               " ms: " + std::to_string(m_engine.animator().runningCount()) + " transitions, " +
                               std::to_string(m_engine.transport().pendingCount()) +
                               " requests, or a scene change or glide under way");
    case CommandKind::ExpectText:
        if (onScreen(command.texts.front()))
            return Status::success();
        return Status::failure(quote(command.texts.front()) + " is not on screen");
    case CommandKind::ExpectNoText:
        if (!onScreen(command.texts.front()))
            return Status::success();
        return Status::failure(quote(command.texts.front()) + " is on screen");
    case CommandKind::ExpectOrder: return expectOrder(command.texts);
    case CommandKind::DragUntil:
        // Looks before each drag and once more after the last, so a repeat of 3 means up to 3
        // drags and 4 looks, and a text already on screen costs no drag.
        for (int i = 0; i < command.repeat; ++i) {
            if (onScreen(command.texts.front()))
                return Status::success();
            drag(m_engine, command.from, command.to, m_options.dragMs, m_options.pace);
            settle();
        }
        if (onScreen(command.texts.front()))
            return Status::success();
        return Status::failure(quote(command.texts.front()) + " did not show after " + std::to_string(command.repeat) +
                               " drags");
    case CommandKind::AlertPress: return alertPress(command.texts.front());
    case CommandKind::Shot: return shot(script, command.file);
    }
    return Status::failure("unknown command");
}

Status Driver::tapText(const std::string& text)
{
    auto point = findText(m_engine, text);
    if (!point)
        return Status::failure(quote(text) + " is not on screen");
    tapAt(m_engine, *point, m_options.pace);
    runFor(m_engine, m_options.settleMs, m_options.pace);
    return Status::success();
}

Status Driver::expectOrder(const std::vector<std::string>& texts)
{
    // All the texts are matched against this one snapshot, so the indexes stay comparable from one
    // text to the next.
    auto shown = visibleTexts(m_engine);
    std::size_t from = 0;
    for (auto& text : texts) {
        auto at = findFrom(shown, text, from);
        if (!at) {
            // Searching the whole snapshot again tells a text in the wrong place from one that is
            // missing.
            if (findVisibleText(shown, text))
                return Status::failure(quote(text) + " is on screen but not below the texts before it");
            return Status::failure(quote(text) + " is not on screen");
        }
        // The next search starts after this match, so a text listed twice needs two places on
        // screen. With A, B, A shown, the list B, A passes at indexes 1 and 2, but A, A, B fails
        // because the second A has already taken index 2.
        from = *at + 1;
    }
    return Status::success();
}

Status Driver::alertPress(const std::string& label)
{
    // Alert buttons are texts of the overlay; a stage text with the same words is not a button of the alert.
    std::vector<VisibleText> overlay;
    // The label must match in full, so an overlay text that merely contains the word is not taken
    // for the button.
    for (auto& text : visibleTexts(m_engine))
        if (text.layer == Layer::Overlay && text.text == label)
            overlay.push_back(text);
    auto button = findVisibleText(overlay, label);
    if (!button)
        return Status::failure("no alert with a " + quote(label) + " button is on show");
    // A visibleBox at 100,200 that is 80 wide and 40 high is tapped at 140,220.
    tapAt(m_engine, middle(button->visibleBox), m_options.pace);
    runFor(m_engine, m_options.settleMs, m_options.pace);
    return Status::success();
}

Status Driver::shot(const Script& script, const std::string& file)
{
    Renderer* renderer = m_engine.renderer();
    if (!renderer)
        return Status::failure("no renderer to take a screenshot with");
    std::filesystem::path path(file);
    // An absolute path is used as it stands; a relative one goes under outputFolder or, when that
    // is empty, under the script's folder.
    if (path.is_relative())
        path = (m_options.outputFolder.empty() ? script.folder : m_options.outputFolder) / path;
    // Passing ec keeps create_directories from throwing; its value is not looked at, and the
    // result of screenshot() below decides whether the command passes.
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    // The picture shows the screen as it is now, not as the last frame left it.
    runFor(m_engine, Engine::kFrameMs, m_options.pace);
    if (!renderer->screenshot(path))
        return Status::failure("could not write " + path.string());
    return Status::success();
}

} // namespace wk
