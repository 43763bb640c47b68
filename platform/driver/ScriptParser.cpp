/*
 * Turns script text into a list of commands, one line at a time. Each line is split into tokens,
 * its first word is looked up in a table, and the reader function found there takes the arguments
 * through a shared cursor and fills the command. Whatever the reader leaves over makes the line an
 * error. Readers report trouble as a plain message, and the main loop adds the script name and
 * line number. The first bad line ends the parse, so a caller gets a whole script or none.
 */
#include "platform/driver/ScriptParser.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

namespace wk {
namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits at blanks and at an opening quote, so tap"OK" gives the same two tokens as tap "OK". A
// quoted text may be empty and still counts as a token; a blank line gives an empty list.
Result<std::vector<Token>> tokenize(const std::string& line)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        Token token;
        if (c == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q == '\\') {
                    // The end of the line is tested first, since a backslash may be the last
                    // character and line[i] would then name nothing to copy.
                    if (i == line.size() || (line[i] != '"' && line[i] != '\\'))
                        return Result<std::vector<Token>>::failure("only \\\" and \\\\ may follow a backslash");
                    q = line[i++];
                }
                token.text += q;
            }
            if (!closed)
                return Result<std::vector<Token>>::failure("a quoted text is not closed");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"')
                token.text += line[i++];
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// The whole text must be the number: "12ms" stops at the m and is refused, and so is an empty
// text. A leading plus sign is refused as well.
template<typename Number>
std::optional<Number> parseNumber(const std::string& text)
{
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Both coordinates must sit in one token. "10,20" works, while "10, 20" is split at the blank and
// fails on the empty part after the comma; "1,2,3" fails because "2,3" is no number.
std::optional<Point> parsePoint(const Token& token)
{
    if (token.quoted)
        return std::nullopt;
    auto comma = token.text.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    auto x = parseNumber<float>(token.text.substr(0, comma));
    auto y = parseNumber<float>(token.text.substr(comma + 1));
    if (!x || !y)
        return std::nullopt;
    return Point{*x, *y};
}

// Names match by exact case, and two of them, return and enter, give the same key.
std::optional<Key> parseKey(const std::string& name)
{
    static const std::pair<const char*, Key> kKeys[] = {
        {"return", Key::Return}, {"enter", Key::Return},  {"backspace", Key::Backspace},
        {"delete", Key::Delete}, {"left", Key::Left},     {"right", Key::Right},
        {"up", Key::Up},         {"down", Key::Down},     {"home", Key::Home},
        {"end", Key::End},       {"escape", Key::Escape}, {"tab", Key::Tab},
    };
    for (auto& [keyName, key] : kKeys)
        if (name == keyName)
            return key;
    return std::nullopt;
}

// Reads the arguments after the command word, one shape at a time.
class ArgumentReader {
public:
    explicit ArgumentReader(std::vector<Token> tokens)
        : m_tokens(std::move(tokens))
    {}

    bool atEnd() const { return m_next >= m_tokens.size(); }
    // Like the other reads here, this moves on only when the next token fits. A failed read leaves
    // the position alone, so a caller can try another shape on the same token.
    std::optional<std::string> quoted()
    {
        if (atEnd() || !m_tokens[m_next].quoted)
            return std::nullopt;
        return m_tokens[m_next++].text;
    }
    std::optional<std::string> word()
    {
        if (atEnd() || m_tokens[m_next].quoted)
            return std::nullopt;
        return m_tokens[m_next++].text;
    }
    std::optional<Point> point()
    {
        if (atEnd())
            return std::nullopt;
        auto p = parsePoint(m_tokens[m_next]);
        if (p)
            ++m_next;
        return p;
    }
    template<typename Number>
    std::optional<Number> number()
    {
        if (atEnd() || m_tokens[m_next].quoted)
            return std::nullopt;
        auto value = parseNumber<Number>(m_tokens[m_next].text);
        if (value)
            ++m_next;
        return value;
    }
    // The arrow must be a token of its own: "10,20->30,40" without blanks arrives as one word and
    // is not read as a drag.
    bool arrow()
    {
        if (atEnd() || m_tokens[m_next].quoted || m_tokens[m_next].text != "->")
            return false;
        ++m_next;
        return true;
    }

private:
    std::vector<Token> m_tokens;
    std::size_t m_next = 0;
};

// What is wrong with a command's arguments; nothing when they fit.
using Complaint = std::optional<std::string>;
// Reads one shape of arguments into the command.
using ArgumentsRead = Complaint (*)(ArgumentReader&, Command&);

Complaint readText(ArgumentReader& args, Command& command)
{
    auto text = args.quoted();
    if (!text)
        return "expected a quoted text";
    command.texts.push_back(*text);
    return std::nullopt;
}

Complaint readTexts(ArgumentReader& args, Command& command)
{
    // Stops at the first token that is not quoted; after two or more texts, such a leftover is
    // reported by readArguments.
    while (auto text = args.quoted())
        command.texts.push_back(*text);
    if (command.texts.size() < 2)
        return "expected two or more quoted texts";
    return std::nullopt;
}

Complaint readDrag(ArgumentReader& args, Command& command)
{
    auto from = args.point();
    // Each part is read only if the one before it fitted, so a set end point proves that the start
    // is set too. The command is written only after that check.
    auto to = from && args.arrow() ? args.point() : std::nullopt;
    if (!to)
        return "expected x,y -> x,y";
    command.from = *from;
    command.to = *to;
    return std::nullopt;
}

// The kind follows the argument: a quoted text or a point.
Complaint readTapTarget(ArgumentReader& args, Command& command)
{
    if (auto text = args.quoted()) {
        // Replaces the kind that readArguments took from the table, which is why that one is set
        // before the reader runs.
        command.kind = CommandKind::TapText;
        command.texts.push_back(*text);
    } else if (auto p = args.point()) {
        command.kind = CommandKind::TapPoint;
        command.from = *p;
    } else {
        return "expected a quoted text or x,y";
    }
    return std::nullopt;
}

Complaint readKey(ArgumentReader& args, Command& command)
{
    auto name = args.word();
    auto key = name ? parseKey(*name) : std::nullopt;
    if (!key)
        return "expected a key: return, backspace, delete, left, right, up, down, home, end, escape or tab";
    command.key = *key;
    return std::nullopt;
}

Complaint readWaitTime(ArgumentReader& args, Command& command)
{
    auto ms = args.number<double>();
    // Zero is allowed. A quoted "500" is refused, because quoted tokens are never read as numbers.
    if (!ms || *ms < 0)
        return "expected a time in milliseconds";
    command.ms = *ms;
    return std::nullopt;
}

Complaint readTextAndTimeLimit(ArgumentReader& args, Command& command)
{
    if (auto complaint = readText(args, command))
        return complaint;
    auto ms = args.number<double>();
    if (!ms || *ms < 0)
        return "expected a time limit in milliseconds after the text";
    command.ms = *ms;
    return std::nullopt;
}

// A text, a drag and, optionally, how many drags at most (10 when left out).
Complaint readDragUntil(ArgumentReader& args, Command& command)
{
    if (auto complaint = readText(args, command))
        return complaint;
    if (auto complaint = readDrag(args, command))
        return complaint;
    command.repeat = 10;
    // Asking for the end first tells a count left out from a bad one: no token keeps 10, while
    // "x", "2.5" or 0 is an error.
    if (args.atEnd())
        return std::nullopt;
    auto times = args.number<int>();
    if (!times || *times < 1)
        return "expected a number of drags of at least 1";
    command.repeat = *times;
    return std::nullopt;
}

Complaint readFile(ArgumentReader& args, Command& command)
{
    auto file = args.quoted();
    // Quotes are needed only for a name with blanks or a quote in it; an empty pair of quotes
    // reaches the check below and is refused.
    if (!file)
        file = args.word();
    if (!file || file->empty())
        return "expected a file name";
    command.file = *file;
    return std::nullopt;
}

// Ties a command word to its kind and to the function that reads its arguments. A new command
// needs a row in the table below, and can share a reader when its arguments have the same shape,
// as wait and until-idle do.
struct Verb {
    std::string_view word;
    CommandKind kind;
    ArgumentsRead read;
};

constexpr Verb kVerbs[] = {
    {"tap", CommandKind::TapText, readTapTarget},
    {"drag", CommandKind::Drag, readDrag},
    {"type", CommandKind::Type, readText},
    {"key", CommandKind::PressKey, readKey},
    {"wait", CommandKind::Wait, readWaitTime},
    {"until-text", CommandKind::UntilText, readTextAndTimeLimit},
    {"until-idle", CommandKind::UntilIdle, readWaitTime},
    {"expect-text", CommandKind::ExpectText, readText},
    {"expect-no-text", CommandKind::ExpectNoText, readText},
    {"expect-order", CommandKind::ExpectOrder, readTexts},
    {"drag-until", CommandKind::DragUntil, readDragUntil},
    {"alert-press", CommandKind::AlertPress, readText},
    {"shot", CommandKind::Shot, readFile},
};

// Fills the command from its arguments.
Complaint readArguments(const std::string& word, ArgumentReader& args, Command& command)
{
    const auto* verb =
        std::find_if(std::begin(kVerbs), std::end(kVerbs), [&](const Verb& v) { return v.word == word; });
    if (verb == std::end(kVerbs))
        return "unknown command \"" + word + "\"";
    command.kind = verb->kind;
    if (auto complaint = verb->read(args, command))
        return complaint;
    // Catches extra arguments for all commands in one place, so the readers need not look past
    // what they use.
    if (!args.atEnd())
        return "unexpected text after the command";
    return std::nullopt;
}

} // namespace

