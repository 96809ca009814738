/*
 * Turns the open project into the tagged text that accompanies a chat request, and supplies the
 * wording around what the user typed. PromptContextBuilder::build picks blocks by mode, parts and
 * reply type, drops the blank ones and joins the rest in a fixed order. ACL projects go through
 * AclBaggageGenerator, which reads the project file instead of DuckDB. ChatPrompt works on plain
 * strings: wrap joins the user's text, an instruction and the context, and sizeProblem judges a
 * prompt against the token limits. Errors thrown while project data is read become text inside the
 * context.
 */
#include "core/chatbot/prompt_context.h"

#include <iostream>

#include "core/acl/acl_project_parser.h"
#include "core/chatbot/ai_service.h"
#include "core/chatbot/default_qxj_rules.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/flow_document.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {

namespace prompt_context_detail {

// Tries two column names and then the position, so a DESCRIBE result stays readable when its
// headings differ. A column found by name wins even if its value is null; a row too short for
// index gives an empty string.
std::string columnText(const DbRow& row, const char* first, const char* second, std::size_t index) {
    if (const DbValue* value = row.findIgnoringCase(first)) return dbValueText(*value);
    if (const DbValue* value = row.findIgnoringCase(second)) return dbValueText(*value);
    return index < row.size() ? dbValueText(row.value(index)) : std::string();
}

// An absent column reads as an empty string, so callers can handle missing and blank texts with
// one isBlank test.
std::string optionalText(const DbRow& row, const char* name) {
    const DbValue* value = row.findIgnoringCase(name);
    return value ? dbValueText(*value) : std::string();
}

// The text is built in a local string, so when one DESCRIBE throws, the tables already described
// are dropped with it and the caller falls back to bare names.
std::string tablesPart(const std::vector<std::string>& tables, DuckDbManager& db) {
    std::string out = "<fernhollow_tables>\nFernhollow Tables (DuckDB):\n\n";
    for (const std::string& table : tables) {
        // The name becomes part of the SQL text, so it has to be quoted: a table called Sales 2024
        // would otherwise not parse as one identifier.
        const DbRows rows = db.query("DESCRIBE " + quoteTableName(table));
        out += "Table: " + table + "\nSchema:\n";
        for (const DbRow& row : rows) {
            out += "  - " + columnText(row, "column_name", "Column", 0) + ": " + columnText(row, "column_type", "Type", 1);
            // DuckDB reports nullability as YES or NO in a column itself called null. A DOUBLE
            // column Amount that accepts nulls comes out as "- Amount: DOUBLE (nullable)".
            const DbValue* nullable = row.findIgnoringCase("null");
            if (nullable && config_text::equalsIgnoreCase(dbValueText(*nullable), "YES")) out += " (nullable)";
            out += "\n";
        }
        out += "\n---\n\n";
    }
    return out + "</fernhollow_tables>\n";
}

// Lists the rows of qxj_meta.sql_scripts, not the names in PromptContextInputs. Those names decide
// whether tablesAndScriptsBlock calls this, and stand in for it when the database cannot be read.
std::string scriptsPart(bool withBodies, DuckDbManager& db) {
    std::string out = "<fernhollow_scripts>\n";
    out += withBodies ? "Fernhollow SQL Scripts:\n\n" : "Fernhollow SQL Scripts (names only):\n\n";
    const DbRows rows = db.query("SELECT script_id, name, description, body FROM qxj_meta.sql_scripts ORDER BY name");
    if (rows.empty()) out += "(No rows in qxj_meta.sql_scripts.)\n";
    for (const DbRow& row : rows) {
        const DbValue* name = row.findIgnoringCase("name");
        // Unknown stands for a missing column or a null; an empty stored name is printed as it is.
        out += "Script: " + (name && !isNull(*name) ? dbValueText(*name) : std::string("Unknown")) + "\n";
        const std::string description = optionalText(row, "description");
        if (!config_text::isBlank(description)) out += "Description: " + description + "\n";
        if (withBodies) {
            const std::string body = optionalText(row, "body");
            // The marker keeps a script without a body from reading as if the next script's
            // heading were its content.
            out += "Content:\n" + (config_text::isBlank(body) ? std::string("(empty)") : body) + "\n";
        }
        out += "\n";
    }
    return out + "</fernhollow_scripts>\n";
}

}  // namespace prompt_context_detail

