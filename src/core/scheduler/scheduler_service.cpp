/*
 * Keeps scheduled tasks as lines of the user's crontab, with the crontab program as the sole way
 * in and out. A change reads the whole text, edits it in memory and writes it back in one go;
 * log-on entries and run history are touched after that write has succeeded. The schedule's
 * details travel as JSON in the line's description, while the command carries the task id that
 * ties the line to its history and log-on entry. Listing goes the other way, from line to task
 * info, and adds the last and next run. Failures surface as QxjSchedulerException.
 */
#include "core/scheduler/scheduler_service.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <random>
#include <filesystem>
#include <initializer_list>
#include <thread>

#include "core/scheduler/crontab_lines.h"
#include "core/scheduler/schedule_occurrences.h"
#include "core/scheduler/scheduled_run_wrapper.h"
#include "core/scheduler/scheduler_autostart.h"
#include "core/scheduler/scheduler_command_builder.h"
#include "core/sql_executor/failure_text.h"
#include "core/utils/config_text.h"

extern char** environ;

namespace fernhollow {
namespace {

using config_text::toLower;
using config_text::trim;

// These complete the sentences in failureMessage, "Failed to ..." and "The system denied
// permission to ...", so they have to stay verb phrases without a full stop.
const char* kSave = "save the scheduled task";
const char* kDelete = "delete the scheduled task";
const char* kList = "list scheduled tasks";

// A missing key and a value that is not a number both count as unset. Fractions are cut off, so
// 15.9 gives 15.
std::optional<int> intOf(const nlohmann::ordered_json& meta, const char* key) {
    const auto it = meta.find(key);
    if (it == meta.end() || !it->is_number()) return std::nullopt;
    return static_cast<int>(it->get<double>());
}

std::optional<std::string> textOf(const nlohmann::ordered_json& meta, const char* key) {
    const auto it = meta.find(key);
    if (it == meta.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// An ISO 8601 date-time with an optional zone; a zone gives the fields in UTC.
std::optional<std::string> isoToStartAt(const std::string& text) {
    int y, mo, d, h, mi;
    char sep;
    // All six fields must be read, so a date without a time is refused. Seconds may follow but are
    // not used.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d", &y, &mo, &d, &sep, &h, &mi) != 6 || (sep != 'T' && sep != ' '))
        return std::nullopt;
    long offsetMinutes = 0;
    // "2024-03-09T08:30" is 16 characters long, so starting there skips the dashes of the date,
    // which would otherwise pass for a minus sign.
    const size_t zone = text.find_first_of("Z+-", 16);
    if (zone != std::string::npos && text[zone] != 'Z') {
        int oh = 0, om = 0;
        // One number is enough: "+02" leaves the minutes at 0.
        if (std::sscanf(text.c_str() + zone + 1, "%2d:%2d", &oh, &om) < 1) return std::nullopt;
        offsetMinutes = (oh * 60 + om) * (text[zone] == '-' ? -1 : 1);
    }
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    // Local time minus offset gives UTC: "2024-03-09T01:00+02:00" has an offset of 120 minutes and
    // becomes 23:00 on 2024-03-08. Going through time_t makes the date roll over with the hour.
    // Without a zone the offset is 0 and the fields come out as they went in.
    const std::time_t utc = timegm(&tm) - offsetMinutes * 60;
    std::tm out{};
    gmtime_r(&utc, &out);
    return SchedulerLocalTime::formatStartAt({out.tm_year + 1900, out.tm_mon + 1, out.tm_mday}, {out.tm_hour, out.tm_min});
}

// What a crontab line cannot hold: its end, or a backslash that cron would read as escaping "%".
void refuseWhatCronCannotHold(std::initializer_list<const std::string*> texts) {
    for (const std::string* text : texts) {
        if (text->find_first_of("\r\n") != std::string::npos)
            throw QxjSchedulerException("A scheduled task's name, project and flow or script name cannot contain line breaks.");
        if (text->find("\\%") != std::string::npos)
            throw QxjSchedulerException("A backslash directly before \"%\" cannot be scheduled: rename the item or move the project.");
    }
}

// The same file, also when the schedule and the window spell its path differently.
bool sameProject(const std::string& stored, const std::string& open) {
    // Equal spellings match without touching the disk, so a schedule is still found after its
    // project file has gone. Different spellings match only if both files exist, because
    // equivalent() returns false on an error.
    if (stored == open) return true;
    std::error_code error;
    return !stored.empty() && std::filesystem::equivalent(stored, open, error);
}

// A task id: only letters and digits, so the cron line and the log-on entry carry it as it is.
std::string scheduledTaskNewId() {
    std::random_device random;
    // The clock is mixed into the seed so that it still varies where random_device repeats its
    // values.
    std::mt19937_64 engine((static_cast<std::uint64_t>(random()) << 32) ^ random() ^
                           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const char* digits = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 16; ++i) id += digits[engine() % 16];
    return id;
}

// True for a word the shell would take as an assignment in front of a command: "HOME=/home/u" and
// "_x=" pass, while "=x", "2A=x" and "--log=x" do not.
bool isVariableAssignment(const std::string& word) {
    const auto equals = word.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(word[0])) && word[0] != '_') return false;
    return std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(equals),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Recognises the form wrapperCommand writes: after the leading assignments exactly three words
// remain, the executable, the option and the task id. A command that spells out project and item
// has more words and fails the count.
bool isWrapperCommand(const std::string& command) {
    const auto words = QxjSchedulerService::commandWords(command);
    return words.size() == 3 && words[1] == ScheduledRunWrapper::kOption;
}

std::string executableOf(const std::string& command) {
    const auto words = QxjSchedulerService::commandWords(command);
    return words.empty() ? std::string() : words.front();
}

// cron starts its lines with the home folder of the account and nothing of the session: the run
// must find the settings, the key and the history of the user who scheduled it.
const char* const kCarriedVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};

// Gives text such as "HOME=/home/u XDG_DATA_HOME=/data/u ", ending in a blank so that the
// executable can follow directly. The values are those of the process that saves the task, fixed
// in the line from then on.
std::string environmentPrefix() {
    std::string prefix;
    for (const char* name : kCarriedVariables) {
        const char* value = std::getenv(name);
        // Unset, empty and relative values are left out; a relative folder would mean something
        // else in the directory cron starts from.
        if (!value || *value != '/') continue;
        prefix += std::string(name) + "=" + QxjSchedulerCommandBuilder::quoteForShell(value) + " ";
    }
    return prefix;
}

// Matches by metadata alone, so a line whose description cannot be parsed never matches, even if
// its command names the item. The name is compared exactly, including case and blanks.
bool namesItem(const CrontabTaskLine& line, const std::string& projectPath, QxjScheduleItemType itemType,
               const std::string& name) {
    const auto meta = QxjScheduleDescription::parseDescription(line.description);
    return meta && sameProject(textOf(*meta, "projectPath").value_or(""), projectPath) &&
           scheduleItemTypeFromJson(textOf(*meta, "itemType")) == itemType && textOf(*meta, "itemName").value_or("") == name;
}

}  // namespace

// Runs crontab with the given arguments, feeds it the input and collects both outputs. It blocks
// until the child has ended and throws only when the child could not be started; a non-zero exit
// code is left to the caller to judge.
SchedulerProcessResult SystemCrontabProcess::run(const std::vector<std::string>& arguments, const std::string& input) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw QxjSchedulerException("Could not start crontab.");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // After the duplication the child needs none of the six pipe descriptors. If it kept in[1], it
    // would itself hold the write end of its own standard input open and never see the end of the
    // input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> words = {"crontab"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not be changed or destroyed before the
    // spawn call.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "crontab", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. With out[1] or err[1] still open here, the reads below
    // would wait forever for an end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // posix_spawnp returns the error code itself, which is why spawned rather than errno is
    // compared and printed.
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        if (spawned == ENOENT) throw QxjSchedulerException(kMissingCrontab);
        throw QxjSchedulerException(std::string("Could not start crontab: ") + std::strerror(spawned));
    }
    // Standard input is written while both outputs are read, so no pipe fills up and blocks.
    std::thread writer([fd = in[1], input] {
        size_t done = 0;
        while (done < input.size()) {
            // write() may accept only part of the data, so the loop goes on from done. An error
            // ends it, for example when the child no longer reads.
            const ssize_t n = write(fd, input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // Closing is what tells crontab that its input is complete; with empty input this happens
        // at once.
        close(fd);
    });
    SchedulerProcessResult result;
    // This thread fills only standardError while the calling thread fills only standardOutput, so
    // result needs no lock. It must be joined before result is returned.
    std::thread errors([fd = err[0], &result] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) result.standardError.append(buffer, static_cast<size_t>(n));
        close(fd);
    });
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.standardOutput.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    writer.join();
    errors.join();
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so only that case is tried
    // again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gets the shell's convention of 128 plus the signal number: signal
    // 15 gives 143, which callers treat as a failure like other non-zero codes.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return result;
}

