#include "core/sql_generators/do_script_generator.h"

#include "core/sql_generators/sql_comment.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {

namespace {

bool isBareSqlIdentifier(const std::string& name) {
    if (name.empty()) return false;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letter(name[0])) return false;
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

std::string doScriptTarget(const std::string& name) {
    if (isBareSqlIdentifier(name)) return name;
    return "\"" + gentext::replaceAll(name, "\"", "\"\"") + "\"";
}

}  // namespace

std::string DoScriptGenerator::generate(const GenerationContext& context) const {
    std::string out;
    const std::string script = gentext::trim(context.task.inputData);
    if (context.isHighDetail()) out += sqlCommentLine("Task: " + context.task.name + " - Do SCRIPT");
    if (script.empty()) return out + "-- DO (no script selected)\n";
    // The DO line is read line by line: a line break inside the name would start a statement of its own.
    return out + "DO " + doScriptTarget(withoutLineBreaks(script)) + "\n";
}

}  // namespace fernhollow