// Empty names are skipped and a blank line ends the list: "a", "", "b" gives "- a", "- b" and an
// empty line. An empty list still gives that last line.
std::string PromptContextBuilder::scriptNameLines(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names)
        if (!name.empty()) out += "- " + name + "\n";
    return out + "\n";
}

std::string PromptContextBuilder::tablesAndScriptsBlock(const PromptContextInputs& inputs,
                                                        const PromptContextParts& parts, bool withBodies,
                                                        DuckDbManager* db) {
    // A true describeTables implies a non-null db, and after the early return below so does
    // listScripts. The dereferences inside the try depend on this.
    const bool describeTables = parts.tables && !inputs.tableNames.empty() && inputs.projectDbPath && db;
    const bool listScripts = parts.scripts && !inputs.scriptNames.empty();
    // Without a database the scripts can still be named from the inputs, whatever reply type was
    // asked for. Returning here loses no tables, because describeTables needs the same path and
    // manager and is false too.
    if (listScripts && !(inputs.projectDbPath && db)) {
        return "<fernhollow_scripts>\nFernhollow SQL Scripts (names only \u2014 open a Fernhollow project path to attach "
               "full SQL):\n\n" +
               scriptNameLines(inputs.scriptNames) + "</fernhollow_scripts>\n";
    }
    // An empty string means there is nothing to attach; build filters it out.
    if (!describeTables && !listScripts) return {};
    std::string out;
    // A failed read must not stop the chat request, so the error is written into the block for the
    // model to see.
    try {
        if (describeTables) out += prompt_context_detail::tablesPart(inputs.tableNames, *db);
        if (listScripts) out += (out.empty() ? "" : "\n") + prompt_context_detail::scriptsPart(withBodies, *db);
    } catch (const std::exception& error) {
        const std::string failure = error.what();
        // These names come from the inputs and need no query, so they can be listed after the
        // database has failed.
        if (describeTables) {
            out += "<fernhollow_tables>\nError loading Fernhollow table details: " + failure + "\n";
            for (const std::string& table : inputs.tableNames) out += "- " + table + "\n";
            out += "</fernhollow_tables>\n";
        }
        if (listScripts) {
            out += (out.empty() ? "" : "\n") + std::string("<fernhollow_scripts>\nError loading Fernhollow SQL script bodies: ") +
                   failure + "\nScript names from sidebar (SQL not loaded):\n" + scriptNameLines(inputs.scriptNames) +
                   "</fernhollow_scripts>\n";
        }
    }
    return out;
}

// Has its own try, so a failed flow query leaves the blocks that build collected before it
// untouched.
std::string PromptContextBuilder::flowsBlock(DuckDbManager& db) {
    std::string out = "<fernhollow_flows>\nFernhollow flows in this project (names only; current canvas is in <qxj_flow>):\n\n";
    try {
        const DbRows rows = db.query("SELECT flow_id, name, description, flow_json FROM qxj_meta.flows ORDER BY name");
        // Says outright that there are no flows, so an empty list is not mistaken for one that was
        // cut off.
        if (rows.empty()) out += "(No rows in qxj_meta.flows.)\n";
        for (const DbRow& row : rows) {
            const DbValue* name = row.findIgnoringCase("name");
            out += "Flow: " + (name && !isNull(*name) ? dbValueText(*name) : std::string("Unknown")) + "\n";
            const std::string description = prompt_context_detail::optionalText(row, "description");
            if (!config_text::isBlank(description)) out += "Description: " + description + "\n";
            out += "\n";
        }
        out += "</fernhollow_flows>\n";
    } catch (const std::exception& error) {
        out += "<fernhollow_flows>\nError loading Fernhollow flows: " + std::string(error.what()) + "\n</fernhollow_flows>\n";
    }
    return out;
}

