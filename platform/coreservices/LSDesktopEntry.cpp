/*
 * Reads and writes the text of a desktop entry in two layers of escaping. Parse walks the lines,
 * undoes the value escapes with UnescapeValue and, for Exec, hands the result to FirstArgument,
 * which undoes the quoting. Make runs the other way: it quotes the program first and then applies
 * EscapeValue to the quoted text. The two directions must stay mirror images, or a program written
 * by Make would not be read back by Parse as the same path.
 */
#include "platform/coreservices/LSDesktopEntry.h"

#include <sstream>

namespace {

// The bytes are compared as unsigned char, since UTF-8 bytes from 0x80 up would be negative in a
// signed char and count as control characters.
bool HasControlCharacter(const std::string& text)
{
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

// The string escapes of a value: \s \n \t \r \\.
std::string UnescapeValue(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default:
            // An unknown escape keeps its backslash, so "\$" reaches FirstArgument intact.
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

// Blanks at either end are written as \s, which a reader does not trim.
std::string EscapeValue(const std::string& value)
{
    // Blanks inside the text stay plain: "  a b " has first 2 and last 4 and becomes "\s\sa b\s".
    // In a value of blanks alone, both searches find nothing and each blank is escaped.
    const size_t first = value.find_first_not_of(' ');
    const size_t last = value.find_last_not_of(' ');
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == ' ' && (first == std::string::npos || i < first || i > last))
            out += "\\s";
        else
            out += c;
    }
    return out;
}

// The first argument of an Exec line (after the value's own unescaping):
// a quoted argument takes backslash escapes of " ` $ and \; "%%" is "%".
// Empty for an unterminated quote or a field code in the program.
std::string FirstArgument(const std::string& exec)
{
    size_t i = exec.find_first_not_of(' ');
    if (i == std::string::npos)
        return std::string();
    std::string argument;
    // Text after the closing quote is dropped: "/opt/my app" in quotes followed by --x gives
    // /opt/my app. Without quotes the argument ends at the first blank.
    if (exec[i] == '"') {
        for (++i; i < exec.size(); ++i) {
            const char c = exec[i];
            if (c == '"')
                break;
            if (c == '\\' && i + 1 < exec.size()) {
                const char next = exec[i + 1];
                if (next == '"' || next == '`' || next == '$' || next == '\\') {
                    argument += next;
                    ++i;
                    continue;
                }
            }
            argument += c;
        }
        // Leaving the loop by running off the end means that no closing quote was found.
        if (i >= exec.size())
            return std::string();
    } else {
        const size_t end = exec.find(' ', i);
        argument = exec.substr(i, end == std::string::npos ? std::string::npos : end - i);
    }
    // Percent signs are resolved after the quoting, in quoted and unquoted arguments alike.
    // "/a%%b" gives "/a%b", while "/a%f" gives an empty program.
    std::string program;
    for (size_t k = 0; k < argument.size(); ++k) {
        if (argument[k] == '%') {
            if (k + 1 < argument.size() && argument[k + 1] == '%') {
                program += '%';
                ++k;
                continue;
            }
            return std::string();
        }
        program += argument[k];
    }
    return program;
}

std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

} // namespace

std::optional<LSDesktopEntry> LSDesktopEntry::Parse(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    bool inGroup = false;
    bool seenGroup = false;
    // An empty member also means "not seen yet", so an empty Name line, or an Exec line without a
    // readable program, lets a later one fill it.
    LSDesktopEntry entry;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        if (trimmed[0] == '[') {
            // Another group's header switches reading off, so its keys cannot overwrite those of
            // the main group.
            inGroup = trimmed == "[Desktop Entry]";
            seenGroup = seenGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        // The split is at the first equals sign; later ones belong to the value.
        const size_t equals = trimmed.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Trim(trimmed.substr(0, equals));
        // Trimming comes before unescaping, so that blanks written as \s survive at the ends of
        // the value.
        const std::string value = UnescapeValue(Trim(trimmed.substr(equals + 1)));
        // The first of a repeated key counts; localised names are not ours.
        if (key == "Type" && entry.type.empty())
            entry.type = value;
        else if (key == "Name" && entry.name.empty())
            entry.name = value;
        else if (key == "Exec" && entry.program.empty())
            entry.program = FirstArgument(value);
        else if (key == "Hidden")
            entry.hidden = value == "true";
    }
    // inGroup cannot answer this, as a later group clears it.
    if (!seenGroup)
        return std::nullopt;
    return entry;
}

std::optional<std::string> LSDesktopEntry::Make(const std::string& name, const std::string& program)
{
    // EscapeValue leaves line breaks alone, so one in the name or the program would start a new
    // line of the entry; hence the refusal here.
    if (name.empty() || program.empty() || program[0] != '/' || HasControlCharacter(name) ||
        HasControlCharacter(program))
        return std::nullopt;
    // For /opt/a$b the quoting gives "/opt/a\$b", and EscapeValue below doubles the backslash:
    // "/opt/a\\$b". Parse takes these off in reverse order.
    std::string quoted = "\"";
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    quoted += '"';
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + EscapeValue(name) + "\n"
           "Exec=" + EscapeValue(quoted) + "\n"
           "X-GNOME-Autostart-enabled=true\n";
}
