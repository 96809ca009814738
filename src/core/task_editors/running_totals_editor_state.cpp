/*
 * Keeps the state of two editors in step with their stored text. The running totals state parses
 * its segments, lets the user change totals, breaks and sort entries, and writes them back in a
 * fixed order. Its break and sort lists are linked: changes to the breaks end in
 * syncSortWithBreaks, and the sort operations use breaks.size() as the boundary of the locked
 * rows. The sequence state reads a field list with an optional limit and drops fields that the
 * current inputs no longer offer as numeric.
 */
#include "core/task_editors/running_totals_editor_state.h"

#include <algorithm>
#include <charconv>

#include "core/acl/acl_field_category.h"
#include "core/task_editors/chosen_list.h"
#include "core/task_editors/total_editor_state.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

std::vector<std::string> nonEmpty(const std::string& text) { return config_text::nonEmptyParts(text, ','); }

}  // namespace

RunningTotalsEditorState::RunningTotalsEditorState(const std::string& config, const std::vector<AclField>& inputs)
    : numericFields_(numericFieldsOf(inputs)) {
    // The fields are rebuilt rather than copied so that each one carries a normalized category.
    for (const AclField& field : inputs)
        allFields_.emplace_back(field.name, normalizeAclFieldCategory(field.type), field.startPosition, field.length,
                                field.decimals);
    if (!config.empty()) {
        // Segments may come in any order, and unknown ones are ignored. A missing segment leaves
        // the member's default, so a text without "presort:" keeps presorting on.
        for (const std::string& segment : config_text::split(config, ';')) {
            if (config_text::startsWith(segment, "fields:")) {
                totals = nonEmpty(segment.substr(7));
            } else if (config_text::startsWith(segment, "break:")) {
                breaks = nonEmpty(segment.substr(6));
            } else if (config_text::startsWith(segment, "presort:")) {
                presort = segment.substr(8) == "1";
            } else if (config_text::startsWith(segment, "sort:")) {
                // A later "sort:" segment replaces the list of an earlier one instead of adding to
                // it.
                sort.clear();
                for (const std::string& entry : nonEmpty(segment.substr(5))) {
                    std::string name = entry;
                    bool up = true;
                    // The last colon is used and must be followed by asc or desc, so a name may
                    // contain colons itself: "a:b:desc" is field "a:b" descending, while "a:b" is
                    // a whole name, ascending.
                    const auto colon = entry.rfind(':');
                    if (colon != std::string::npos && colon > 0 && colon + 1 < entry.size()) {
                        const std::string direction = config_text::toLower(entry.substr(colon + 1));
                        if (direction == "asc" || direction == "desc") {
                            name = entry.substr(0, colon);
                            up = direction == "asc";
                        }
                    }
                    if (name.empty()) continue;
                    sort.push_back(name);
                    ascending[name] = up;
                }
            }
        }
    }
    // The stored sort list may lack the break fields or hold them in another place, so the rule
    // that breaks come first is restored before the state is used.
    syncSortWithBreaks();
}

// Rebuilds sort as the breaks in their own order followed by the other entries in their old order.
// With breaks A and sort B, A, C the result is A, B, C. Call it after every change to breaks,
// since the position checks below rely on it.
void RunningTotalsEditorState::syncSortWithBreaks() {
    std::vector<std::string> rest;
    for (const std::string& name : sort)
        if (!isBreak(name)) rest.push_back(name);
    sort = breaks;
    sort.insert(sort.end(), rest.begin(), rest.end());
}

bool RunningTotalsEditorState::isBreak(const std::string& name) const { return chosen_list::contains(breaks, name); }

bool RunningTotalsEditorState::isAscending(const std::string& name) const {
    const auto it = ascending.find(name);
    return it == ascending.end() || it->second;
}

void RunningTotalsEditorState::addTotal(const std::string& name) {
    if (!chosen_list::contains(totals, name)) totals.push_back(name);
}

void RunningTotalsEditorState::addBreak(const std::string& name) {
    if (!isBreak(name)) breaks.push_back(name);
    // A field that was already an ordinary sort entry moves up into the break block here and is
    // not listed twice.
    syncSortWithBreaks();
}