// ordered_json keeps keys in the order they are assigned, so the order of these statements is the
// order the model reads. The date comes from the caller; build passes the current one.
std::string PromptContextBuilder::currentFlowBlock(const PromptContextInputs& inputs, const std::string& createdDate) {
    nlohmann::ordered_json document;
    document["version"] = "1.0.0";
    document["appName"] = "Fernhollow";
    document["createdDate"] = createdDate;
    document["workflowName"] = inputs.flowName.value_or("Current Workflow");
    // One operand has to be JSON already, since a string and nullptr have no common type. Without
    // a project name the key stays, with the value null.
    document["aclProjectName"] = inputs.aclProjectName ? nlohmann::ordered_json(*inputs.aclProjectName) : nullptr;
    // Starting from array() matters: a default-constructed JSON value is null, so a canvas without
    // tasks would print null instead of []. A null tasks pointer gives [] as well.
    auto tasks = nlohmann::ordered_json::array();
    if (inputs.tasks) {
        for (const AnalyticsTask& task : *inputs.tasks) {
            nlohmann::ordered_json entry;
            entry["id"] = task.id;
            entry["type"] = task.type;
            entry["name"] = task.name;
            entry["inputData"] = task.inputData;
            entry["filter"] = task.filter;
            entry["exportFilename"] = task.exportFilename;
            entry["outputTableName"] = task.outputTableName;
            // Nested braces whose pairs start with a string build an object with the members x and
            // y, not an array.
            entry["position"] = {{"x", task.position.x}, {"y", task.position.y}};
            // Derived from inputData whatever the task type: "Amount,,Date" gives two entries
            // because blank pieces are dropped, while "Amount|1" has no comma and stays a single
            // entry.
            auto fields = nlohmann::ordered_json::array();
            for (const std::string& piece : config_text::split(task.inputData, ','))
                if (!config_text::isBlank(piece)) fields.push_back(piece);
            entry["selectedFields"] = task.inputData.empty() ? nlohmann::ordered_json::array() : fields;
            entry["fieldPropagationStatus"] = task.fieldPropagationStatus;
            // The verdict on the settings as they stand: a stored word can be older than them.
            entry["settingsStatus"] = task.determineSettingsStatus();
            tasks.push_back(std::move(entry));
        }
    }
    document["tasks"] = std::move(tasks);
    auto connections = nlohmann::ordered_json::array();
    if (inputs.connections)
        for (const TaskConnection& connection : *inputs.connections)
            connections.push_back({{"sourceTaskId", connection.sourceTaskId}, {"targetTaskId", connection.targetTaskId}});
    document["connections"] = std::move(connections);
    // dump indents by two spaces and needs valid UTF-8 in the strings; it throws otherwise, and
    // the exception passes through build to its caller.
    return "<qxj_flow>\nCurrent QXJ Workflow:\n\n" + document.dump(2) + "\n</qxj_flow>\n";
}

// An empty rules text counts as none, so clearing it brings the built-in default back.
std::string PromptContextBuilder::rulesBlock(const std::optional<std::string>& rules) {
    std::string out = "<qxj_rules>\nQXJ Rules and Guidelines:\n\n";
    // The default is built in, so there is no failure form to show.
    const std::string& text = rules && !rules->empty() ? *rules : DefaultQxjRules::load();
    out += text;
    // Puts the closing tag on a line of its own. The empty test comes first because back() may not
    // be called on an empty string.
    if (!text.empty() && text.back() != '\n') out += "\n";
    return out + "</qxj_rules>\n";
}

