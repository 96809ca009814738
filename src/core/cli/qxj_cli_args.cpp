/*
 * Turns the words of a command line into options and judges whether they ask for an unattended
 * run. parse fills the fields in a single pass and reports no problem; validationError and
 * isBatchJob read those fields later and apart from each other, so a command line can count as a
 * batch job and still be invalid. Run targets holding only white space are treated as absent
 * throughout.
 */
#include "core/cli/qxj_cli_args.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace fernhollow {

namespace {

// For a blank text begin stops at the end and the reversed search comes back to the start, so
// begin < end fails and the result is empty.
std::string trimmed(const std::string& text) {
    auto begin = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    auto end = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    return begin < end ? std::string(begin, end) : std::string();
}

bool present(const std::optional<std::string>& value) {
    return value && !trimmed(*value).empty();
}

// The path is compared as given, without trimming: "A.QXJ" passes, while "a.qxj " with a trailing
// blank does not.
bool endsWithQxjIgnoringCase(const std::string& path) {
    static const std::string suffix = ".qxj";
    if (path.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(path[path.size() - suffix.size() + i])));
        if (c != suffix[i]) return false;
    }
    return true;
}

// Which field each value-taking option fills.
using ValueField = std::optional<std::string> QxjCliArgs::*;

}  // namespace

QxjCliArgs QxjCliArgs::parse(const std::vector<std::string>& arguments) {
    struct ValueOption {
        const char* word;
        ValueField field;
    };
    static const ValueOption valueOptions[] = {
        {"--run-script", &QxjCliArgs::runScript_}, {"/s", &QxjCliArgs::runScript_},
        {"--run-flow", &QxjCliArgs::runFlow_},     {"/f", &QxjCliArgs::runFlow_},
        {"--script-id", &QxjCliArgs::scriptId_},   {"--flow-id", &QxjCliArgs::flowId_},
        {"--log", &QxjCliArgs::logPath_},
    };

    QxjCliArgs args;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--batch") {
            args.batch_ = true;
            continue;
        }
        if (argument == "--exit-on-complete") continue;  // a batch run always ends the process
        auto option = std::find_if(std::begin(valueOptions), std::end(valueOptions),
                                   [&](const ValueOption& o) { return argument == o.word; });
        if (option != std::end(valueOptions)) {
            // A word starting with "-" is not taken as a value. In "--log --batch" the log path
            // stays unset and --batch is read on the next turn. When a value is taken, ++i steps
            // over it so that it cannot also become the project path. A repeated option overwrites
            // the earlier value.
            const bool hasValue = i + 1 < arguments.size() && !arguments[i + 1].starts_with("-");
            if (hasValue) args.*(option->field) = arguments[++i];
            continue;
        }
        // The first free word becomes the project path and later ones are ignored. An absolute
        // path such as "/srv/a.qxj" gets here because only "-" rules a word out.
        if (!argument.starts_with("-") && !args.projectPath_) args.projectPath_ = argument;
    }
    return args;
}

bool QxjCliArgs::hasRunTarget() const {
    return present(runScript_) || present(runFlow_) || present(scriptId_) || present(flowId_);
}

// Without a run target there is nothing to check, so an ordinary start gives no error. After that
// the order of the tests decides which message is given when several things are wrong.
std::optional<std::string> QxjCliArgs::validationError() const {
    if (!hasRunTarget()) return std::nullopt;
    if (!present(projectPath_)) return "A .qxj project path is required when using --run-script or --run-flow.";
    if (!endsWithQxjIgnoringCase(*projectPath_)) return "Project path must be a .qxj file: " + *projectPath_;
    // Each bool adds 0 or 1: a script name together with a flow id gives 2 and is refused.
    const int targets = present(runScript_) + present(runFlow_) + present(scriptId_) + present(flowId_);
    if (targets > 1) return "Specify only one of --run-script, --run-flow, --script-id, or --flow-id.";
    if (!batch_) return "Scheduled runs require --batch (e.g. --run-script \"Name\" --batch --exit-on-complete).";
    return std::nullopt;
}

// Weaker than validationError: the file extension and the number of targets are not looked at
// here.
bool QxjCliArgs::isBatchJob() const { return batch_ && hasRunTarget() && projectPath_.has_value(); }

// The option words are written out again here, so a change to the table in parse needs the same
// change in this text.
std::string QxjCliArgs::usageText() {
    return "Fernhollow command-line usage:\n"
           "\n"
           "  fernhollow \"<project.qxj>\" --run-script \"<name>\" --batch --exit-on-complete\n"
           "  fernhollow \"<project.qxj>\" --run-flow \"<name>\" --batch --exit-on-complete\n"
           "\n"
           "Options:\n"
           "  --run-script, /s <name>   Run a saved SQL script by name\n"
           "  --run-flow, /f <name>     Run a saved visual flow by name\n"
           "  --script-id <id>          Run script by ID (optional, for stable automation)\n"
           "  --flow-id <id>            Run flow by ID (optional)\n"
           "  --batch                   Unattended mode (no GUI)\n"
           "  --exit-on-complete        Exit process when the run finishes (recommended for Task Scheduler)\n"
           "  --log <path>              Append batch output to a log file\n"
           "\n"
           "Examples:\n"
           "  fernhollow \"/srv/etl/Finance.qxj\" --run-script \"08-LoadData\" --batch --exit-on-complete\n"
           "  fernhollow \"/srv/etl/Finance.qxj\" --run-flow \"Nightly ETL\" --batch --exit-on-complete --log \"/srv/logs/etl.log\"\n";
}

}  // namespace fernhollow