Result<Script> parseScript(const std::string& text, const std::string& name)
{
    Script script;
    script.name = name;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so messages give the line's place in
        // the text.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The tokenizer drops a stray carriage return, so a line of only those is blank too.
        auto first = line.find_first_not_of(" \t\r");
        // A # starts a comment only as the first character after blanks. Later in a line it is
        // ordinary text, so "wait 5 # pause" fails with leftover arguments.
        if (first == std::string::npos || line[first] == '#')
            continue;
        auto fail = [&](const std::string& why) {
            return Result<Script>::failure(name + ":" + std::to_string(number) + ": " + why + ": " +
                                           line.substr(first));
        };
        auto tokens = tokenize(line);
        if (!tokens.ok())
            return fail(tokens.error());
        auto words = std::move(tokens).value();
        // There is at least one token here, because lines with nothing but blanks were skipped
        // above.
        if (words.front().quoted)
            return fail("a line starts with a command word");
        std::string verb = words.front().text;
        // The command word goes, so the reader starts at the first argument.
        words.erase(words.begin());
        ArgumentReader args(std::move(words));
        Command command;
        command.line = number;
        command.source = line.substr(first);
        if (auto error = readArguments(verb, args, command))
            return fail(*error);
        script.commands.push_back(std::move(command));
    }
    // A text with no commands is a valid, empty script. The folder is not set here.
    return script;
}

} // namespace wk