// The order of the push_back calls is the order of the blocks in the prompt.
std::string PromptContextBuilder::build(const PromptContextInputs& inputs, const PromptContextParts& parts,
                                        AIResponseType type, DuckDbManager* db) {
    std::vector<std::string> blocks;
    if (parts.selection && inputs.selection) blocks.push_back(inputs.selection->toBaggage());
    // The two data sources exclude each other. In ACL mode the DuckDB tables, scripts and flows
    // are not consulted, and parts.tables governs the ACL block, scripts included.
    if (inputs.mode != AppMode::ACL_Analytics) {
        // Script bodies go along for SQL replies; discussion and flow replies get names and
        // descriptions, which keeps their prompts smaller.
        blocks.push_back(tablesAndScriptsBlock(inputs, parts, type == AIResponseType::sql, db));
        if (parts.flows && inputs.projectDbPath && db) blocks.push_back(flowsBlock(*db));
    } else if (parts.tables && inputs.aclProjectPath && !inputs.aclProjectPath->empty()) {
        blocks.push_back(AclBaggageGenerator::generateAclBaggage(*inputs.aclProjectPath));
    }
    // With this part on, the block appears even for an empty canvas, showing empty task and
    // connection arrays.
    if (parts.currentFlow) blocks.push_back(currentFlowBlock(inputs, FlowDocument::nowCreatedDate()));
    // Tied to flow replies because kFlowInstruction is the instruction that sends the model to
    // <qxj_rules>.
    if (parts.rules && type == AIResponseType::flow) blocks.push_back(rulesBlock(inputs.qxjRules));
    // Blank blocks are removed before joining, or each would leave a stray newline. Blocks that
    // end in a newline end up separated by one empty line.
    std::vector<std::string> kept;
    for (std::string& block : blocks)
        if (!config_text::isBlank(block)) kept.push_back(std::move(block));
    const std::string context = config_text::join(kept, "\n");
    // Traces the size and reply type, not the content itself.
    logTrace(logText("AI baggage size: ", utf16Length(context), " chars (~", AIService::estimateTokens(context), " tokens est.); responseType=", toString(type)));
    return context;
}

namespace prompt_context_detail {

// The instructions start with a blank line because wrap appends them directly to the user's text.
const char* const kDiscussion =
    "\n\nPlease provide your opinion and discussion on this topic. Stick to topics related to data analytics and data "
    "analysis.";
// The <sql> tags are one of the markings MessageParser takes SQL from, so the tag name must stay
// the same in both places.
const char* const kSqlInstruction =
    "\n\nIMPORTANT: Respond with 100% correct DuckDB SQL only \u2014 not generic SQL, PostgreSQL, MySQL, or T-SQL. "
    "Fernhollow executes SQL against an embedded DuckDB analytics engine. The statement must create or modify a table. "
    "Wrap the DuckDB SQL in <sql> tags. Example: <sql>\n"
    "CREATE OR REPLACE TABLE new_table AS (SELECT * FROM old_table);\n"
    "</sql>\n\n"
    "Provide the DuckDB SQL that addresses the request.";
// MessageParser takes a flow from <json_flow> tags alone. The task formats are repeated here, so
// they reach the model even when the rules part is turned off.
const char* const kFlowInstruction =
    "\n\nIMPORTANT: Please respond with a Fernhollow workflow diagram. Your response must include the workflow JSON "
    "wrapped in <json_flow> tags. The JSON should follow the Fernhollow workflow structure with tasks and connections. "
    "For example: <json_flow>\n"
    "{\"workflowName\": \"...\", \"tasks\": [...], ...}\n"
    "</json_flow>\n\n"
    "Provide the complete workflow JSON that addresses the request.\n\n"
    "Follow <qxj_rules> for task formats. In particular:\n"
    "- Join Table: use the full 7-part inputData (keys|joinType|primaryTaskId|secondaryTaskId|primaryFields|"
    "secondaryFields). Unless the user asks for specific columns only, list every field from both feeder tables in "
    "segments 6 and 7 (comma-separated names, not empty).\n"
    "- Import Data: CSV uses CSV|path|delimiter (multi-char delimiter supported); REST API / JSON / Google Sheets use "
    "REST_API / JSON / GOOGLE_SHEETS with matching wizard JSON keys (Fernhollow only).\n"
    "- Define Field: use fieldName|formula for simple fields, fieldName||STATIC|sourceField|1 for static copy, or "
    "fieldName|defaultValue|1|condition|value|... for conditionals. Never put IF(...) in the field name; conditional "
    "logic belongs after the |1| flag. Literal values: numeric = bare numbers; text = single-quoted (e.g. 'HIGH').\n"
    "- Set Variable: prefer JSON array inputData [{\"name\":\"vLimit_Task008\",\"value\":\"5000\"}]; ACL uses _TaskNNN "
    "suffix and %...% references.\n"
    "- Statistics: inputData is one numeric field; ACL exposes LOW1_TaskNNN, AVERAGE1_TaskNNN, etc.\n"
    "- Benford Analysis: type \"Benford Analysis\", inputData \"fieldName|1\" (leading digits 1\u20133).\n"
    "- Summarize: inputData = summarizeOn|subtotalFields|otherFields|presort (e.g. Customer|Amount|Date,Type|1). "
    "Subtotal segment = plain field names only (Amount), never SUM(Amount). Do not repeat summarize-on fields in the "
    "other-fields segment.";

}  // namespace prompt_context_detail

