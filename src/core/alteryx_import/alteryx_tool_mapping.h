#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_import_mapping_row.h"
#include "core/alteryx_import/alteryx_task_builder.h"
#include "core/alteryx_import/alteryx_yxmd_parser.h"

namespace fernhollow {

// What the expressions of one tool leave to review.
struct AlteryxExpressionReview {
    std::vector<std::string> undecidedPlus;     // "A + B" whose field types are not known
    std::vector<std::string> unknownFunctions;  // functions left as written
    std::vector<std::string> unreadable;        // "<expression> (<why>)"
    std::vector<std::string> losses;            // whole sentences: what the task computes otherwise
    bool empty() const {
        return undecidedPlus.empty() && unknownFunctions.empty() && unreadable.empty() && losses.empty();
    }
    // The review sentences, or the empty text.
    std::string note() const;
};

// What a tool mapping sees: the tool, the task id it gets, the canvas fit and every Alteryx
// connection of the workflow.
struct AlteryxMappingContext {
    const AlteryxToolNode& tool;
    const std::string& taskId;
    const AlteryxCanvasFit& fit;
    const std::vector<AlteryxConnection>& connections;
    // What is known of the fields the tool reads; none: nothing.
    const AlteryxFieldKinds* fieldKinds = nullptr;
    // Collects what the tool's expressions leave to review.
    AlteryxExpressionReview* expressionReview = nullptr;
    // The folder of the workflow file, against which its relative paths are read; none: as written.
    const std::optional<std::filesystem::path>* workflowFolder = nullptr;

    // A task spec with the id, type and canvas position already set.
    AlteryxTaskSpec spec(const std::string& type) const;
    // An Alteryx expression as a DuckDB expression, read with what is known of the fields; empty
    // when it cannot be read.
    std::string expression(std::string_view alteryxExpression) const;
};

// The plugin tests; P is the plugin and S the short plugin, both lower-cased.
struct AlteryxPluginName {
    std::string p;
    std::string s;
    explicit AlteryxPluginName(const AlteryxToolNode& tool);
};

struct AlteryxClassification {
    std::string note;
    AlteryxImportOutcome outcome = AlteryxImportOutcome::mappedDirect;
};

// One Alteryx tool kind that becomes a task: how it is recognised, the task type and the mapping.
struct AlteryxToolKind {
    const char* name;
    bool (*recognises)(const AlteryxPluginName& plugin, const AlteryxToolNode& tool);
    const char* taskType;  // the export chooses its type itself
    // None while the kind has no mapping: the tool then counts as one without a counterpart.
    nlohmann::ordered_json (*map)(const AlteryxMappingContext& context);
};

class AlteryxToolDispatch {
public:
    AlteryxToolDispatch() = delete;

    // The kinds in dispatch order: the first that recognises a tool decides.
    static const std::vector<AlteryxToolKind>& kinds();
    static const AlteryxToolKind* kindOf(const AlteryxToolNode& tool);

    // The task for the tool, or none when it has no counterpart.
    static std::optional<nlohmann::ordered_json> tryMapTool(const AlteryxMappingContext& context);
    // The review note and outcome of a placed task.
    static AlteryxClassification classifyMappedTool(const AlteryxToolNode& tool, const nlohmann::ordered_json& task);

    // Macro and app interface tools carry no rows: they stay off the data path. What converting
    // such a tool loses, or none for any other tool.
    static std::optional<std::string> interfaceToolLoss(const AlteryxToolNode& tool);

