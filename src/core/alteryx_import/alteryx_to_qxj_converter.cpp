/*
 * Turns the parsed model of an Alteryx workflow into a QXJ flow of tasks and connectors, together
 * with one review row per imported tool that says what became of it. A Conversion first replaces
 * recognised download chains with a single import task, then places the remaining tools as tasks,
 * Comments stubs or rows without a task. Next it rewires the connections to the tasks that now
 * stand for the tools, and then fills in settings that depend on the finished wiring, such as
 * join, union and find-replace inputs. The last passes look at the whole graph and add warnings,
 * or markers that stop the run. Tasks, the tool-to-task map, rows and counters are shared state,
 * so the order of the steps in run() matters: later steps address tasks by the index recorded when
 * they were placed.
 */
#include "core/alteryx_import/alteryx_to_qxj_converter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>

#include "core/alteryx_import/alteryx_config_reader.h"
#include "core/alteryx_import/alteryx_converted_fields.h"
#include "core/alteryx_import/alteryx_credential_scrub.h"
#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_pattern_collapser.h"
#include "core/alteryx_import/alteryx_task_builder.h"
#include "core/alteryx_import/alteryx_text_input_table.h"
#include "core/alteryx_import/alteryx_tool_mapping.h"
#include "core/alteryx_import/alteryx_workflow_error.h"
#include "core/alteryx_import/alteryx_yxmd_parser.h"
#include "core/flow_canvas/flow_snap_grid.h"
#include "core/models/cleanse_fields_config.h"
#include "core/models/unset_task_settings.h"
#include "core/sql_generators/append_inputs.h"
#include "core/page/workflow_import_validator.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

// A review's sentence added to its note; a note that only said there was nothing to do gives way.
void appendReviewSentence(std::string& note, const std::string& sentence) {
    // The blank belongs to the note that is kept, so a sentence that replaces "Nothing to do."
    // starts the note without one. "Checked." plus "Set the path." gives "Checked. Set the path.".
    note = (note == "Nothing to do." ? std::string() : note + " ") + sentence;
}

// Stands in the task column of a review row whose tool got no task; such rows also carry no task
// id.
constexpr const char* kNotPlaced = "— (not placed)";
// Counted in characters, not bytes, by utf8Prefix; it bounds the configuration text copied into a
// stub comment.
constexpr std::size_t kCommentConfigLimit = 1200;
// Added to the y position of a Filter's second task, so that it does not lie on top of the first.
constexpr double kFalseTaskDrop = 40;
// Port names are stored lower-cased, and the port of a connection is lower-cased before it is
// looked up here. SplitOutput keeps the address of this set, so it must live as long as any
// conversion.
const std::set<std::string> kFilterFalsePorts = {"false", "f"};
const std::set<std::string> kJoinUnmatchedPorts = {"left", "l", "right", "r"};

// The key of every field-kind map: the sanitised name, lower-cased. Lookups and inserts must both
// go through it, or the same field written in two ways would count as two fields.
std::string fieldKindKey(const std::string& field) {
    return config_text::toLower(AlteryxFieldSanitize::fieldName(field));
}

// Overwrites what is known of the field, but only when there is a type and isTextType can judge
// it. In the other cases an entry inherited from upstream stays as it was.
void declareFieldKind(AlteryxFieldKinds& kinds, const std::string& field, const std::optional<std::string>& type) {
    if (!type) return;
    if (const auto text = AlteryxFieldSanitize::isTextType(*type)) kinds[fieldKindKey(field)] = *text;
}

// Which fields are text where each tool reads them: followed down the connections from the tools
// that say so (Text Input columns, the field declarations a tool keeps from its last run, Select
// types, Formula output types). Every other field is of unknown type.
class AlteryxFieldKindsFlow {
public:
    // Keeps pointers to the tools and a reference to the connections, so both must outlive this
    // object and the tool vector must not grow or move after this call.
    AlteryxFieldKindsFlow(const std::vector<AlteryxToolNode>& tools, const std::vector<AlteryxConnection>& connections);

    // What the tools feeding the tool give, the first feed first.
    AlteryxFieldKinds inputOf(const std::string& toolId) const;

private:
    // The visiting set holds the tools on the current path upstream, which is how the mutual
    // recursion of outputOf and inputOf ends on a loop.
    AlteryxFieldKinds outputOf(const std::string& toolId, std::set<std::string>& visiting) const;
    AlteryxFieldKinds inputOf(const std::string& toolId, std::set<std::string>& visiting) const;

    // Points into the vector given to the constructor.
    std::map<std::string, const AlteryxToolNode*> tools_;
    const std::vector<AlteryxConnection>& connections_;
    // Results already worked out, by ToolID. Mutable because the const lookups fill it; without
    // it, branches that meet again would have their common upstream computed once per path.
    mutable std::map<std::string, AlteryxFieldKinds> outputs_;
};

AlteryxFieldKindsFlow::AlteryxFieldKindsFlow(const std::vector<AlteryxToolNode>& tools,
                                             const std::vector<AlteryxConnection>& connections)
    : connections_(connections) {
    // The first tool with a ToolID keeps it; a later one with the same id is not entered.
    for (const auto& tool : tools) tools_.try_emplace(tool.toolId, &tool);
}

AlteryxFieldKinds AlteryxFieldKindsFlow::inputOf(const std::string& toolId) const {
    std::set<std::string> visiting;
    return inputOf(toolId, visiting);
}

// Merges the outputs of the feeding tools in connection order. try_emplace keeps the first entry
// of a field: if the first feed says "id" is text and the second says it is not, "id" stays text.
AlteryxFieldKinds AlteryxFieldKindsFlow::inputOf(const std::string& toolId, std::set<std::string>& visiting) const {
    AlteryxFieldKinds kinds;
    for (const auto& connection : connections_) {
        if (connection.destinationToolId != toolId) continue;
        for (const auto& [field, text] : outputOf(connection.originToolId, visiting)) kinds.try_emplace(field, text);
    }
    return kinds;
}

// Starts from the tool's input and lets more specific sources overwrite it: first the declarations
// of the last run, then the tool's own Select or Formula settings. Text Input is the exception and
// takes nothing from upstream. The result is cached under the ToolID.
AlteryxFieldKinds AlteryxFieldKindsFlow::outputOf(const std::string& toolId, std::set<std::string>& visiting) const {
    if (const auto known = outputs_.find(toolId); known != outputs_.end()) return known->second;
    const auto found = tools_.find(toolId);
    // A loop gives nothing more than what was seen before it.
    if (found == tools_.end() || !visiting.insert(toolId).second) return {};
    const AlteryxToolNode& tool = *found->second;
    AlteryxFieldKinds kinds;
    const AlteryxToolKind* kind = AlteryxToolDispatch::kindOf(tool);
    const std::string kindName = kind ? kind->name : "";
    if (kindName == "Text Input") {
        // The table the import creates has these types, whatever the workflow declares.
        const auto table = AlteryxTextInputTable::fromConfigurationXml(tool.configXml, tool.annotation);
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            // True means text. A column read as integer, decimal or date is entered as false,
            // which differs from a missing entry: missing means the type is unknown.
            kinds[fieldKindKey(table.columns[i])] = table.columnType(i) == AlteryxTextInputColumnType::text;
        }
    } else {
        kinds = inputOf(toolId, visiting);
        // What the tool gave on the workflow's last run, then what its own settings declare.
        for (const auto& [field, type] : AlteryxConfigReader::metaInfoFields(tool.configXml)) {
            declareFieldKind(kinds, field, type);
        }
        // Runs after the declarations, so an explicit type in the tool's settings has the last
        // word.
        if (kindName == "Select") {
            for (const auto& entry : alteryx_mappings::parseSelectFields(tool.configXml).selected) {
                const bool renamed = entry.rename && !config_text::isBlank(*entry.rename);
                const std::string name = renamed ? *entry.rename : entry.field;
                const auto was = kinds.find(fieldKindKey(entry.field));
                // A renamed field takes over the kind known under its old name. With "Code" known
                // as text and renamed to "Item", "item" becomes text as well; the entry for "code"
                // is not removed. This has to precede the declared type below, which may replace
                // the inherited kind.
                if (renamed && was != kinds.end()) kinds[fieldKindKey(name)] = was->second;
                declareFieldKind(kinds, name, entry.type);
            }
        }
        if (kindName == "Formula") {
            for (const auto& entry : alteryx_mappings::parseFormulaFields(tool.configXml)) {
                declareFieldKind(kinds, entry.field, entry.type);
            }
        }
    }
    // Taken off again because the set describes the current path and not all tools ever seen; a
    // tool reached by two separate branches is no loop.
    visiting.erase(toolId);
    outputs_[toolId] = kinds;
    return kinds;
}

