/*
 * Writes the ACL sampling commands of a task. The input data is split at '|'; its first part names
 * the mode and the rest are that mode's arguments. kModes links the mode text to a writer
 * function, which checks the arguments and adds either a command or a comment.
 * normalizeSampleConfigParts has to run between the split and the lookup, since both the lookup
 * and the writers work on the parts it returns.
 */
#include <array>

#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/sql_generators/sample_sql.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

// A missing part reads as empty, so the writers handle a short configuration like a blank argument
// and need no size checks of their own.
std::string trimmedPart(const std::vector<std::string>& parts, std::size_t index) {
    return index < parts.size() ? config_text::trim(parts[index]) : "";
}

// " RANDOM <seed>" unless the seed is empty or "0".
std::string seedClause(const std::string& seed) {
    return seed.empty() || seed == "0" ? "" : " RANDOM " + seed;
}

using SampleWriter = void (*)(AclTaskText& text, const std::vector<std::string>& parts, const std::string& output);

// The count is part 1 and the optional seed part 2. Parts "Random Rows", "50" and "7" give "SAMPLE
// ON RECORD NUMBER 50 RANDOM 7 RECORD TO <output> OPEN".
void randomRows(AclTaskText& text, const std::vector<std::string>& parts, const std::string& output) {
    const std::string count = trimmedPart(parts, 1);
    if (count.empty()) {
        text.comment("Invalid Random Rows config: row_count is required");
        return;
    }
    text.line("SAMPLE ON RECORD NUMBER " + count + seedClause(trimmedPart(parts, 2)) + " RECORD TO " + output +
              " OPEN");
}

void systematic(AclTaskText& text, const std::vector<std::string>& parts, const std::string& output) {
    const std::string start = trimmedPart(parts, 1);
    const std::string interval = trimmedPart(parts, 2);
    if (start.empty() || interval.empty()) {
        text.comment("Invalid Systematic Sample config: start_row and interval are required");
        return;
    }
    text.line("SAMPLE ON RECORD INTERVAL " + interval + " FIXED " + start + " RECORD TO " + output + " OPEN");
}

void monetaryUnit(AclTaskText& text, const std::vector<std::string>& parts, const std::string& output) {
    const std::string amount = trimmedPart(parts, 1);
    const std::string size = trimmedPart(parts, 2);
    if (amount.empty() || size.empty()) {
        text.comment("Invalid Monetary Unit Sample config: amount_field and sample_n are required");
        return;
    }
    text.explain("MUS population sourced from TOTAL1 on " + amount);
    // TOTAL has to come before SAMPLE, because it sets the TOTAL1 that the sample names as its
    // population.
    text.line("TOTAL FIELDS " + amount);
    text.line("SAMPLE ON " + amount + " NUMBER " + size + " POPULATION TOTAL1" + seedClause(trimmedPart(parts, 3)) +
              " RECORD TO " + output + " OPEN");
}

// A configuration that still names this mode gets its own advice instead of the unknown mode
// comment; no sampling command is written.
void randomPercent(AclTaskText& text, const std::vector<std::string>&, const std::string&) {
    text.comment(
        "Random Percent sampling has been removed. Re-open this task and pick Random Rows or Systematic Sample.");
}

struct SampleMode {
    const char* mode;
    SampleWriter write;
};

constexpr std::array<SampleMode, 4> kModes = {{
    {"Random Rows", randomRows},
    {"Systematic Sample", systematic},
    {"Monetary Unit Sample", monetaryUnit},
    {"Random Percent", randomPercent},
}};

}  // namespace

std::string generateSampleCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                               const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    const std::string configuration = config_text::trim(task.inputData);
    // Blank input data falls back to Random Rows with a count of 100 and an empty seed. The
    // fallback also means the split has text to work on before parts[0] is used.
    std::vector<std::string> parts = config_text::split(configuration.empty() ? "Random Rows|100|" : configuration, '|');
    // Older configurations are mapped by their first part, trimmed here.
    parts[0] = config_text::trim(parts[0]);
    parts = normalizeSampleConfigParts(parts);
    const std::string mode = trimmedPart(parts, 0);

    text.explain("Sample configuration:");
    text.explain("  Mode: " + mode);
    const SampleMode* chosen = nullptr;
    for (const SampleMode& row : kModes) {
        // The comparison is exact, case included. A mode that matches no row leaves chosen null,
        // and the script then holds a comment in place of a command.
        if (mode == row.mode) chosen = &row;
    }
    if (chosen != nullptr) {
        chosen->write(text, parts, task.name);
    } else {
        text.comment("Unknown or unsupported sampling mode: " + mode);
    }
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