    static bool isInputData(const AlteryxToolNode& tool);
    static bool isTextBox(const AlteryxToolNode& tool);
    static bool isBrowse(const AlteryxToolNode& tool);
};

// The mappings, one file per group of tools.
namespace alteryx_mappings {
nlohmann::ordered_json mapFilter(const AlteryxMappingContext& context);
nlohmann::ordered_json mapSort(const AlteryxMappingContext& context);
nlohmann::ordered_json mapUnique(const AlteryxMappingContext& context);
nlohmann::ordered_json mapTextInput(const AlteryxMappingContext& context);
nlohmann::ordered_json mapFileOutput(const AlteryxMappingContext& context);
nlohmann::ordered_json mapFormula(const AlteryxMappingContext& context);
// Placed with an empty configuration; buildJoinInputData fills it once the flow stands.
nlohmann::ordered_json mapJoin(const AlteryxMappingContext& context);
nlohmann::ordered_json mapUnion(const AlteryxMappingContext& context);
// The tools feeding a Union in the order it writes them (its output order, by connection names);
// empty when the tool sets none or names a connection that does not feed it.
std::vector<std::string> unionOutputOrder(const AlteryxToolNode& tool, const std::vector<AlteryxConnection>& connections);
// The review of a converted Union, and the one where its output order was taken.
inline constexpr const char* kUnionReview = "Append mapping — review input order and field alignment.";
inline constexpr const char* kOrderedUnionReview =
    "Append mapping — inputs stacked in the tool's output order; review field alignment.";
// The Append task's inputs in that order, or none when there is no such order.
std::optional<std::string> buildUnionInputData(const AlteryxToolNode& tool,
                                               const std::vector<AlteryxConnection>& alteryxConnections,
                                               const std::unordered_map<std::string, std::string>& toolTask);
// How a Union lines up its inputs' fields (its Mode): by name, by position, or by a map set by hand.
enum class UnionFieldMapping { byName, byPosition, manual };
UnionFieldMapping unionFieldMapping(const AlteryxToolNode& tool);
// For a Union that stacks by position, the renames before the Append that give each input after
// the first the first input's field names, place by place (empty for an input whose names are
// those already); the problem instead when an input's fields are not known or not as many.
struct UnionPositionalRenames {
    std::vector<std::vector<std::pair<std::string, std::string>>> renames;  // per input: from -> to
    std::string problem;
};
UnionPositionalRenames unionPositionalRenames(const std::vector<std::optional<std::vector<std::string>>>& inputFields);
// What the review and the run say of a Union whose field map the Append cannot keep.
std::string unionFieldMapLoss(UnionFieldMapping mapping, const std::string& problem);
nlohmann::ordered_json mapSummarize(const AlteryxMappingContext& context);
nlohmann::ordered_json mapCrossTab(const AlteryxMappingContext& context);
// The review's words for a Cross Tab of which no group fields were read; the run stops with them.
inline constexpr const char* kCrossTabWithoutGroups = "No group fields were read; set them before running.";
nlohmann::ordered_json mapTextToColumns(const AlteryxMappingContext& context);
AlteryxClassification classifyTextToColumns(const AlteryxToolNode& tool, const nlohmann::ordered_json& task);
bool textToColumnsSplitToRows(const std::optional<std::string>& configXml);
nlohmann::ordered_json mapSelect(const AlteryxMappingContext& context);
nlohmann::ordered_json mapCleanse(const AlteryxMappingContext& context);
AlteryxClassification classifySelect(const AlteryxToolNode& tool, const nlohmann::ordered_json& task);
struct SelectFieldEntry {
    std::string field;
    std::optional<std::string> rename;
    std::optional<int> size;
    std::optional<std::string> type;
};
struct SelectFields {
    std::vector<std::string> deselected;  // as written
    std::vector<SelectFieldEntry> selected;
};
SelectFields parseSelectFields(const std::optional<std::string>& configXml);
std::vector<std::string> summarizeFields(const std::optional<std::string>& configXml, const std::string& action);
nlohmann::ordered_json mapMultiRowFormula(const AlteryxMappingContext& context);
// A Define Field task computing the translated expression into the field.
nlohmann::ordered_json formulaFieldTask(const AlteryxMappingContext& context, const std::string& name,
                                        const std::string& translated);

AlteryxClassification classifySummarize(const AlteryxToolNode& tool, const nlohmann::ordered_json& task);
AlteryxClassification classifyMultiRowFormula(const AlteryxToolNode& tool, const nlohmann::ordered_json& task);
AlteryxClassification classifyFilter(const AlteryxToolNode& tool, const nlohmann::ordered_json& task);
AlteryxClassification classifySort(const AlteryxToolNode& tool, const nlohmann::ordered_json& task);
AlteryxClassification classifyUnique(const AlteryxToolNode& tool, const nlohmann::ordered_json& task);
AlteryxClassification classifyFileOutput(const AlteryxToolNode& tool, const nlohmann::ordered_json& task);
AlteryxClassification classifyFormula(const AlteryxToolNode& tool, const nlohmann::ordered_json& task);

struct FormulaFieldEntry {
    std::string expression;  // entities decoded
    std::string field;       // trimmed, never blank
    std::optional<std::string> type;  // the output type, as written
};
std::vector<FormulaFieldEntry> parseFormulaFields(const std::optional<std::string>& configXml);
struct IfThenElseParts {
    std::string condition;
    std::string thenValue;
    std::string elseValue;
};
// One IF c THEN a ELSE b [ENDIF], the whole text; none when a part is empty.
std::optional<IfThenElseParts> parseAlteryxIfThenElse(const std::string& expression);

std::string sortFieldsSpec(const std::optional<std::string>& configXml);
std::vector<std::string> uniqueFields(const std::optional<std::string>& configXml);

// An Input Data tool: an Open Table task, preceded by an Import Data task when its field
// declarations name the workbook they came from.
struct DbFileEmit {
    std::string taskId;
    std::vector<nlohmann::ordered_json> tasks;
    std::vector<nlohmann::ordered_json> connections;
    // The file the tool reads, where the workflow's folder is known and the file is not there.
    std::optional<std::string> missingFile;
    // The kind of database connection the tool reads ("odbc", "snowflake", ...), where it reads one.
    std::optional<std::string> connection;
    // Declared fields the workbook has no column for (Alteryx's FileName), left out of the import.
    std::vector<std::string> notInWorkbook;
    // The file's own field names and the plain names a rename after the Open Table gives them,
    // where the table is loaded by hand.
    std::vector<std::pair<std::string, std::string>> renamed;
    bool hasImport() const { return !tasks.empty() && tasks.front().value("type", std::string()) == "Import Data"; }
};
// A relative file setting is read from the workflow file's folder, as Alteryx reads it; without
// a folder it stays as written and nothing is looked up.
DbFileEmit mapDbFileInput(const AlteryxToolNode& tool, const std::string& taskId, const AlteryxCanvasFit& fit,
                          const std::optional<std::filesystem::path>& workflowFolder = std::nullopt);
// The path of a file setting (the part before "|||"), resolved against the folder when relative;
// none when the setting names no file (blank, or a connection string).
std::optional<std::string> alteryxInputFilePath(const std::string& fileSetting,
                                                const std::optional<std::filesystem::path>& workflowFolder);
struct ExcelLineage {
    std::string path;
    std::string sheet;
};
std::optional<ExcelLineage> excelLineageFromMetaInfo(const std::optional<std::string>& configXml);
std::string alteryxTypeToExcelKey(const std::string& type);

// The selected fields a Join tool gives a new name ("Left_ID → Key"), which the Join Table task does not.
std::vector<std::string> joinRenamedFields(const std::optional<std::string>& configXml);
std::vector<std::string> joinInfoFields(const std::optional<std::string>& configXml, const std::string& side);
std::string buildJoinInputData(const AlteryxToolNode& tool, const std::vector<AlteryxConnection>& alteryxConnections,
                               const std::unordered_map<std::string, std::string>& toolTask,
                               const std::map<std::string, std::vector<std::string>>& taskFields,
                               const std::vector<AlteryxToolNode>& tools);
// The ids of the tasks that feed a two-input task's first and second input, read from its
// configuration text; empty when unknown.
using InputPair = std::pair<std::string, std::string>;
InputPair joinInputs(const std::string& inputData);
InputPair findReplaceInputs(const std::string& inputData);
// For every task of the type, its first input's connector is moved before its second input's.
void orderFirstInputBeforeSecond(const std::vector<nlohmann::ordered_json>& tasks, nlohmann::ordered_json& connections,
                                 const std::string& type, InputPair (*inputsOf)(const std::string& inputData));

nlohmann::ordered_json mapFindReplace(const AlteryxMappingContext& context);
std::string buildFindReplaceInputData(const AlteryxToolNode& tool,
                                      const std::vector<AlteryxConnection>& alteryxConnections,
                                      const std::unordered_map<std::string, std::string>& toolTask);
// What the review adds for the converted task's settings (its inputData): that multiple found
// items are replaced in the tool's one pass; empty when the task replaces no multiple items.
std::string findReplaceReviewAddition(const std::string& inputData);
}  // namespace alteryx_mappings

}  // namespace fernhollow