// Fields that tools without a counterpart add to their rows, named as the tools name them when
// the workflow keeps no field declarations of its last run.
struct MadeFieldsRule {
    const char* shortPlugin;  // lower-cased
    // A plain function pointer, so an entry can be a free function or a lambda that captures
    // nothing.
    std::vector<std::string> (*made)(const std::optional<std::string>& configXml);
};

// Names one field per totalled field, "RunTot_" plus its name. The grouping section is cut out
// first because it lists its fields in the same Field elements: grouping by Region and totalling
// Sales must give RunTot_Sales alone, not RunTot_Region too.
std::vector<std::string> runningTotalFields(const std::optional<std::string>& configXml) {
    static const ConfigRegex groups(R"(<GroupByFields\b[^>]*>[\s\S]*?</GroupByFields>)", true);
    static const ConfigRegex field(R"re(<Field\s+field="([^"]+)")re", true);
    const std::string config = groups.replaceAll(configXml.value_or(std::string()), "");
    std::vector<std::string> made;
    // The search goes on behind the last match. The pattern cannot match an empty text, so the
    // offset grows with each hit and the loop ends.
    for (std::size_t offset = 0; const auto match = field.search(config, offset);) {
        offset = match->end;
        made.push_back("RunTot_" + *match->group(1));
    }
    return made;
}

// Looked up by the lower-cased short plugin name. The names made here are candidates: fieldsMadeBy
// later leaves out those the tool's input already has.
const MadeFieldsRule kMadeFieldsRules[] = {
    {"recordid",
     [](const std::optional<std::string>& configXml) {
         return std::vector<std::string>{
             config_text::trim(AlteryxConfigReader::tagText(configXml, "FieldName").value_or("RecordID"))};
     }},
    {"transpose", [](const std::optional<std::string>&) { return std::vector<std::string>{"Name", "Value"}; }},
    {"runningtotal", runningTotalFields},
    {"jsonparse",
     [](const std::optional<std::string>&) {
         return std::vector<std::string>{"JSON_Name", "JSON_ValueString", "JSON_ValueInt", "JSON_ValueFloat",
                                         "JSON_ValueBool"};
     }},
};

// The fields the tool adds as far as the workflow tells: its field declarations, its field-name
// setting, and what tools of its kind add.
std::vector<std::string> fieldsNamedByTool(const AlteryxToolNode& tool) {
    // The sources are simply appended one after another, so a name may occur twice, for instance
    // when a Record ID field is both declared and set as FieldName. The caller has to remove the
    // repeats.
    std::vector<std::string> names;
    for (const auto& [name, type] : AlteryxConfigReader::metaInfoFields(tool.configXml)) names.push_back(name);
    if (auto named = AlteryxConfigReader::tagText(tool.configXml, "FieldName")) names.push_back(*named);
    const std::string kind = config_text::toLower(tool.shortPlugin());
    for (const MadeFieldsRule& rule : kMadeFieldsRules) {
        if (kind == rule.shortPlugin) {
            for (auto& name : rule.made(tool.configXml)) names.push_back(std::move(name));
        }
    }
    return names;
}

// The state of one conversion: tasks, the tool-task map, rows and counters.
class Conversion {
public:
    // Keeps a reference to the model, which must outlive the conversion. Layout-only nodes are
    // left out here, so no later step sees them and connections that name them are dropped when
    // the connectors are built.
    Conversion(const AlteryxDocumentModel& model, const std::string& defaultName,
               std::optional<std::filesystem::path> workflowFolder)
        : model_(model), workflowFolder_(std::move(workflowFolder)) {
        for (const auto& node : model.nodes) {
            if (!node.isLayoutOnly()) tools_.push_back(node);
        }
        fit_ = AlteryxCanvasFit::fromTools(tools_);
        // Has to wait until tools_ is complete, since the flow of field kinds stores pointers into
        // that vector.
        fieldKinds_.emplace(tools_, model_.connections);
        const std::string trimmed = config_text::trim(defaultName);
        // A name of blanks only counts as no name and gives way to the default.
        flowName_ = trimmed.empty() ? AlteryxToQxjWorkflowConverter::kDefaultFlowName : trimmed;
    }

    AlteryxToQxjResult run() {
        // Chains are collapsed before single tools are placed; otherwise a tool absorbed into an
        // import would also get a task or stub of its own.
        for (const auto& group : AlteryxPatternCollapser::find(model_.connections, tools_)) {
            placeCollapsedGroup(group);
            collapsed_.insert(group.toolIds.begin(), group.toolIds.end());
        }
        for (const auto& tool : tools_) {
            if (!collapsed_.count(tool.toolId)) placeTool(tool);
        }
        // Needs all tools placed, because it asks which tools became joins and which Filters were
        // given a second task.
        resolveConnections();
        AlteryxToQxjResult result;
        result.flow["workflowName"] = flowName_;
        result.flow["taskCounter"] = suggestTaskCounter();
        // From here on two lists are in use: connections holds the flow's connectors between task
        // ids, connections_ the resolved connections between ToolIDs.
        Json connections = buildConnections();
        // Join and Find Replace read the finished connectors and tasks.
        for (const auto& [index, tool] : joinTasks_) {
            // The field lists are worked out anew for each join, so a later join sees the
            // inputData already written for the earlier ones.
            tasks_[index]["inputData"] = alteryx_mappings::buildJoinInputData(
                *tool, connections_, toolTask_, AlteryxConvertedFields::of(tasks_, connections), tools_);
        }
        for (const auto& [index, tool] : unionTasks_) {
            // No value means that the order could not be taken over; the inputData from the
            // mapping then stays.
            if (auto ordered = alteryx_mappings::buildUnionInputData(*tool, connections_, toolTask_)) {
                tasks_[index]["inputData"] = *ordered;
                // Said only where the order was taken: an input the flow leaves unwired (a Join's
                // unjoined records) leaves the connections' order.
                noteTakenUnionOrder(tasks_[index].value("id", std::string()));
            }
        }
        for (const auto& [index, tool] : findReplaceTasks_) {
            tasks_[index]["inputData"] =
                alteryx_mappings::buildFindReplaceInputData(*tool, connections_, toolTask_);
        }
        // Comes after the output order has been written, since that order decides which input
        // counts as the first. New rename tasks are appended at the end of tasks_, so the recorded
        // indexes stay valid, and their connectors are in place before the passes below walk the
        // graph.
        for (const auto& [index, tool] : positionalUnions_) keepUnionFieldsByPosition(index, *tool, connections);
        stopAtStubsOnTheDataPath(connections);
        noteFieldsTheInputLacks(connections);
        // Kept until last: the steps above use indexes into tasks_, and none is used after this
        // point.
        alteryx_mappings::orderFirstInputBeforeSecond(tasks_, connections, "Join Table", alteryx_mappings::joinInputs);
        alteryx_mappings::orderFirstInputBeforeSecond(tasks_, connections, "Find and Replace",
                                                      alteryx_mappings::findReplaceInputs);
        result.flow["tasks"] = tasks_;
        result.flow["connections"] = std::move(connections);
        result.rows = std::move(rows_);
        result.taskCount = taskCount_;
        result.commentCount = commentCount_;
        return result;
    }

private:
    // The Append stacks by name. A Union that lines its inputs up by position keeps that through a
    // rename before the Append of each input whose names differ from the first's; where that cannot
    // be worked out, or the tool has a map set by hand, the run stops at the Append with the review's
    // words until its inputs are set.
    void keepUnionFieldsByPosition(std::size_t index, const AlteryxToolNode& tool, Json& connections) {
        using namespace alteryx_mappings;
        // This reference is good only until a task is added to tasks_. The code below the rename
        // loop therefore goes through the index again.
        Json& task = tasks_[index];
        const std::string id = task.value("id", std::string());
        AppendInputResolution inputs = parseAppendInputData(task.value("inputData", std::string()));
        // Without a written order the connectors decide: the sources of this task are taken in
        // their order, each once.
        if (inputs.orderedInputTaskIds.empty()) {
            for (const auto& connection : connections) {
                if (connection.value("targetTaskId", std::string()) == id) {
                    config_text::appendOnce(inputs.orderedInputTaskIds, connection.value("sourceTaskId", std::string()));
                }
            }
        }
        const UnionFieldMapping mapping = unionFieldMapping(tool);
        UnionPositionalRenames plan;
        if (mapping == UnionFieldMapping::byPosition) {
            const auto fields = AlteryxConvertedFields::of(tasks_, connections);
            // One entry per input, in stacking order. An input whose fields are not known is
            // passed as no value, so that the positions of the others do not shift.
            std::vector<std::optional<std::vector<std::string>>> given;
            for (const auto& input : inputs.orderedInputTaskIds) {
                const auto found = fields.find(input);
                given.push_back(found == fields.end() ? std::nullopt : std::make_optional(found->second));
            }
            plan = unionPositionalRenames(given);
        }
        AlteryxImportMappingRow* row = rowOfTask(id);
        // For a map set by hand no plan was computed, so the first test alone leads here. In both
        // cases the Append gets no renames and is marked to stop the run.
        if (mapping == UnionFieldMapping::manual || !plan.problem.empty()) {
            std::string loss = unionFieldMapLoss(mapping, plan.problem);
            // Setting the inputs must change the task's settings, or the run would wait for good:
            // an output order already written is said instead.
            if (!parseAppendInputData(task.value("inputData", std::string())).orderedInputTaskIds.empty()) {
                loss += " Stack them in the tool's output order: " + config_text::join(inputs.orderedInputTaskIds, ", ") + ".";
                task["inputData"] = "Alteryx Union: set the inputs — " + loss;
            }
            // The inputData is read again at this point, after the possible replacement above, so
            // the marker records the text the task is really left with.
            task["unsetSettings"] = UnsetTaskSettings{loss, task.value("inputData", std::string())}.toJson();
            if (row) {
                row->outcome = AlteryxImportOutcome::needsAttention;
                appendReviewSentence(row->note, loss + " The run stops there until then.");
            }
            return;
        }
        std::vector<std::string> said;
        std::string label;
        // Copied before the loop, because adding tasks may move the vector that the reference
        // points into.
        const Point at = taskPosition(task);
        // Starts at 1: the first input sets the field names and needs no rename itself. Inputs
        // with an empty plan already carry those names and stay connected directly.
        for (std::size_t i = 1; i < plan.renames.size(); ++i) {
            if (plan.renames[i].empty()) continue;
            const std::string input = inputs.orderedInputTaskIds[i];
            CleanseFieldsConfig renames;
            std::vector<std::string> pairs;
            for (const auto& [from, to] : plan.renames[i]) {
                CleanseFieldConfig field;
                field.sourceFieldName = from;
                field.outputFieldName = to;
                renames.fields.push_back(std::move(field));
                pairs.push_back(from + " → " + to);
            }
            AlteryxTaskSpec spec;
            // Inputs are numbered from 1 in the id: for an Append with id A, the input at index 1
            // gets A_In2 and the one at index 2 gets A_In3.
            spec.id = id + "_In" + std::to_string(i + 1);
            spec.type = "Cleanse Fields";
            spec.inputData = renames.serialize();
            // The tasks are staggered by one grid step per input index, so several renames before
            // one Append do not cover each other.
            spec.position = {at.x, FlowSnapGrid::snapStoredPositionY(at.y + FlowSnapGrid::kStep * static_cast<double>(i))};
            tasks_.push_back(AlteryxTaskBuilder::task(spec));
            ++taskCount_;
            // Puts the rename between the input and the Append: the connector B → A becomes B →
            // A_In2, and A_In2 → A is added after the loop. Connectors from B to other tasks are
            // not touched, so those still read the original names.
            for (auto& connection : connections) {
                if (connection.value("sourceTaskId", std::string()) == input &&
                    connection.value("targetTaskId", std::string()) == id) {
                    connection["targetTaskId"] = spec.id;
                }
            }
            connections.push_back(AlteryxTaskBuilder::connection(spec.id, id));
            // The rename takes the exact place of its input in the order, which keeps the stacking
            // order as it was.
            inputs.orderedInputTaskIds[i] = spec.id;
            said.push_back(spec.id + " renames " + config_text::join(pairs, ", "));
            label += " + " + spec.id + " · Cleanse Fields";
        }
        // The renames were added to the task list: the reference to the Append may be stale.
        tasks_[index]["inputData"] = formatAppendInputData(inputs);
        if (row) {
            row->taskLabel += label;
            appendReviewSentence(row->note, "Fields are stacked by position, as the tool does" +
                                                (said.empty() ? std::string(".") : ": " + config_text::join(said, "; ") +
                                                                                       " before the Append."));
        }
    }

    // Of the converted tools that read fields by name, those whose input is known not to have a
    // field they read: named in the review before the run, which would stop on the column. Fields
    // made by a tool without a counterpart are named for that already.
    void noteFieldsTheInputLacks(const Json& connections) {
        // Decides how field names are found in a tool's configuration: these tools name them in
        // field attributes, the ones in the next set in brackets inside expressions.
        static const std::set<std::string> kByField = {"Summarize", "Sort", "Unique", "Cross Tab"};
        static const std::set<std::string> kByExpression = {"Filter", "Formula", "Multi-Row Formula"};
        static const ConfigRegex attribute(R"re(\bfield="([^"]+)")re", true);
        // An optional row offset is skipped, so [Row-1:Sales] and [Sales] both give Sales.
        static const ConfigRegex bracketed(R"re(\[(?:Row[+-]\d+:)?([^\]\[]+)\])re", true);
        const auto fields = AlteryxConvertedFields::of(tasks_, connections);
        for (const AlteryxToolNode& tool : tools_) {
            const AlteryxToolKind* kind = AlteryxToolDispatch::kindOf(tool);
            const std::string kindName = kind ? kind->name : "";
            const bool byField = kByField.count(kindName) > 0;
            if (!tool.configXml || (!byField && !kByExpression.count(kindName))) continue;
            const auto task = toolTask_.find(tool.toolId);
            AlteryxImportMappingRow* row = task == toolTask_.end() ? nullptr : rowOfTask(task->second);
            if (!row || row->taskId != task->second) continue;
            // Only where every input's fields are known.
            std::set<std::string> given;
            std::size_t inputs = 0;
            bool unknown = false;
            for (const auto& connection : connections) {
                if (connection.value("targetTaskId", std::string()) != task->second) continue;
                ++inputs;
                const auto input = fields.find(connection.value("sourceTaskId", std::string()));
                if (input == fields.end()) {
                    unknown = true;
                    break;
                }
                // Names are compared lower-cased, so a difference in case alone is not reported as
                // a missing field.
                for (const auto& name : input->second) given.insert(config_text::toLower(name));
            }
            // A single input with unknown fields is enough to say nothing, since the field could
            // come from there. A task without any input is skipped as well.
            if (unknown || inputs == 0) continue;
            // The fields the tool makes itself are not read from its input.
            for (const char* made : {"CreateField_Name", "UpdateField_Name"}) {
                if (auto name = AlteryxConfigReader::tagText(tool.configXml, made)) given.insert(fieldKindKey(*name));
            }
            if (kindName == "Formula") {
                // The output field of any entry counts as given, wherever it stands in the list,
                // so one formula may read what another one makes.
                for (const auto& entry : alteryx_mappings::parseFormulaFields(tool.configXml)) {
                    given.insert(fieldKindKey(entry.field));
                }
            }
            std::vector<std::string> lacking;
            const ConfigRegex& named = byField ? attribute : bracketed;
            const std::string config = AlteryxFieldSanitize::decodeXmlEntities(*tool.configXml);
            for (std::size_t offset = 0; const auto match = named.search(config, offset);) {
                offset = match->end;
                const std::string name = AlteryxFieldSanitize::fieldName(*match->group(1));
                // "*Unknown" is an entry of the settings and not the name of a column, so it is
                // never reported.
                if (*match->group(1) == "*Unknown" || given.count(config_text::toLower(name))) continue;
                if (config_text::contains(row->note, "Reads " + config_text::trim(*match->group(1)) + " (")) continue;
                config_text::appendOnce(lacking, name);
            }
            if (lacking.empty()) continue;
            const bool one = lacking.size() == 1;
            row->outcome = AlteryxImportOutcome::needsAttention;
            appendReviewSentence(row->note, "Reads " + config_text::join(lacking, ", ") + ", which its input does not " +
                                                "have: the run stops on " + (one ? "it" : "them") + " until the input " +
                                                (one ? "has it" : "has them") + " or the task is changed.");
        }
    }

    // Gives the first row with this task id, or null. The pointer leads into rows_ and is lost
    // when a row is added. Rows without a task never match.
    AlteryxImportMappingRow* rowOfTask(const std::string& taskId) {
        for (AlteryxImportMappingRow& row : rows_) {
            if (row.taskId == taskId) return &row;
        }
        return nullptr;
    }

    static Point taskPosition(const Json& task) {
        // A task without a position, or without one of its coordinates, counts as lying at 0
        // there.
        const Json position = task.value("position", Json::object());
        return {position.value("x", 0.0), position.value("y", 0.0)};
    }

    // A tool without a counterpart that stands between tasks hands its input on unchanged: the
    // tasks after it would run green on rows the tool never gave them. Its stub stops the run
    // until the user has seen it, and every task after it says from what it computes.
    void stopAtStubsOnTheDataPath(const Json& connections) {
        // A stub lies on the data path only when it is both a target and a source of connectors.
        // One at the start or the end of a flow passes no rows on and does not stop the run.
        std::set<std::string> fed;
        std::set<std::string> feeding;
        for (const auto& connection : connections) {
            fed.insert(connection.value("targetTaskId", std::string()));
            feeding.insert(connection.value("sourceTaskId", std::string()));
        }
        // Tools whose rows leave as they came in: handing them on computes what the tool computed.
        static const std::set<std::string> kRowsUnchanged = {"blockuntildone"};
        std::map<std::string, const AlteryxToolNode*> between;
        for (const auto& [taskId, tool] : stubs_) {
            if (kRowsUnchanged.count(config_text::toLower(tool->shortPlugin()))) continue;
            if (fed.count(taskId) && feeding.count(taskId)) between.emplace(taskId, tool);
        }
        if (between.empty()) return;
        // The marker holds the comment's present text beside the message; as the message tells the
        // user, changing the comment lets the run go on.
        for (Json& task : tasks_) {
            const std::string id = task.value("id", std::string());
            const auto stub = between.find(id);
            if (stub == between.end()) continue;
            const std::string label = AlteryxTaskBuilder::toolLabel(*stub->second);
            const std::string message = label + " is not converted: the tasks after it would compute from the rows it " +
                                        "is given, not from what it would have made of them. Rebuild it before the " +
                                        "next task, or change this comment to run on without it.";
            task["unsetSettings"] = UnsetTaskSettings{message, task.value("inputData", std::string())}.toJson();
            for (AlteryxImportMappingRow& row : rows_) {
                if (row.taskId == id) row.note += " The run stops here until this comment is changed.";
            }
        }
        for (AlteryxImportMappingRow& row : rows_) {
            // Walks the connectors upstream from each placed task that is not itself a stub. In A
            // → S → B → C with stub S, the rows of B and C are marked and name S, while A is left
            // alone. The walk continues behind a stub, so several stubs in one chain are all
            // named.
            if (!row.taskId || stubs_.count(*row.taskId)) continue;
            std::vector<std::string> through;
            std::set<std::string> seen{*row.taskId};
            std::vector<std::string> pending{*row.taskId};
            while (!pending.empty()) {
                const std::string current = pending.back();
                pending.pop_back();
                for (const auto& connection : connections) {
                    const std::string source = connection.value("sourceTaskId", std::string());
                    // The insert doubles as the test for sources already visited. Branches that
                    // meet again are followed once, and a loop in the connectors cannot keep the
                    // walk going.
                    if (connection.value("targetTaskId", std::string()) != current || !seen.insert(source).second) continue;
                    pending.push_back(source);
                    if (const auto stub = between.find(source); stub != between.end()) {
                        through.push_back(AlteryxTaskBuilder::toolLabel(*stub->second));
                    }
                }
            }
            if (through.empty()) continue;
            // The order of the walk depends on the connectors; sorting gives the sentence a fixed
            // order of labels.
            std::sort(through.begin(), through.end());
            const std::string tools = config_text::join(through, ", ");
            row.outcome = AlteryxImportOutcome::needsAttention;
            appendReviewSentence(row.note, "Its input comes through " + tools + ", not converted: the task computes " +
                                               "from what reaches " + (through.size() == 1 ? "that tool" : "those tools") +
                                               ", not from what " + tools + " would have filled.");
        }
    }

    // Swaps the sentence about the unordered inputs for the one about the order taken over and
    // leaves the rest of the note alone. A note without that sentence stays unchanged.
    void noteTakenUnionOrder(const std::string& taskId) {
        const std::string unordered = alteryx_mappings::kUnionReview;
        for (AlteryxImportMappingRow& row : rows_) {
            if (row.taskId != taskId) continue;
            if (const auto at = row.note.find(unordered); at != std::string::npos) {
                row.note.replace(at, unordered.size(), alteryx_mappings::kOrderedUnionReview);
            }
        }
    }

    void addRow(const AlteryxToolNode& tool, std::string taskLabel, std::optional<std::string> taskId,
                AlteryxImportOutcome outcome, std::string note) {
        // A tool whose ToolID was already taken needs work by hand even if its mapping was direct,
        // because the connections went to the first tool with the id. Outcomes that were already
        // worse are kept.
        if (tool.duplicateOf) {
            if (outcome == AlteryxImportOutcome::mappedDirect) outcome = AlteryxImportOutcome::needsAttention;
            note += " ToolID " + *tool.duplicateOf + " is used by more than one tool: this one is imported as ToolID " +
                    tool.toolId + " and the connections naming " + *tool.duplicateOf +
                    " were given to the first; connect this tool by hand.";
        }
        rows_.push_back({tool.toolId, AlteryxTaskBuilder::toolLabel(tool), std::move(taskLabel), std::move(taskId),
                         outcome, std::move(note)});
    }

    // Null for an id without a tool in tools_, which includes layout-only nodes. The pointer stays
    // valid because tools_ does not change after construction.
    const AlteryxToolNode* toolById(const std::string& toolId) const {
        for (const auto& tool : tools_) {
            if (tool.toolId == toolId) return &tool;
        }
        return nullptr;
    }

    // A download chain becomes one REST API import where the Download tool stood; the tools it
    // absorbed are not placed, and every one of them stands for that task in the connectors.
    void placeCollapsedGroup(const AlteryxCollapsedGroup& group) {
        const AlteryxToolNode* anchor = toolById(group.anchorToolId);
        if (!anchor) return;
        const std::string taskId = AlteryxTaskBuilder::taskIdFromToolId(anchor->toolId);
        AlteryxTaskSpec spec;
        spec.id = taskId;
        spec.type = "Import Data";
        spec.inputData = "REST_API";
        spec.position = fit_.position(*anchor);
        spec.outputTableName = AlteryxPatternCollapser::tableToken(group.suggestedUrl);
        spec.restApiImportJson = AlteryxPatternCollapser::restApiImportJson(group);
        tasks_.push_back(AlteryxTaskBuilder::task(spec));
        addRow(*anchor, taskId + " · Import Data (REST API)", taskId, AlteryxImportOutcome::needsAttention,
               "Collapsed HTTP/JSON pattern — review URL, auth, and records path.");
        // All tools of the group point to one task. Connections inside the group then have the
        // same task at both ends, and buildConnections drops them, while connections leading out
        // of the group keep working.
        for (const auto& id : group.toolIds) toolTask_[id] = taskId;
        for (const auto& id : group.toolIds) {
            // The anchor has its row already; the others get one that says where they went, so no
            // tool is missing from the review.
            if (id == group.anchorToolId) continue;
            if (const AlteryxToolNode* absorbed = toolById(id))
                addRow(*absorbed, kNotPlaced, std::nullopt, AlteryxImportOutcome::ignored,
                       "Absorbed into " + taskId + " Import Data — not placed as a Comment.");
        }
        ++taskCount_;
    }

    // Tries the cases from special to general: interface tools, inputs, text boxes and browses,
    // then the mapping, then a stub if the tool is connected, and finally a row alone. The first
    // that fits ends the call. A case that sets no toolTask_ entry also loses the tool's
    // connectors.
    void placeTool(const AlteryxToolNode& tool) {
        const std::string taskId = AlteryxTaskBuilder::taskIdFromToolId(tool.toolId);
        // Without a task a tool's connections lead nowhere, which keeps these off the data path.
        if (const auto loss = AlteryxToolDispatch::interfaceToolLoss(tool)) {
            std::string note = *loss;
            if (const auto linked = linkedToolIds(tool.toolId); !linked.empty()) {
                note += " Its connections to ToolID " + config_text::join(linked, ", ") + " are left out.";
            }
            addRow(tool, kNotPlaced, std::nullopt, AlteryxImportOutcome::cannotMap, std::move(note));
            return;
        }
        if (AlteryxToolDispatch::isInputData(tool)) {
            placeInputData(tool, taskId);
            return;
        }
        if (AlteryxToolDispatch::isTextBox(tool)) {
            addRow(tool, kNotPlaced, std::nullopt, AlteryxImportOutcome::ignored, "Canvas TextBox — ignored.");
            return;
        }
        if (AlteryxToolDispatch::isBrowse(tool)) {
            addRow(tool, kNotPlaced, std::nullopt, AlteryxImportOutcome::ignored,
                   "Browse is view-only — use QXJ table viewer.");
            return;
        }
        const AlteryxFieldKinds kinds = fieldKinds_->inputOf(tool.toolId);
        // Filled by the mapping through the pointer in the context, so it can be read only after
        // tryMapTool has run.
        AlteryxExpressionReview expressions;
        const AlteryxMappingContext context{tool, taskId, fit_, model_.connections, &kinds, &expressions, &workflowFolder_};
        if (auto task = AlteryxToolDispatch::tryMapTool(context)) {
            AlteryxClassification review = AlteryxToolDispatch::classifyMappedTool(tool, *task);
            if (!expressions.empty()) {
                review.outcome = AlteryxImportOutcome::needsAttention;
                appendReviewSentence(review.note, expressions.note());
            }
            const std::string type = task->value("type", std::string());
            toolTask_[tool.toolId] = taskId;
            // The size before the push is the index the task is about to get, so these entries
            // must be recorded before anything is added to tasks_ below.
            if (type == "Join Table") joinTasks_.emplace_back(tasks_.size(), &tool);
            if (type == "Find and Replace") findReplaceTasks_.emplace_back(tasks_.size(), &tool);
            std::string label = taskId + " · " + type;
            AlteryxClassification outcome = review;
            const AlteryxToolKind* kind = AlteryxToolDispatch::kindOf(tool);
            const std::string kindName = kind ? kind->name : std::string();
            if (kindName == "Union" && !alteryx_mappings::unionOutputOrder(tool, model_.connections).empty()) {
                unionTasks_.emplace_back(tasks_.size(), &tool);
            }
            if (kindName == "Union" &&
                alteryx_mappings::unionFieldMapping(tool) != alteryx_mappings::UnionFieldMapping::byName) {
                positionalUnions_.emplace_back(tasks_.size(), &tool);
            }
            Json mapped = std::move(*task);
            // The second task is a copy of the first and must be made before the first is moved
            // away. The first is pushed first, which keeps the recorded indexes right. A Filter
            // whose False anchor is not connected gets no second task.
            if (kindName == "Filter" && hasOutgoingPort(tool.toolId, kFilterFalsePorts)) {
                Json falseTask = falseOutputTask(mapped, taskId + "_False");
                label += " + " + falseTask.value("id", std::string()) + " · Extract Data";
                splitOutputs_.push_back({tool.toolId, &kFilterFalsePorts, falseTask.value("id", std::string())});
                tasks_.push_back(std::move(mapped));
                tasks_.push_back(std::move(falseTask));
                // Counts the second task; the first is counted at the end of this branch.
                ++taskCount_;
            } else {
                tasks_.push_back(std::move(mapped));
            }
            // Replaces the note when unjoined outputs are connected, so it has to come before the
            // sentence on missing fields, which is appended.
            if (kindName == "Join") noteUnjoinedOutputs(tool.toolId, outcome);
            if (kindName == "Output Data") noteFieldsASelectDrops(tool.toolId, outcome);
            if (const std::string missing = fieldsMadeByUnconvertedTools(tool); !missing.empty()) {
                outcome.outcome = AlteryxImportOutcome::needsAttention;
                appendReviewSentence(outcome.note, "Reads " + missing +
                                                       ", which no converted task makes: the task cannot compute what "
                                                       "the tool computed until that field is made.");
            }
            addRow(tool, label, taskId, outcome.outcome, outcome.note);
            ++taskCount_;
            return;
        }
        // The stub exists to keep the connectors whole: with an entry in toolTask_, the tools
        // before and after it stay linked through the comment.
        if (isConnected(tool.toolId)) {
            toolTask_[tool.toolId] = taskId;
            std::vector<std::string> dropped;
            tasks_.push_back(commentForUnmapped(tool, taskId, dropped));
            const std::string credentials = AlteryxCredentialScrub::note(dropped);
            std::string note = "No QXJ equivalent — Comment stub kept to preserve connections.";
            if (const auto made = fieldsMadeBy(tool); !made.empty()) {
                note += " It makes " + config_text::join(made, ", ") + ", which no converted task makes.";
            }
            addRow(tool, taskId + " · Comments", taskId, AlteryxImportOutcome::cannotMap,
                   note + (credentials.empty() ? std::string() : " " + credentials));
            // Keyed by task id because the later passes walk the connectors, which know task ids
            // only. Stubs are counted as comments and not as tasks.
            stubs_.emplace(taskId, &tool);
            ++commentCount_;
            return;
        }
        addRow(tool, kNotPlaced, std::nullopt, AlteryxImportOutcome::cannotMap,
               "No QXJ equivalent and not connected — not placed. Recreate manually if needed.");
    }

    // The fields the tool names that a tool upstream made without a counterpart here: "X (made by
    // ToolID n)", joined; empty when there are none.
    std::string fieldsMadeByUnconvertedTools(const AlteryxToolNode& tool) const {
        // Collects upstream fields first and then searches the tool's configuration for them. If
        // two upstream tools make the same field, the one met first in the walk is named.
        std::map<std::string, std::pair<std::string, std::string>> made;  // key -> (name, by whom)
        std::set<std::string> seen{tool.toolId};
        std::vector<std::string> pending{tool.toolId};
        while (!pending.empty()) {
            const std::string current = pending.back();
            pending.pop_back();
            for (const auto& connection : model_.connections) {
                // Each origin is followed once, and the tool itself is marked from the start, so
                // loops in the workflow end the walk.
                if (connection.destinationToolId != current || !seen.insert(connection.originToolId).second) continue;
                pending.push_back(connection.originToolId);
                const AlteryxToolNode* upstream = toolById(connection.originToolId);
                if (upstream && AlteryxToolDispatch::isInputData(*upstream)) {
                    for (const auto& name : notInWorkbook(*upstream)) {
                        made.try_emplace(fieldKindKey(name), name,
                                         "added by Alteryx to the rows of ToolID " + upstream->toolId +
                                             "; the workbook has no such column");
                    }
                    continue;
                }
                // Converted, collapsed and interface tools add no fields to the list. They were
                // already queued above, so the walk still goes on to what stands before them.
                if (!upstream || collapsed_.count(upstream->toolId) || AlteryxToolDispatch::kindOf(*upstream) ||
                    AlteryxToolDispatch::interfaceToolLoss(*upstream)) {
                    continue;
                }
                for (const auto& name : fieldsMadeBy(*upstream)) {
                    made.try_emplace(fieldKindKey(name), config_text::trim(name), "made by ToolID " + upstream->toolId);
                }
            }
        }
        if (made.empty() || !tool.configXml) return std::string();
        // Either alternative gives the name: group 1 for a field attribute, group 2 for a
        // bracketed field in an expression, there without its row offset.
        static const ConfigRegex named(R"re(\bfield="([^"]+)"|\[(?:Row[+-]\d+:)?([^\]\[]+)\])re", true);
        std::vector<std::string> found;
        std::set<std::string> listed;
        for (std::size_t offset = 0; const auto match = named.search(*tool.configXml, offset);) {
            offset = match->end;
            const std::string name = match->group(1) ? *match->group(1) : match->group(2).value_or(std::string());
            const auto it = made.find(fieldKindKey(AlteryxFieldSanitize::decodeXmlEntities(name)));
            // Reports a field once however often the settings mention it. The result reads like
            // "Total (made by ToolID 7)", with further fields joined by commas.
            if (it == made.end() || !listed.insert(it->first).second) continue;
            found.push_back(it->second.first + " (" + it->second.second + ")");
        }
        return config_text::join(found, ", ");
    }

    // The declared fields of an Input Data tool that its workbook has no column for.
    const std::vector<std::string>& notInWorkbook(const AlteryxToolNode& tool) const {
        // A tool may be placed before the input it depends on, so the list is computed on demand
        // and kept. For that the input is mapped a second time and only this part of the result is
        // used. The returned reference stays good because a std::map does not move its entries.
        const auto known = notInWorkbook_.find(tool.toolId);
        if (known != notInWorkbook_.end()) return known->second;
        const std::string taskId = AlteryxTaskBuilder::taskIdFromToolId(tool.toolId);
        return notInWorkbook_[tool.toolId] =
                   alteryx_mappings::mapDbFileInput(tool, taskId, fit_, workflowFolder_).notInWorkbook;
    }

    // The fields a tool without a counterpart adds to what it is given: those its rows carry that
    // its input does not.
    std::vector<std::string> fieldsMadeBy(const AlteryxToolNode& tool) const {
        // Compares by key but returns the name as the tool writes it, trimmed. Repeats from the
        // several name sources are dropped by the second set, keeping the first spelling.
        const AlteryxFieldKinds before = fieldKinds_->inputOf(tool.toolId);
        std::vector<std::string> made;
        std::set<std::string> keys;
        for (const auto& name : fieldsNamedByTool(tool)) {
            const std::string key = fieldKindKey(name);
            if (!before.count(key) && keys.insert(key).second) made.push_back(config_text::trim(name));
        }
        return made;
    }

    void placeInputData(const AlteryxToolNode& tool, const std::string& taskId) {
        alteryx_mappings::DbFileEmit emit = alteryx_mappings::mapDbFileInput(tool, taskId, fit_, workflowFolder_);
        const std::string missing =
            emit.missingFile ? " The file " + *emit.missingFile + " is not there; put it there or change the path." : "";
        std::string said;
        // Asked before the tasks and connections are moved out of emit below.
        const bool imports = emit.hasImport();
        taskCount_ += static_cast<int>(emit.tasks.size());
        for (auto& task : emit.tasks) tasks_.push_back(std::move(task));
        for (auto& connection : emit.connections) extraConnections_.push_back(std::move(connection));
        // The last task of the small chain stands for the tool, so later tasks read from there.
        // With renamed fields that is the Cleanse Fields task and not the Open Table.
        toolTask_[tool.toolId] = emit.taskId;
        notInWorkbook_[tool.toolId] = emit.notInWorkbook;
        if (!emit.notInWorkbook.empty()) {
            const bool one = emit.notInWorkbook.size() == 1;
            said += " " + config_text::join(emit.notInWorkbook, ", ") + (one ? " is" : " are") +
                     " not a column of the workbook (Alteryx adds " + (one ? "it" : "them") +
                     " to the rows it reads): the import leaves " + (one ? "it" : "them") + " out.";
        }
        std::string renamedLabel;
        std::string renamedNote;
        // The pairs lead from the file's own field name to the name the later tasks read. This
        // text is used by the two branches without an import.
        if (!emit.renamed.empty()) {
            std::vector<std::string> pairs;
            for (const auto& [own, plain] : emit.renamed) pairs.push_back(own + " → " + plain);
            renamedLabel = " + " + emit.taskId + " · Cleanse Fields";
            renamedNote = " The table keeps the file's own field names; " + emit.taskId + " names them as the later "
                          "tasks read them: " + config_text::join(pairs, ", ") + ".";
        }
        // With an import the row belongs to the import task, so rowOfTask finds it under the id
        // ending in "_Import" and not under the id of the Open Table.
        if (imports) {
            addRow(tool, taskId + "_Import · Import Data + " + taskId + " · Open Table", taskId + "_Import",
                   AlteryxImportOutcome::needsAttention,
                   "Excel path/sheet from MetaInfo — confirm file path and run Import." + missing + said);
        } else if (emit.connection) {
            addRow(tool, taskId + " · Open Table" + renamedLabel, taskId, AlteryxImportOutcome::needsAttention,
                   "Reads from a database connection (" + *emit.connection +
                       "): import the table through the database import, then point the Open Table at it. The "
                       "connection text and any login in it are not stored." + renamedNote);
        } else {
            addRow(tool, taskId + " · Open Table" + renamedLabel, taskId, AlteryxImportOutcome::needsAttention,
                   "No xlsx lineage — Open Table only; create/load the table manually." + missing + renamedNote);
        }
    }

    // The set must hold lower-cased names, since only the connection's port is lower-cased here.
    bool hasOutgoingPort(const std::string& toolId, const std::set<std::string>& ports) const {
        for (const auto& connection : model_.connections) {
            if (connection.originToolId != toolId) continue;
            if (ports.count(config_text::toLower(connection.originPort))) return true;
        }
        return false;
    }

    // The rows a Filter sends out of its False anchor: those whose condition is false or null.
    Json falseOutputTask(const Json& trueTask, const std::string& id) const {
        Json task = trueTask;
        task["id"] = id;
        task["name"] = id;
        task["outputTableName"] = id;
        const std::string condition = config_text::trim(trueTask.value("filter", std::string()));
        // Null has to end up on the False side, and a bare NOT would lose it. For "x > 5", x = 8
        // gives NOT true and is dropped, x = 3 gives NOT false and is kept, and x = null becomes
        // false through coalesce and is kept as well. Without a condition "1 = 0" passes no rows.
        task["filter"] = condition.empty() ? std::string("1 = 0") : "NOT coalesce((" + condition + "), false)";
        if (auto position = task.find("position"); position != task.end() && position->contains("y")) {
            (*position)["y"] = (*position)["y"].get<double>() + kFalseTaskDrop;
        }
        return task;
    }

    // There is no task giving a join's unmatched rows: those anchors are left unconnected, and
    // the review row names the tools that lose their input.
    void noteUnjoinedOutputs(const std::string& toolId, AlteryxClassification& review) const {
        std::vector<std::string> lost;
        for (const auto& connection : model_.connections) {
            const std::string port = config_text::toLower(connection.originPort);
            if (connection.originToolId != toolId || !kJoinUnmatchedPorts.count(port)) continue;
            lost.push_back(connection.originPort + " → ToolID " + connection.destinationToolId);
        }
        if (lost.empty()) return;
        review.outcome = AlteryxImportOutcome::needsAttention;
        // Overwrites the review's note instead of adding to it; the caller appends further
        // sentences afterwards.
        review.note = "Unjoined rows are not converted; these outputs are not connected: " +
                      config_text::join(lost, ", ") + ". Rebuild them by hand.";
    }

    // The converted Select keeps the fields the tool deselects: an output right after it writes them.
    void noteFieldsASelectDrops(const std::string& toolId, AlteryxClassification& review) const {
        // Looks one connection back only: a Select further up, with another tool in between, is
        // not mentioned.
        for (const auto& connection : model_.connections) {
            if (connection.destinationToolId != toolId) continue;
            const AlteryxToolNode* upstream = toolById(connection.originToolId);
            const AlteryxToolKind* kind = upstream ? AlteryxToolDispatch::kindOf(*upstream) : nullptr;
            if (!kind || std::string(kind->name) != "Select") continue;
            const auto dropped = alteryx_mappings::parseSelectFields(upstream->configXml).deselected;
            if (dropped.empty()) continue;
            review.outcome = AlteryxImportOutcome::needsAttention;
            appendReviewSentence(review.note, "The Select before it (ToolID " + upstream->toolId + ") drops " +
                                                  config_text::join(dropped, ", ") +
                                                  ", which the converted Select keeps: the written file has " +
                                                  (dropped.size() == 1 ? "that column" : "those columns") +
                                                  " too, where the workflow does not write " +
                                                  (dropped.size() == 1 ? "it." : "them."));
        }
    }

    // The connections as the tasks see them: a Filter's False anchor leaves from its own task,
    // which is fed whatever feeds the Filter; a Join's unmatched anchors lead nowhere.
    void resolveConnections() {
        // For a Filter F fed by A, with True to B and False to C, the result is A → F, F → B, F' →
        // C and A → F', where F' is the made-up id of the False task. The model's own connections
        // stay unchanged, since copies are edited.
        for (const auto& connection : model_.connections) {
            const std::string port = config_text::toLower(connection.originPort);
            // Unmatched anchors are dropped for joins only; a port called "Left" or "L" on another
            // tool keeps its connection.
            if (isJoinTool(connection.originToolId) && kJoinUnmatchedPorts.count(port)) continue;
            AlteryxConnection resolved = connection;
            for (const auto& split : splitOutputs_) {
                if (split.toolId == connection.originToolId && split.ports->count(port)) {
                    resolved.originToolId = pseudoToolId(split);
                }
            }
            connections_.push_back(std::move(resolved));
        }
        for (const auto& split : splitOutputs_) {
            // The made-up id needs an entry of its own, or buildConnections would find no task for
            // it and drop its connectors.
            toolTask_[pseudoToolId(split)] = split.taskId;
            for (const auto& connection : model_.connections) {
                if (connection.destinationToolId != split.toolId) continue;
                AlteryxConnection feed = connection;
                feed.destinationToolId = pseudoToolId(split);
                connections_.push_back(std::move(feed));
            }
        }
    }

    // Goes by the tasks recorded as Join Table, so the answer is complete only after all tools
    // have been placed.
    bool isJoinTool(const std::string& toolId) const {
        return std::any_of(joinTasks_.begin(), joinTasks_.end(),
                           [&](const auto& entry) { return entry.second->toolId == toolId; });
    }

    struct SplitOutput {
        std::string toolId;
        // Points to one of the constant port sets above and owns nothing.
        const std::set<std::string>* ports;
        std::string taskId;
    };
    // Joins ToolID and task id with a control character, so that the result does not look like an
    // ordinary ToolID. It is used for lookups and is not written to the flow.
    static std::string pseudoToolId(const SplitOutput& split) { return split.toolId + "\x1f" + split.taskId; }

    // The tools at the other end of the tool's connections, each once, in connection order.
    std::vector<std::string> linkedToolIds(const std::string& toolId) const {
        std::vector<std::string> linked;
        for (const auto& connection : model_.connections) {
            // Takes the far end whichever way the connection runs; a connection that does not
            // touch the tool gives null and is skipped.
            const std::string* other = connection.originToolId == toolId        ? &connection.destinationToolId
                                       : connection.destinationToolId == toolId ? &connection.originToolId
                                                                                : nullptr;
            if (other && std::find(linked.begin(), linked.end(), *other) == linked.end()) linked.push_back(*other);
        }
        return linked;
    }

    bool isConnected(const std::string& toolId) const {
        for (const auto& connection : model_.connections) {
            if (connection.originToolId == toolId || connection.destinationToolId == toolId) return true;
        }
        return false;
    }

    // Builds the stub's text from ToolID, plugin, annotation and configuration. The last two go
    // through the credential scrub, and what it dropped is handed back in droppedCredentials so
    // that the review row can mention it.
    Json commentForUnmapped(const AlteryxToolNode& tool, const std::string& taskId,
                            std::vector<std::string>& droppedCredentials) const {
        std::string text = "Imported from Alteryx (no direct QXJ task).\n";
        text += "ToolID: " + tool.toolId + "\n";
        text += "Plugin: " + tool.plugin + "\n";
        if (!tool.annotation.empty()) {
            AlteryxScrubbedText scrubbed = AlteryxCredentialScrub::scrub(tool.annotation);
            droppedCredentials = std::move(scrubbed.dropped);
            text += "Annotation: " + scrubbed.text + "\n";
        }
        if (tool.configXml && !config_text::isBlank(*tool.configXml)) {
            text += "Configuration:\n";
            AlteryxScrubbedText scrubbed = AlteryxCredentialScrub::scrub(*tool.configXml);
            // Adds to the items from the annotation, each once, where the annotation's list was
            // moved in whole.
            for (auto& item : scrubbed.dropped) config_text::appendOnce(droppedCredentials, std::move(item));
            // Cut after scrubbing, so that the scrub sees the whole configuration and not a text
            // broken off in the middle of an entry.
            text += utf8Prefix(scrubbed.text, kCommentConfigLimit) + "\n";
        }
        while (!text.empty() && config_text::isBlankChar(text.back())) text.pop_back();
        AlteryxTaskSpec spec;
        spec.id = taskId;
        spec.type = "Comments";
        spec.inputData = std::move(text);
        spec.position = fit_.position(tool);
        return AlteryxTaskBuilder::task(spec);
    }

    // The first `limit` characters, "…" after them when the text is longer.
    static std::string utf8Prefix(const std::string& text, std::size_t limit) {
        std::size_t characters = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a cut
            // falls only before the first byte of one. "aéb" with limit 2 is cut before "b" at
            // byte 3 and gives "aé…". A text of exactly the limit is returned whole.
            if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
            if (characters == limit) return text.substr(0, i) + "…";
            ++characters;
        }
        return text;
    }

    Json buildConnections() const {
        Json connections = Json::array();
        std::set<std::string> seen;
        // The connectors made along with the input tasks go in first and fill seen, so a resolved
        // connection between the same two tasks is not written again.
        for (const auto& connection : extraConnections_) {
            seen.insert(connection.value("sourceTaskId", std::string()) + "->" +
                        connection.value("targetTaskId", std::string()));
            connections.push_back(connection);
        }
        std::set<std::string> toolIds;
        for (const auto& tool : tools_) toolIds.insert(tool.toolId);
        for (const auto& split : splitOutputs_) toolIds.insert(pseudoToolId(split));
        for (const auto& connection : connections_) {
            // Both ends must be a known tool or the made-up id of a Filter's second task;
            // connections to layout-only nodes or to ids without a tool end here.
            if (!toolIds.count(connection.originToolId) || !toolIds.count(connection.destinationToolId)) continue;
            const auto source = toolTask_.find(connection.originToolId);
            const auto target = toolTask_.find(connection.destinationToolId);
            // An end without a task, such as a Browse, leads nowhere, and two tools merged into
            // one task need no connector.
            if (source == toolTask_.end() || target == toolTask_.end() || source->second == target->second) continue;
            // The flow keeps one connector per pair of tasks, even if the workflow links the two
            // tools through several anchors.
            if (!seen.insert(source->second + "->" + target->second).second) continue;
            connections.push_back(AlteryxTaskBuilder::connection(source->second, target->second));
        }
        return connections;
    }

    long long suggestTaskCounter() const {
        // Ids and names are both handed over, so the suggestion can take either into account.
        std::vector<std::string> names;
        for (const auto& task : tasks_) {
            names.push_back(task.value("id", std::string()));
            names.push_back(task.value("name", std::string()));
        }
        return WorkflowImportValidator::suggestTaskCounter(names);
    }

    const AlteryxDocumentModel& model_;
    std::optional<std::filesystem::path> workflowFolder_;
    // Fixed after construction: the field-kind flow, the index lists and stubs_ all hold pointers
    // into this vector.
    std::vector<AlteryxToolNode> tools_;
    // Optional because it can be built only once tools_ is filled, in the body of the constructor.
    std::optional<AlteryxFieldKindsFlow> fieldKinds_;
    std::set<std::string> collapsed_;  // tools absorbed into a REST import
    AlteryxCanvasFit fit_;
    std::string flowName_;
    // Grows at the end only while indexes into it are in use; removing or reordering tasks earlier
    // would make the recorded indexes point to the wrong task.
    std::vector<Json> tasks_;
    // From a ToolID, or a made-up id of a second Filter output, to the task that stands for it in
    // the connectors. A tool without an entry has no connectors.
    std::unordered_map<std::string, std::string> toolTask_;
    std::vector<Json> extraConnections_;
    // Index into tasks_ and the tool, of the tasks whose inputs are set after the connectors.
    std::vector<std::pair<std::size_t, const AlteryxToolNode*>> joinTasks_;
    std::vector<std::pair<std::size_t, const AlteryxToolNode*>> findReplaceTasks_;
    std::vector<std::pair<std::size_t, const AlteryxToolNode*>> unionTasks_;
    std::vector<SplitOutput> splitOutputs_;
    // Unions that do not line up their fields by name. A Union can be here and in unionTasks_ at
    // the same time, and its order is then handled first.
    std::vector<std::pair<std::size_t, const AlteryxToolNode*>> positionalUnions_;
    std::map<std::string, const AlteryxToolNode*> stubs_;
    mutable std::map<std::string, std::vector<std::string>> notInWorkbook_;  // ToolID -> fields  // Comments stub task id -> its tool
    // The resolved copies from resolveConnections, empty until then. Code that runs while tools
    // are being placed must read model_.connections instead.
    std::vector<AlteryxConnection> connections_;
    std::vector<AlteryxImportMappingRow> rows_;
    int taskCount_ = 0;
    int commentCount_ = 0;
};

}  // namespace

AlteryxToQxjResult AlteryxToQxjWorkflowConverter::convertFile(const std::filesystem::path& file) {
    // Read as binary so that the bytes reach the UTF-8 check and the parser without line-end
    // conversion.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AlteryxWorkflowError("Cannot open " + file.string());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AlteryxWorkflowError("Cannot read " + file.string());
    if (!isValidUtf8(text)) throw AlteryxWorkflowError(file.string() + " is not UTF-8 text");
    // The error code keeps absolute() from throwing; if the path cannot be made absolute, its
    // folder is taken from the path as given. The stem names the flow, so "sales.yxmd" becomes
    // "sales".
    std::error_code unresolved;
    const std::filesystem::path absolute = std::filesystem::absolute(file, unresolved);
    return convertXml(text, file.stem().string(), (unresolved ? file : absolute).parent_path());
}

AlteryxToQxjResult AlteryxToQxjWorkflowConverter::convertXml(const std::string& workflowText,
                                                             const std::string& defaultName,
                                                             const std::optional<std::filesystem::path>& workflowFolder) {
    // The conversion holds references into this model, so it must stay a named local until run()
    // has returned. The result owns its data and does not depend on it.
    const AlteryxDocumentModel model = AlteryxYxmdParser::parse(workflowText);
    return Conversion(model, defaultName, workflowFolder).run();
}

}  // namespace fernhollow