// A SQL request in ACL mode gets no format instruction, as the SQL text demands DuckDB statements.
// Without a selection the result is then an empty string, which wrap accepts.
std::string ChatPrompt::instruction(AIResponseType type, AppMode mode, bool hasSelection) {
    std::string out;
    switch (type) {
        case AIResponseType::discussion: out = prompt_context_detail::kDiscussion; break;
        case AIResponseType::sql:
            if (mode != AppMode::ACL_Analytics) out = prompt_context_detail::kSqlInstruction;
            break;
        case AIResponseType::flow: out = prompt_context_detail::kFlowInstruction; break;
    }
    if (hasSelection) {
        out += "\n\nKeep your answer SHORT and SUCCINCT. Lead with the direct answer or fix. Avoid long introductions and "
               "repetition. Use a few sentences or brief bullets unless the user explicitly asks for more detail.";
        if (type == AIResponseType::sql)
            out += " If you include SQL, add at most one or two short sentences of explanation outside the <sql> tags.";
    }
    return out;
}

// The instruction sits inside the user_message tags as part of the request, while the project
// context follows outside them.
std::string ChatPrompt::wrap(const std::string& text, const std::string& instruction, const std::string& context) {
    return "<user_message>\n" + text + instruction + "\n</user_message>\n\n" + context;
}

// Leaves out the instructions and context that wrap adds. With a selection labelled X, the text
// "Why?" and a SQL reply, the parts are "[X]", "Why?" and "Response requested: SQL code", with
// blank lines between.
std::string ChatPrompt::displayText(const std::string& text, const std::optional<SqlAiSelectionContext>& selection,
                                    AIResponseType type) {
    std::string shown = selection ? "[" + selection->displayLabel() + "]\n\n" + text : text;
    const char* requested = type == AIResponseType::sql    ? "SQL code"
                            : type == AIResponseType::flow ? "Flow Diagram"
                                                           : "Discussion";
    return shown + "\n\nResponse requested: " + requested;
}