// Looks through /proc, where a directory with an all-digit name stands for a process. If /proc
// cannot be opened, the error code overload gives an empty range and the answer is false.
bool SystemCrontabProcess::cronDaemonRunning() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        // A process may end between the listing and this read; command then stays empty and
        // matches nothing.
        std::getline(comm, command);
        if (command == "cron" || command == "crond") return true;
    }
    return false;
}

// infoFromLine reads these keys back, so a key renamed here has to be renamed there too. The task
// name, the enabled flag and the executable are not included, as the crontab line holds them
// elsewhere.
nlohmann::ordered_json QxjScheduleDescription::toMetadataJson(const QxjScheduledTaskDefinition& d) {
    nlohmann::ordered_json meta = {{"projectPath", d.projectPath},
                                   {"itemType", scheduleItemTypeMember(d.itemType)},
                                   {"itemName", d.itemName},
                                   {"scheduleType", scheduleTypeMember(d.scheduleType)},
                                   {"startAtLocal", d.startAtLocal()}};
    // Optional values are written only when set; a missing key is how the reader recognises an
    // unset one.
    if (!d.daysOfWeek.empty()) meta["daysOfWeek"] = d.daysOfWeek;
    if (d.dayOfMonth) meta["dayOfMonth"] = *d.dayOfMonth;
    if (d.repeatEveryMinutes) meta["repeatEveryMinutes"] = *d.repeatEveryMinutes;
    if (d.repeatEveryHours) meta["repeatEveryHours"] = *d.repeatEveryHours;
    if (d.repetitionDurationHours) meta["repetitionDurationHours"] = *d.repetitionDurationHours;
    return meta;
}

