/*
 * Writes an ACL SUMMARIZE command from '|'-separated input data: group items, subtotal fields,
 * other fields and a presort flag. Each group item passes through groupItem, which keeps a plain
 * field name or turns a request for a date part into a function call with a named result.
 * kDateParts and the task's field list together decide which of the two happens. Without group
 * items the table is extracted as it is.
 */
#include <algorithm>
#include <array>

#include "core/acl/acl_field_category.h"
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

// A group item "<field>:<part>" of a date-time field becomes a derived field.
struct DatePart {
    const char* part;
    const char* suffix;      // of the derived field's name
    const char* function;    // ACL function
    const char* extraArgs;   // after the field
};

constexpr std::array<DatePart, 4> kDateParts = {{
    {"year", "_Year", "year", ""},
    {"month", "_Month", "month", ""},
    {"day", "_Day", "day", ""},
    {"weekday", "_DayOfWeek", "CDOW", ",9"},
}};

const DatePart* datePartNamed(const std::string& part) {
    for (const DatePart& row : kDateParts) {
        if (part == row.part) return &row;
    }
    return nullptr;
}

const AclField* fieldNamed(const std::vector<AclField>& fields, const std::string& name) {
    auto found = std::find_if(fields.begin(), fields.end(), [&](const AclField& f) { return f.name == name; });
    // The result points into the passed vector, so it is valid only while that vector lives and is
    // not changed.
    return found == fields.end() ? nullptr : &*found;
}

bool isDateTimeField(const AnalyticsTaskModel& task, const std::string& field, const std::string& derivedName) {
    // A derived name already in the task's field list is taken as proof that the source is a
    // date-time field, even when the source itself is not listed or has another type.
    if (!derivedName.empty() && fieldNamed(task.availableFields, derivedName) != nullptr) return true;
    const AclField* own = fieldNamed(task.availableFields, field);
    // A field that is not listed gets the category that an empty type normalizes to.
    const std::string type = own != nullptr ? own->type : normalizeAclFieldCategory("");
    return config_text::toUpper(type) == "DATETIME";
}

// For a date-time field named hired, "hired:year" becomes year(hired) as "hired_Year", and
// "hired:weekday" becomes CDOW(hired,9) as "hired_DayOfWeek". An unknown part, or a field not
// taken as date-time, loses its part and is grouped by its plain name.
std::string groupItem(const AnalyticsTaskModel& task, const std::string& item) {
    const std::vector<std::string> pieces = config_text::split(item, ':');
    const std::string& field = pieces[0];
    if (pieces.size() < 2) return field;
    const DatePart* part = datePartNamed(pieces[1]);
    const std::string derivedName = part != nullptr ? field + part->suffix : "";
    if (part == nullptr || !isDateTimeField(task, field, derivedName)) return field;
    return std::string(part->function) + "(" + field + part->extraArgs + ") as \"" + derivedName + "\"";
}

}  // namespace

std::string generateSummarizeCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                  const std::string& level, const std::string& aclProjectPath) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    const std::vector<std::string> parts = config_text::split(task.inputData, '|');
    const std::vector<std::string> groupFields = configListPart(parts, 0);
    const std::vector<std::string> subtotalFields = configListPart(parts, 1);
    const std::vector<std::string> otherFields = configListPart(parts, 2);
    // Presort is the default and is switched off only by a fourth part other than "1": "a|b|c"
    // presorts, "a|b|c|0" does not.
    const bool presort = task.inputData.empty() || parts.size() < 4 || parts[3] == "1";

    if (groupFields.empty()) {
        text.comment("No group by fields specified");
        text.comment("Please select at least one field to group by");
        text.line("EXTRACT FIELDS ALL TO " + task.name + " OPEN");
    } else {
        text.explain("Group by fields: " + commentList(groupFields));
        std::vector<std::string> items;
        for (const std::string& item : groupFields) items.push_back(groupItem(task, item));
        std::string command = "SUMMARIZE ON " + commandList(items);
        // Each keyword is added only together with its fields, so an empty list leaves no bare
        // SUBTOTAL or OTHER in the command.
        if (!subtotalFields.empty()) {
            text.explain("Subtotal fields: " + commentList(subtotalFields));
            command += " SUBTOTAL " + commandList(subtotalFields);
        }
        if (!otherFields.empty()) {
            text.explain("Other fields included: " + commentList(otherFields));
            command += " OTHER " + commandList(otherFields);
        }
        command += " TO " + task.name + (presort ? " PRESORT" : "") + " OPEN";
        text.line(command);
    }
    text.statusEcho(task, aclProjectPath);
    return text.take();
}

}  // namespace fernhollow::acl
