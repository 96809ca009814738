/*
 * Turns a scheduled item into the command line that starts its batch run, and reads such a line
 * back into its parts. Building goes from an argument list to one quoted string, then to the
 * executable followed by that string. Parsing splits the text into shell words first and looks for
 * known options second. The two directions must agree: what quoteForShell writes,
 * tokenizeShellCommand has to return unchanged as one word. Nothing is stored between calls.
 */
#include "core/scheduler/scheduler_command_builder.h"

#include "core/utils/app_paths.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

bool safeCharacter(char c) {
    // Non-ASCII bytes fall outside these ranges, so a name such as "Café" gets quoted.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-./:,+@=").find(c) != std::string_view::npos;
}

bool endsWithQxj(const std::string& token) {
    const std::string lower = config_text::toLower(token);
    // The size test comes first because a shorter token, say "a.b", would make size() - 4 wrap
    // around and compare() throw.
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".qxj") == 0;
}

}  // namespace

std::vector<std::string> QxjSchedulerCommandBuilder::buildArgumentList(const std::string& itemName,
                                                                       QxjScheduleItemType itemType,
                                                                       const std::string& projectPath) {
    return {projectPath,   itemType == QxjScheduleItemType::script ? "--run-script" : "--run-flow",
            config_text::trim(itemName), "--batch", "--exit-on-complete", "--log", scheduledRunLogPath(projectPath)};
}

std::string QxjSchedulerCommandBuilder::scheduledRunLogPath(const std::string& projectPath) {
    // Beside the project: DuckDB writes its journal there already, so the folder is writable.
    const std::string folder = app_paths::directoryName(projectPath);
    const std::string name = app_paths::stem(projectPath) + "_scheduled.log";
    return folder.empty() ? name : app_paths::join(folder, name);
}

std::string QxjSchedulerCommandBuilder::buildArgumentString(const std::string& itemName, QxjScheduleItemType itemType,
                                                            const std::string& projectPath) {
    std::string text;
    for (const std::string& argument : buildArgumentList(itemName, itemType, projectPath)) {
        // An empty argument comes back as '', so text is non-empty after the first argument and
        // this test puts blanks between arguments, not in front.
        if (!text.empty()) text += ' ';
        text += quoteForShell(argument);
    }
    return text;
}

std::string QxjSchedulerCommandBuilder::buildCommand(const std::string& executable, const std::string& itemName,
                                                     QxjScheduleItemType itemType, const std::string& projectPath) {
    return quoteForShell(config_text::trim(executable)) + " " + buildArgumentString(itemName, itemType, projectPath);
}

std::string QxjSchedulerCommandBuilder::quoteForShell(const std::string& argument) {
    if (argument.empty()) return "''";
    bool safe = true;
    for (char c : argument) safe = safe && safeCharacter(c);
    if (safe) return argument;
    // O'Neil becomes 'O'\''Neil': the quoted part closes, an escaped quote follows, and a new
    // quoted part opens.
    std::string quoted = "'";
    for (char c : argument) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

std::vector<std::string> QxjSchedulerCommandBuilder::tokenizeShellCommand(const std::string& text) {
    std::vector<std::string> tokens;
    std::string current;
    // Tells an empty quoted word from plain blanks: '' sets it and yields an empty token, while
    // two blanks in a row yield nothing.
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            if (inWord) tokens.push_back(current);
            current.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const size_t end = text.find('\'', i + 1);
            // Without a closing quote the rest of the text is taken and i moves to the end, which
            // stops the loop.
            current += text.substr(i + 1, (end == std::string::npos ? text.size() : end) - i - 1);
            i = end == std::string::npos ? text.size() : end;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // Inside double quotes a backslash is dropped just before these four characters:
                // "a\$b" gives a$b, but "a\nb" keeps its backslash.
                if (text[i] == '\\' && i + 1 < text.size() &&
                    std::string_view("$`\"\\").find(text[i + 1]) != std::string_view::npos)
                    ++i;
                current += text[i];
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            current += text[++i];
        } else {
            current += c;
        }
    }
    if (inWord) tokens.push_back(current);
    return tokens;
}

QxjSchedulerParsedArguments QxjSchedulerCommandBuilder::parseArgumentString(const std::optional<std::string>& arguments) {
    QxjSchedulerParsedArguments parsed;
    if (!arguments || config_text::trim(*arguments).empty()) return parsed;
    const std::vector<std::string> tokens = tokenizeShellCommand(*arguments);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (token == "--run-script" || token == "/s" || token == "--run-flow" || token == "/f") {
            parsed.itemType =
                token == "--run-script" || token == "/s" ? QxjScheduleItemType::script : QxjScheduleItemType::flow;
            // The value is consumed here, so an item called "--log" or "old.qxj" is not read as an
            // option or a project on the next pass.
            if (i + 1 < tokens.size()) parsed.itemName = tokens[++i];
        } else if (token == "--log") {
            if (i + 1 < tokens.size()) parsed.logPath = tokens[++i];
        } else if (!parsed.projectPath && !token.empty() && token[0] != '-' && endsWithQxj(token)) {
            parsed.projectPath = token;
        }
    }
    return parsed;
}

}  // namespace fernhollow