std::string QxjScheduleDescription::toDescription(const QxjScheduledTaskDefinition& d) {
    // dump() without an indent gives a single line and escapes line breaks inside strings, so the
    // description fits on one crontab line.
    return kPrefix + toMetadataJson(d).dump();
}

std::optional<nlohmann::ordered_json> QxjScheduleDescription::parseDescription(const std::string& text) {
    // rfind with position 0 tests the start of the text only, so a prefix further in does not
    // count.
    if (text.rfind(kPrefix, 0) != 0) return std::nullopt;
    // Broken JSON, or JSON that is not an object, ends in nullopt just like a foreign description;
    // infoFromLine then falls back to the command.
    try {
        auto meta = nlohmann::ordered_json::parse(text.substr(std::string(kPrefix).size()));
        if (meta.is_object()) return meta;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<QxjScheduleType> QxjScheduleDescription::scheduleTypeFromMeta(const nlohmann::ordered_json& meta) {
    const auto type = textOf(meta, "scheduleType");
    return type ? scheduleTypeFromMember(*type) : std::nullopt;
}

std::optional<std::string> QxjScheduleDescription::startAtLocalFromMeta(const nlohmann::ordered_json& meta) {
    // A non-blank "startAtLocal" wins. The key "startAt" is consulted after it, first in the form
    // parseStartAt accepts and then as an ISO date-time.
    if (const auto start = textOf(meta, "startAtLocal"); start && !trim(*start).empty()) return trim(*start);
    const auto legacy = textOf(meta, "startAt");
    if (!legacy || trim(*legacy).empty()) return std::nullopt;
    if (const auto parsed = SchedulerLocalTime::parseStartAt(*legacy))
        return SchedulerLocalTime::formatStartAt(parsed->first, parsed->second);
    return isoToStartAt(trim(*legacy));
}

std::string QxjSchedulerService::failureMessage(const SchedulerProcessResult& result, const std::string& action) {
    std::string text;
    // Error output comes first and standard output second, one below the other, with blank parts
    // skipped.
    for (const std::string& part : {trim(result.standardError), trim(result.standardOutput)})
        if (!part.empty()) text += (text.empty() ? "" : "\n") + part;
    const std::string lower = toLower(text);
    // Compared in lower case. These phrases replace crontab's own text with advice; other messages
    // are passed on as they are.
    if (lower.find("access is denied") != std::string::npos || lower.find("not allowed") != std::string::npos ||
        lower.find("permission denied") != std::string::npos) {
        return "The system denied permission to " + action +
               ". Ask your IT team to grant your account the right to use crontab.";
    }
    if (text.empty()) return "Failed to " + action + " (exit code " + std::to_string(result.exitCode) + ").";
    return text;
}

std::string QxjSchedulerService::readCrontab(const std::string& action) {
    // "-l" prints the crontab of the current user.
    const SchedulerProcessResult result = process_.run({"-l"}, "");
    if (result.exitCode == 0) return result.standardOutput;
    // A user without a crontab yet has nothing scheduled.
    if (toLower(result.standardError).find("no crontab for") != std::string::npos) return "";
    throw QxjSchedulerException(failureMessage(result, action));
}

void QxjSchedulerService::writeCrontab(const std::string& text, const std::string& action) {
    // "-" makes crontab install what it reads from standard input in place of the whole current
    // table. The text must therefore contain the user's other lines too, which is why changes
    // start from readCrontab.
    const SchedulerProcessResult result = process_.run({"-"}, text);
    if (result.exitCode != 0) throw QxjSchedulerException(failureMessage(result, action));
}

// Saves a new task, or an edited one when previousTaskName is given. Checks come before the first
// crontab call, so a refused definition changes nothing. A task that already has the new name and
// folder is replaced, and its id is taken over unless the edited task brings its own.
void QxjSchedulerService::createOrUpdateTask(const QxjScheduledTaskDefinition& definition,
                                             const std::optional<std::string>& previousTaskName,
                                             const std::optional<std::string>& previousTaskPath) {
    if (const auto message = definition.validate(clock_())) throw QxjSchedulerException(*message);
    refuseWhatCronCannotHold({&definition.taskName, &definition.executable, &definition.projectPath, &definition.itemName});
    CrontabTaskLine line;
    line.taskPath = kTaskPath;
    line.taskName = trim(definition.taskName);
    line.description = QxjScheduleDescription::toDescription(definition);
    line.enabled = definition.enabled;
    line.schedule = CrontabLines::scheduleFields(definition);
    std::string crontab = readCrontab(kSave);
    const std::string previous = trim(previousTaskName.value_or(""));
    const std::string previousPath = previousTaskPath.value_or(kTaskPath);
    // An edited task keeps its id, and with it its run history and log-on entry.
    for (const CrontabTaskLine& existing : CrontabLines::tasks(crontab)) {
        // The edited task's id wins whatever the order of the lines: it overwrites an id taken
        // from a replaced task, while a replaced task gives its id only if none is set yet.
        // Renaming "A" to an existing "B" thus keeps the id of "A".
        const bool edited = !previous.empty() && existing.taskName == previous && existing.taskPath == previousPath;
        const bool replaced = existing.taskName == line.taskName && existing.taskPath == line.taskPath;
        if ((edited || (replaced && line.id.empty())) && !existing.id.empty()) line.id = existing.id;
    }
    if (line.id.empty()) line.id = scheduledTaskNewId();
    // This has to wait until the id is settled, because the id is the only thing in the command
    // that says which task to run.
    line.command = wrapperCommand(definition.executable, line.id);
    crontab = CrontabLines::withTask(crontab, line);
    // The task that was edited goes in the same write, unless the save replaced it in place.
    if (!previous.empty() && !(previous == line.taskName && previousPath == kTaskPath))
        crontab = CrontabLines::withoutTask(crontab, previous, previousPath);
    writeCrontab(crontab, kSave);
    // Runs after the write, so a crontab that refuses the change leaves the log-on entry as it
    // was.
    syncAutostart(line, definition.executable);
}

// Strips the assignments in front of a command: "HOME=/home/u /opt/app --x=1" gives "/opt/app" and
// "--x=1". Stripping stops at the first other word, so later words containing "=" stay. A command
// of assignments alone gives an empty list.
std::vector<std::string> QxjSchedulerService::commandWords(const std::string& command) {
    auto words = QxjSchedulerCommandBuilder::tokenizeShellCommand(command);
    const auto first = std::find_if_not(words.begin(), words.end(), isVariableAssignment);
    words.erase(words.begin(), first);
    return words;
}

// isWrapperCommand and executableOf take this text apart again, so a change to its word order or
// count has to be made there as well.
std::string QxjSchedulerService::wrapperCommand(const std::string& executable, const std::string& taskId) {
    return environmentPrefix() + QxjSchedulerCommandBuilder::quoteForShell(trim(executable)) + " " + ScheduledRunWrapper::kOption + " " +
           QxjSchedulerCommandBuilder::quoteForShell(taskId);
}

void QxjSchedulerService::syncAutostart(const CrontabTaskLine& line, const std::string& executable) {
    // The entry is filed under the task id; without an id or a folder there is nothing to write or
    // remove.
    if (line.id.empty() || files_.autostartFolder.empty()) return;
    // Removal is the other branch, so a task that gets disabled or moves from log-on to a timed
    // schedule loses its earlier entry.
    if (line.enabled && line.schedule == CrontabLines::kLogonSchedule)
        SchedulerAutostart::write(files_.autostartFolder, line.taskName, trim(executable), line.id);
    else
        SchedulerAutostart::remove(files_.autostartFolder, line.id);
}

// Removes what a deleted task leaves outside the crontab, its log-on entry and its run history.
// Callers do this after the crontab write, so a failed deletion loses no history.
void QxjSchedulerService::dropTaskFiles(const CrontabTaskLine& line) {
    if (line.id.empty()) return;
    if (!files_.autostartFolder.empty()) SchedulerAutostart::remove(files_.autostartFolder, line.id);
    if (!files_.historyFile.empty()) ScheduledRunHistory(files_.historyFile).forget(line.id);
}

void QxjSchedulerService::setEnabled(const std::string& taskName, const std::string& taskPath, bool enabled) {
    const std::string crontab = readCrontab(kSave);
    // The line is a copy with one flag changed; id, description and command go back as they were
    // read.
    for (CrontabTaskLine line : CrontabLines::tasks(crontab)) {
        if (line.taskName != taskName || line.taskPath != taskPath) continue;
        line.enabled = enabled;
        writeCrontab(CrontabLines::withTask(crontab, line), kSave);
        // No definition is at hand here, so the executable for a log-on entry is taken from the
        // stored command.
        syncAutostart(line, executableOf(line.command));
        return;
    }
    throw QxjSchedulerException("The scheduled task \"" + taskName + "\" was not found.");
}

// Rebuilds a definition from listed data. Unknown parts get stand-by values, flow as the item type
// and daily as the schedule, so callers that need the real schedule must check the optional fields
// first, as listTasks does. The executable is not filled in, since the task info is not asked for
// one.
QxjScheduledTaskDefinition QxjSchedulerService::scheduleOf(const QxjScheduledTaskInfo& task) {
    QxjScheduledTaskDefinition d;
    d.taskName = task.taskName;
    d.projectPath = task.projectPath.value_or("");
    d.itemType = task.itemType.value_or(QxjScheduleItemType::flow);
    d.itemName = task.itemName.value_or("");
    d.scheduleType = task.scheduleType.value_or(QxjScheduleType::daily);
    if (const auto start = task.parsedStartAt()) {
        d.startDate = start->first;
        d.startTime = start->second;
    }
    d.enabled = task.enabled;
    d.daysOfWeek = task.daysOfWeek;
    d.dayOfMonth = task.dayOfMonth;
    d.repeatEveryMinutes = task.repeatEveryMinutes;
    d.repeatEveryHours = task.repeatEveryHours;
    d.repetitionDurationHours = task.repetitionDurationHours;
    return d;
}

void QxjSchedulerService::deleteTask(const std::string& taskName, const std::string& taskPath) {
    bool found = false;
    // The text before the removal is kept because the ids needed for the clean-up below can be
    // read only from there.
    const std::string before = readCrontab(kDelete);
    const std::string crontab = CrontabLines::withoutTask(before, taskName, taskPath, &found);
    if (!found) throw QxjSchedulerException("The scheduled task \"" + taskName + "\" was not found.");
    writeCrontab(crontab, kDelete);
    for (const CrontabTaskLine& line : CrontabLines::tasks(before))
        if (line.taskName == taskName && line.taskPath == taskPath) dropTaskFiles(line);
}

// Turns one crontab line into what the page shows. The description is preferred; without usable
// metadata, project, item type and item name come from the command, and the schedule type and
// start stay unset.
QxjScheduledTaskInfo QxjSchedulerService::infoFromLine(const CrontabTaskLine& line) {
    QxjScheduledTaskInfo info;
    info.taskName = line.taskName;
    info.taskPath = line.taskPath.empty() ? kTaskPath : line.taskPath;
    info.enabled = line.enabled;
    info.scheduleSummary = CrontabLines::summary(line.schedule);
    if (!line.id.empty()) info.taskId = line.id;
    if (const auto meta = QxjScheduleDescription::parseDescription(line.description)) {
        info.projectPath = textOf(*meta, "projectPath");
        info.itemType = scheduleItemTypeFromJson(textOf(*meta, "itemType"));
        info.itemName = textOf(*meta, "itemName");
        info.scheduleType = QxjScheduleDescription::scheduleTypeFromMeta(*meta);
        info.startAtLocal = QxjScheduleDescription::startAtLocalFromMeta(*meta);
        // Entries that are not numbers are passed over one by one, so a damaged list still yields
        // its usable days.
        if (const auto days = meta->find("daysOfWeek"); days != meta->end() && days->is_array())
            for (const auto& day : *days)
                if (day.is_number()) info.daysOfWeek.push_back(static_cast<int>(day.get<double>()));
        info.dayOfMonth = intOf(*meta, "dayOfMonth");
        info.repeatEveryMinutes = intOf(*meta, "repeatEveryMinutes");
        info.repeatEveryHours = intOf(*meta, "repeatEveryHours");
        info.repetitionDurationHours = intOf(*meta, "repetitionDurationHours");
    } else {
        // The whole command may be passed in, executable included: words that are neither a known
        // option nor a ".qxj" path are ignored.
        const auto parsed = QxjSchedulerCommandBuilder::parseArgumentString(line.command);
        info.projectPath = parsed.projectPath;
        info.itemType = parsed.itemType;
        info.itemName = parsed.itemName;
    }
    return info;
}

std::vector<QxjScheduledTaskInfo> QxjSchedulerService::listTasks() {
    std::vector<QxjScheduledTaskInfo> tasks;
    for (const CrontabTaskLine& line : CrontabLines::tasks(readCrontab(kList))) {
        // Name and folder together identify a task for the page, so of several lines sharing both
        // the first is listed.
        const bool seen = std::any_of(tasks.begin(), tasks.end(), [&](const QxjScheduledTaskInfo& t) {
            return t.taskName == line.taskName && t.taskPath == line.taskPath;
        });
        if (!seen) tasks.push_back(infoFromLine(line));
    }
    const ScheduleClockTime now = clock_();
    const ScheduledRunHistory history(files_.historyFile);
    for (QxjScheduledTaskInfo& task : tasks) {
        if (task.taskId && !files_.historyFile.empty()) {
            // A task that has no id or has not run yet keeps its last-run fields unset.
            if (const auto record = history.find(*task.taskId)) {
                task.lastRunTime = record->startedAt;
                task.lastRunResult = record->exitCode;
                task.lastRunFailure = readableRunFailure(record->failure);
            }
        }
        // Both schedule fields are required because scheduleOf would otherwise fill in "daily",
        // and a next run would be shown for a schedule nobody set.
        if (task.enabled && task.scheduleType && task.parsedStartAt())
            task.nextRunTime = ScheduleOccurrences::nextRun(scheduleOf(task), now);
    }
    return tasks;
}

// Makes the schedules of a renamed flow or script follow its new name, and returns how many lines
// changed. The lines are edited in memory one after another and written once at the end, so a
// failed write leaves the crontab with none of the renames.
int QxjSchedulerService::renameItem(const std::string& projectPath, QxjScheduleItemType itemType,
                                    const std::string& oldName, const std::string& newName) {
    if (oldName == newName) return 0;
    refuseWhatCronCannotHold({&newName});
    std::string crontab = readCrontab(kSave);
    int changed = 0;
    for (CrontabTaskLine line : CrontabLines::tasks(crontab)) {
        if (!namesItem(line, projectPath, itemType, oldName)) continue;
        auto meta = QxjScheduleDescription::parseDescription(line.description);
        // The stored spelling of the project path is kept, as sameProject may have matched a
        // caller that spells it differently.
        const std::string storedProject = textOf(*meta, "projectPath").value_or("");
        (*meta)["itemName"] = newName;
        line.description = std::string(QxjScheduleDescription::kPrefix) + meta->dump();
        ++changed;
        // The run wrapper reads the item from the description; older lines name it in their command.
        if (isWrapperCommand(line.command)) {
            crontab = CrontabLines::withTask(crontab, line);
            continue;
        }
        // An older command is rebuilt rather than patched: its words give the executable, and
        // buildCommand writes the arguments afresh with the new name quoted as needed.
        const std::vector<std::string> words = QxjSchedulerCommandBuilder::tokenizeShellCommand(line.command);
        // The executable is the first word of the batch command (after a one-time run's year check).
        const auto batch = std::find(words.begin(), words.end(), "&&");
        const std::string executable = batch != words.end() && batch + 1 != words.end() ? *(batch + 1)
                                       : words.empty()                                 ? std::string()
                                                                                       : words.front();
        const std::string command = QxjSchedulerCommandBuilder::buildCommand(executable, newName, itemType, storedProject);
        // Keeps a leading check in place: in "check && /opt/app ..." the 3 added to the position
        // covers "&& ", so "check && " stays and the text after it is replaced.
        const size_t at = batch != words.end() ? line.command.find("&& ") : std::string::npos;
        line.command = at != std::string::npos ? line.command.substr(0, at + 3) + command : command;
        crontab = CrontabLines::withTask(crontab, line);
    }
    if (changed > 0) writeCrontab(crontab, kSave);
    return changed;
}

// Returns the task names, not the item names, of the schedules that run this item; an empty list
// means no line with metadata refers to it.
std::vector<std::string> QxjSchedulerService::tasksNaming(const std::string& projectPath, QxjScheduleItemType itemType,
                                                          const std::string& name) {
    std::vector<std::string> names;
    for (const CrontabTaskLine& line : CrontabLines::tasks(readCrontab(kList)))
        if (namesItem(line, projectPath, itemType, name)) names.push_back(line.taskName);
    return names;
}

int QxjSchedulerService::removeTasksNaming(const std::string& projectPath, QxjScheduleItemType itemType,
                                           const std::string& name) {
    const std::string before = readCrontab(kDelete);
    std::string crontab = before;
    std::vector<CrontabTaskLine> removed;
    // The loop walks the lines of the unchanged text while the removals add up in crontab, so one
    // removal does not disturb the next.
    for (const CrontabTaskLine& line : CrontabLines::tasks(before)) {
        if (!namesItem(line, projectPath, itemType, name)) continue;
        crontab = CrontabLines::withoutTask(crontab, line.taskName, line.taskPath);
        removed.push_back(line);
    }
    // With no match the crontab is not written at all.
    if (removed.empty()) return 0;
    writeCrontab(crontab, kDelete);
    // The history and log-on entries go only once the crontab no longer holds the lines;
    // writeCrontab throws before this if it fails.
    for (const CrontabTaskLine& line : removed) dropTaskFiles(line);
    return static_cast<int>(removed.size());
}

}  // namespace fernhollow