void RunningTotalsEditorState::removeBreakAt(std::size_t position) {
    if (position >= breaks.size()) return;
    // The former break field stays sorted, right after the remaining break fields.
    breaks.erase(breaks.begin() + static_cast<long>(position));
    // The removed name is still in sort, so the rebuild treats it as an ordinary entry. Removing A
    // from breaks A, B with sort A, B, C gives B, A, C.
    syncSortWithBreaks();
}

void RunningTotalsEditorState::addSort(const std::string& name) {
    if (!chosen_list::contains(sort, name) && !isBreak(name)) sort.push_back(name);
}

// The position counts from the top of the whole sort list, break rows included. With two breaks,
// positions 0 and 1 are ignored and 2 is the first that can go.
void RunningTotalsEditorState::removeSortAt(std::size_t position) {
    if (position >= breaks.size() && position < sort.size()) sort.erase(sort.begin() + static_cast<long>(position));
}

// A name without an entry counts as ascending, so its first toggle stores descending.
void RunningTotalsEditorState::toggleDirection(const std::string& name) { ascending[name] = !isAscending(name); }

void RunningTotalsEditorState::moveSort(std::size_t from, std::size_t slot) {
    // Slot breaks.size() is allowed: it is the gap just below the last break row.
    if (from < breaks.size() || slot < breaks.size()) return;
    chosen_list::move(sort, from, slot);
}

std::string RunningTotalsEditorState::generate() const {
    std::string text = "fields:" + config_text::join(totals, ",") + ";break:" + config_text::join(breaks, ",") +
                       ";presort:" + (presort ? "1" : "0");
    // With presorting off the sort segment is left out, so the extra sort fields and the
    // directions are not in the saved text.
    if (!presort || sort.empty()) return text;
    std::vector<std::string> entries;
    auto add = [&](const std::string& name) { entries.push_back(name + (isAscending(name) ? ":asc" : ":desc")); };
    // Breaks are written from their own list and skipped in the second loop, so each break field
    // appears in front and is not repeated from sort. An example is "sort:Region:asc,Date:desc"
    // with Region as the break.
    for (const std::string& name : breaks) add(name);
    for (const std::string& name : sort)
        if (!isBreak(name)) add(name);
    return text + ";sort:" + config_text::join(entries, ",");
}

SequenceEditorState SequenceEditorState::read(const std::string& config, const std::vector<AclField>& inputs) {
    SequenceEditorState state;
    if (!config.empty()) {
        const auto parts = config_text::split(config, '|');
        if (!parts[0].empty()) state.fields = config_text::split(parts[0], ',');
        // A missing or empty flag keeps the limit on; a flag other than "true", in any case, turns
        // it off.
        if (parts.size() >= 2 && !parts[1].empty()) state.limitOn = config_text::toLower(parts[1]) == "true";
        if (parts.size() >= 3 && !parts[2].empty()) {
            long long value = 0;
            const std::string& text = parts[2];
            auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must be a number that fits: "50" stays, "007" becomes "7", and "50x"
            // or an overflowing value becomes "100".
            state.limitText = ec == std::errc() && ptr == text.data() + text.size() ? std::to_string(value) : "100";
        }
    }
    const std::vector<AclField> numeric = numericFieldsOf(inputs);
    std::vector<std::string> kept;
    // Names are compared exactly, case included. Kept names stay in their stored order, and
    // removedCount tells the caller how many were dropped.
    for (const std::string& name : state.fields) {
        const bool isNumeric =
            std::any_of(numeric.begin(), numeric.end(), [&](const AclField& field) { return field.name == name; });
        if (isNumeric) kept.push_back(name);
        else ++state.removedCount;
    }
    state.fields = kept;
    return state;
}

std::string SequenceEditorState::generate() const {
    // The limit text is left out when the limit is off, so a number typed earlier is back at 100
    // after the next read.
    return config_text::join(fields, ",") + (limitOn ? "|true|" + limitText : "|false");
}

std::vector<AclField> SequenceEditorState::available(const std::vector<AclField>& inputs) const {
    std::vector<AclField> out;
    for (const AclField& field : numericFieldsOf(inputs))
        if (!chosen_list::contains(fields, field.name)) out.push_back(field);
    return out;
}

}  // namespace fernhollow
