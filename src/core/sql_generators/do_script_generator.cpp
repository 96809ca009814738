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

}  // namespace

std::string doScriptTargetText(const std::string& scriptName) {
    // The DO line is read line by line: a line break inside the name would start a statement of its own.
    const std::string name = withoutLineBreaks(scriptName);
    if (isBareSqlIdentifier(name)) return name;
    return "\"" + gentext::replaceAll(name, "\"", "\"\"") + "\"";
}

std::string DoScriptGenerator::generate(const GenerationContext& context) const {
    std::string out;
    const std::string script = gentext::trim(context.task.inputData);
    if (context.isHighDetail()) out += sqlCommentLine("Task: " + context.task.name + " - Do SCRIPT");
    if (script.empty()) return out + "-- DO (no script selected)\n";
    return out + "DO " + doScriptTargetText(script) + "\n";
}

}  // namespace fernhollow
