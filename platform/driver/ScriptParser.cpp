#include "platform/driver/ScriptParser.hpp"

#include <charconv>
#include <optional>
#include <sstream>
#include <utility>

namespace wk {
namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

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

template<typename Number>
std::optional<Number> parseNumber(const std::string& text)
{
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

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

std::optional<Key> parseKey(const std::string& name)
{
    static const std::pair<const char*, Key> kKeys[] = {
        {"return", Key::Return}, {"enter", Key::Return},   {"backspace", Key::Backspace}, {"delete", Key::Delete},
        {"left", Key::Left},     {"right", Key::Right},    {"up", Key::Up},               {"down", Key::Down},
        {"home", Key::Home},     {"end", Key::End},        {"escape", Key::Escape},       {"tab", Key::Tab},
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
    {
    }

    bool atEnd() const { return m_next >= m_tokens.size(); }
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

// Fills the command from its arguments; returns the complaint when they do not fit.
std::optional<std::string> readArguments(const std::string& verb, ArgumentReader& args, Command& command)
{
    auto readDrag = [&]() -> std::optional<std::string> {
        auto from = args.point();
        if (!from || !args.arrow())
            return "expected x,y -> x,y";
        auto to = args.point();
        if (!to)
            return "expected x,y -> x,y";
        command.from = *from;
        command.to = *to;
        return std::nullopt;
    };
    auto readOneText = [&](CommandKind kind) -> std::optional<std::string> {
        command.kind = kind;
        auto text = args.quoted();
        if (!text)
            return "expected a quoted text";
        command.texts.push_back(*text);
        return std::nullopt;
    };

    if (verb == "tap") {
        if (auto text = args.quoted()) {
            command.kind = CommandKind::TapText;
            command.texts.push_back(*text);
        } else if (auto p = args.point()) {
            command.kind = CommandKind::TapPoint;
            command.from = *p;
        } else {
            return "expected a quoted text or x,y";
        }
    } else if (verb == "drag") {
        command.kind = CommandKind::Drag;
        if (auto error = readDrag())
            return error;
    } else if (verb == "type") {
        if (auto error = readOneText(CommandKind::Type))
            return error;
    } else if (verb == "key") {
        command.kind = CommandKind::PressKey;
        auto name = args.word();
        auto key = name ? parseKey(*name) : std::nullopt;
        if (!key)
            return "expected a key: return, backspace, delete, left, right, up, down, home, end, escape or tab";
        command.key = *key;
    } else if (verb == "wait") {
        command.kind = CommandKind::Wait;
        auto ms = args.number<double>();
        if (!ms || *ms < 0)
            return "expected a time in milliseconds";
        command.ms = *ms;
    } else if (verb == "until-text") {
        if (auto error = readOneText(CommandKind::UntilText))
            return error;
        auto ms = args.number<double>();
        if (!ms || *ms < 0)
            return "expected a time limit in milliseconds after the text";
        command.ms = *ms;
    } else if (verb == "expect-text") {
        if (auto error = readOneText(CommandKind::ExpectText))
            return error;
    } else if (verb == "expect-no-text") {
        if (auto error = readOneText(CommandKind::ExpectNoText))
            return error;
    } else if (verb == "expect-order") {
        command.kind = CommandKind::ExpectOrder;
        while (auto text = args.quoted())
            command.texts.push_back(*text);
        if (command.texts.size() < 2)
            return "expected two or more quoted texts";
    } else if (verb == "drag-until") {
        if (auto error = readOneText(CommandKind::DragUntil))
            return error;
        if (auto error = readDrag())
            return error;
        command.repeat = 10;
        if (!args.atEnd()) {
            auto times = args.number<int>();
            if (!times || *times < 1)
                return "expected a number of drags of at least 1";
            command.repeat = *times;
        }
    } else if (verb == "alert-press") {
        if (auto error = readOneText(CommandKind::AlertPress))
            return error;
    } else if (verb == "shot") {
        command.kind = CommandKind::Shot;
        auto file = args.quoted();
        if (!file)
            file = args.word();
        if (!file || file->empty())
            return "expected a file name";
        command.file = *file;
    } else {
        return "unknown command \"" + verb + "\"";
    }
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
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        auto fail = [&](const std::string& why) {
            return Result<Script>::failure(name + ":" + std::to_string(number) + ": " + why + ": " + line.substr(first));
        };
        auto tokens = tokenize(line);
        if (!tokens.ok())
            return fail(tokens.error());
        auto words = std::move(tokens).value();
        if (words.front().quoted)
            return fail("a line starts with a command word");
        std::string verb = words.front().text;
        words.erase(words.begin());
        ArgumentReader args(std::move(words));
        Command command;
        command.line = number;
        command.source = line.substr(first);
        if (auto error = readArguments(verb, args, command))
            return fail(*error);
        script.commands.push_back(std::move(command));
    }
    return script;
}

} // namespace wk
