/*
 * Writes ACL code that splits a delimited field into separate records, one for each piece. A GROUP
 * block runs over the input table, and a loop inside it extracts the record once per piece into a
 * table named after the task, with the piece in an added field. Without a field to split, a plain
 * copy of all fields is written instead.
 */
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

std::string generateFlattenFileCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                    const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    // field | other fields (a comma list) | delimiter | string delimiter
    const std::vector<std::string> parts = config_text::split(task.inputData, '|');
    const std::string field = configPart(parts, 0);
    const std::vector<std::string> otherFields = config_text::nonEmptyParts(configPart(parts, 1));
    const std::string delimiter = configPart(parts, 2, ",");
    const std::string stringDelimiter = configPart(parts, 3, "\"");

    if (field.empty()) {
        text.comment("No field specified for flattening");
        text.comment("Please select a field to flatten in the task configuration");
        text.line("EXTRACT FIELDS ALL TO " + task.name + " OPEN");
    } else {
        // The other fields and the string delimiter are only noted: the extract takes all fields.
        text.explain("Flattening field: " + field);
        text.explain("Including other fields: " + commentList(otherFields));
        text.explain("Delimiter: " + delimiter);
        text.explain("String Delimiter: " + stringDelimiter);
        const std::string quotedDelimiter = "\"" + delimiter + "\"";
        text.line("GROUP");
        // The counter is reset inside the GROUP, so the pieces of each record are counted from the
        // start.
        text.line(" v_count = 0");
        // There is one piece more than there are delimiters: "a,b,c" has 2 commas, so v_end is 3
        // and the loop runs for pieces 1 to 3. A value without a delimiter still gives one record.
        text.line(" v_end = occurs(" + field + "," + quotedDelimiter + ") + 1");
        text.line("   LOOP WHILE v_count < v_end");
        text.line("     v_count =  v_count + 1");
        text.line("     EXTRACT FIELDS ALL alltrim(SPLIT(" + field + "," + quotedDelimiter + ",v_count)) as \"" +
                  field + "_Flattened\"  TO " + task.name);
        text.line("   END");
        text.line("END");
        // The EXTRACT in the loop has no OPEN, so the finished table is opened after the GROUP
        // ends.
        text.line("OPEN " + task.name);
    }
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