// Zero tables or scripts drop their line, but the task line stays: no name, 3 tables, 0 scripts
// and 0 tasks gives "Current Tables: 3 table(s)" and "Current Flow: 0 task(s)".
std::string ChatPrompt::projectSummary(const std::optional<std::string>& projectName, std::size_t tables,
                                       std::size_t scripts, std::size_t tasks) {
    std::string out;
    if (projectName) out += "Project: " + *projectName + "\n";
    if (tables > 0) out += "Current Tables: " + std::to_string(tables) + " table(s)\n";
    if (scripts > 0) out += "Current Scripts: " + std::to_string(scripts) + " script(s)\n";
    return out + "Current Flow: " + std::to_string(tasks) + " task(s)\n";
}

std::optional<std::string> ChatPrompt::sizeProblem(const std::string& prompt, const ChatSettings& settings) {
    const long long estimate = AIService::estimateTokens(prompt);
    // With a context limit of 8000 and a reply limit of 2000 the room is 6000: an estimate of 6000
    // passes, 6001 is refused. A reply limit above the context limit makes the room negative,
    // which the message shows as 0.
    const long long room = static_cast<long long>(settings.maxContextTokens) - settings.maxResponseTokens;
    if (estimate <= room) return std::nullopt;
    return "The request is too large to send: about " + std::to_string(estimate) + " tokens, and " +
           std::to_string(room > 0 ? room : 0) + " fit within Max Context Tokens (" +
           std::to_string(settings.maxContextTokens) + ") after the reply's " + std::to_string(settings.maxResponseTokens) +
           ". Turn off parts of the context or raise the limits in AI Settings.";
}

std::vector<std::pair<std::string, std::string>> AclBaggageGenerator::_extractScriptsFromAclProject(
    const std::string& aclProjectPath) {
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const std::string& name : AclProjectParser::getScriptNames(aclProjectPath)) {
        // The lookup uses the name exactly as the parser listed it; trimming is for the output.
        // Missing content and content that is only whitespace are treated alike, and the script is
        // left out.
        const std::string content = config_text::trim(AclProjectParser::getScriptContent(aclProjectPath, name).value_or(""));
        if (!content.empty()) scripts.emplace_back(config_text::trim(name), content);
    }
    return scripts;
}

std::string AclBaggageGenerator::generateAclBaggage(const std::string& aclProjectPath) {
    // Anchored at the start and needing three digits: Task001 is left out, while Task12 and
    // Sales_Task001 stay. Static, so the pattern is built once.
    static const ConfigRegex flowOutput(R"(^(?:task|t_temp_task)\d{3})", true);
    std::string out;
    try {
        // Collected apart from out, so the heading and tags are written only when a table passes
        // the filter, and a parse error cannot leave an unclosed tag.
        std::string tables;
        for (const AclTable& table : AclProjectParser::parseAclFile(aclProjectPath)) {
            if (flowOutput.matches(table.tableName)) continue;
            tables += "Table: " + table.tableName + "\nFields:\n";
            for (const AclField& field : table.fields) {
                tables += "  - " + field.name + " (" + field.type + ")\n    Position: " + std::to_string(field.startPosition) +
                          ", Length: " + std::to_string(field.length) + "\n";
                if (field.decimals) tables += "    Decimals: " + std::to_string(*field.decimals) + "\n";
            }
            tables += "\n";
        }
        if (!tables.empty()) out += "<acl_tables>\nACL Project Tables:\n\n" + tables + "</acl_tables>\n";
        // The scripts are read completely before their opening tag is written. If that read
        // throws, out still holds the finished tables block and the error block follows it.
        const auto scripts = _extractScriptsFromAclProject(aclProjectPath);
        if (!scripts.empty()) {
            out += "<acl_scripts>\nACL Project Scripts:\n\n";
            for (const auto& [name, content] : scripts) out += "Script: " + name + "\nContent:\n" + content + "\n\n";
            out += "</acl_scripts>\n";
        }
    } catch (const std::exception& error) {
        out += "<acl_error>\nError extracting ACL project data: " + std::string(error.what()) + "\n</acl_error>\n";
    }
    return out;
}

}  // namespace fernhollow
