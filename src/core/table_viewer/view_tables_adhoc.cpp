/*
 * Turns a task picked while viewing a table into a small flow on that table: an Open Table source
 * connected to the chosen task. AdhocTaskKind rows supply ids and texts, and CaptureRule rows say
 * how an editor's answers become the configuration. editorFlow prepares the editor, prepareRun
 * writes the answers into the request, and buildTasks and buildSql then read that request, so they
 * come after it. Append and Join have their own builders, and the last part reads table layouts
 * and writes results to the SQL log.
 */
#include "core/table_viewer/view_tables_adhoc.h"

#include "core/acl/acl_field_category.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/models/benford_analysis_definitions.h"
#include "core/models/define_field_config.h"
#include "core/models/set_variable_config.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/task_editors/open_table_fields.h"
#include "core/utils/config_text.h"

#include <algorithm>
#include <stdexcept>

namespace fernhollow {

using config_text::toLower;
using config_text::trim;

namespace {

// This note and the next two are std::string objects, because a scratch table name is joined in
// when the program starts. makeKinds copies them, so AdhocTaskKind::all() must not be called from
// the initialiser of a global in another file, which may run earlier.
const std::string kCountNote =
    std::string("The count is written to scratch table ") + ViewTablesAdhoc::kCountScratch +
    " (omitted from the table list, same pattern as flow outputs), then DuckDB session variable vCount is set from "
    "record_count (use getvariable('vCount') in later SQL in this session).";
const std::string kTotalNote =
    std::string("Results are written to scratch table ") + ViewTablesAdhoc::kTotalScratch +
    " (hidden from the table list, same pattern as flow). One numeric field \u2192 session variable vTotal; multiple "
    "\u2192 vTotal1, vTotal2, \u2026 (read with getvariable in this session).";
const std::string kStatisticsNote =
    std::string("Writes one aggregate row to ") + ViewTablesAdhoc::kStatisticsScratch +
    " (hidden from the table list) and sets session variables vMin, vMax, vAvg, \u2026 for this DuckDB session (read "
    "with getvariable / System variables).";
const char* const kDefineNote = "The new column is added to this table (no separate output table).";
const char* const kSetVariableNote =
    "Sets a session variable. Use valid SQL for the value, e.g. 42, 'text', or (SELECT ...). Read it later with "
    "getvariable('YourName').";
const char* const kCommentsNote =
    "Each non-empty line is added to the command log with a \"-- \" prefix (SQL comments). Nothing is executed "
    "against your tables. Use {{variable}} in text; values are filled when logged. F2 inserts fields or variables.";

// Rows are filled by position, so a field inserted in the middle of AdhocTaskKind shifts each
// value after it. No two kinds share a source or model id, and editorFlow and buildTasks both use
// the pair from the row, which is how the connection between the two tasks finds its ends.
std::vector<AdhocTaskKind> makeKinds() {
    using T = TaskType;
    const auto scratch = [](const char* name) { return std::optional<std::string>(name); };
    // name, aliases, type, source id, model id, output suffix, scratch table, filter in editor, title, note,
    // width, height
    return {
        {"Extract Data", {}, T::extractData, "vt_src_open", "vt_adhoc_extract", "_extract", {}, true,
         "Extract (from <table>)", "", 780, 0.88},
        {"Sort Data", {}, T::sortData, "vt_src_open_sort", "vt_adhoc_sort", "_sorted", {}, false,
         "Sort (from <table>)", "", 780, 0.88},
        {"Duplicates", {}, T::duplicates, "vt_src_open_dup", "vt_adhoc_dup", "_duplicates", {}, false, "Duplicates",
         "", 880, 0.88},
        {"Summarize", {}, T::summarize, "vt_src_open_sum", "vt_adhoc_sum", "_summary", {}, false, "Summarize", "", 900,
         0.9},
        {"Sequence", {}, T::sequence, "vt_src_open_seq", "vt_adhoc_seq", "_sequence", {}, false, "Sequence", "", 880,
         0.88},
        {"Cross Tab", {"Crosstab"}, T::crosstab, "vt_src_open_xtab", "vt_adhoc_xtab", "_crosstab", {}, false,
         "Cross Tab", "", 900, 0.9},
        {"Define Field", {}, T::defineField, "vt_src_open_def", "vt_adhoc_define", "", {}, false, "Define Field",
         kDefineNote, 640, 0.88},
        {"Cleanse Fields", {}, T::cleanseFields, "vt_src_open_cleanse", "vt_adhoc_cleanse", "_cleansed", {}, false,
         "Cleanse Fields", "", 900, 0.9},
        {"Count", {}, T::count, "vt_src_open_cnt", "vt_adhoc_count", "", scratch(ViewTablesAdhoc::kCountScratch), true,
         "Count", kCountNote, 640, 0.88},
        {"Total", {}, T::total, "vt_src_open_tot", "vt_adhoc_total", "", scratch(ViewTablesAdhoc::kTotalScratch), true,
         "Total", kTotalNote, 820, 0.88},
        {"Statistics", {}, T::statistics, "vt_src_open_stat", "vt_adhoc_statistics", "",
         scratch(ViewTablesAdhoc::kStatisticsScratch), true, "Statistics", kStatisticsNote, 860, 0.88},
        {"Benford Analysis", {}, T::benfordAnalysis, "vt_src_open_benford", "vt_adhoc_benford", "", {}, false,
         "Benford Analysis", "", 620, 0.9},
        {"Set Variable", {}, T::setVariable, "vt_src_open_sv", "vt_adhoc_setvar", "", {}, false, "Set Variable",
         kSetVariableNote, 640, 0.88},
        {"Comments", {}, T::comments, "vt_src_open_cmt", "vt_adhoc_comments", "", {}, false, "Comments", kCommentsNote,
         560, 0.75},
        {"Running Totals", {"Running Total"}, T::runningTotals, "vt_src_open_rtot", "vt_adhoc_running_totals",
         "_running_totals", {}, false, "Running Totals", "", 900, 0.9},
        {"Flatten File", {}, T::flattenFile, "vt_src_open_flat", "vt_adhoc_flatten", "_flatten", {}, false,
         "Flatten File", "", 900, 0.9},
        {"Sample", {}, T::sample, "vt_src_open_sample", "vt_adhoc_sample", "_sample", {}, false, "", "", 760, 0.9},
        {"Export to Excel", {}, T::exportToExcel, "vt_src_open_export_xlsx", "vt_adhoc_export_xlsx", "", {}, false,
         "Export to Excel (from <table>)", "", 900, 0.9},
        {"Export to CSV", {"Export to Delimited"}, T::exportToDelimited, "vt_src_open_export_csv",
         "vt_adhoc_export_csv", "", {}, false, "", "", 900, 0.9},
        {"Export to PNG", {}, T::exportToPng, "vt_src_open_export_png", "vt_adhoc_export_png", "", {}, false,
         "Export to PNG (from <table>)", "", 520, 0.85},
    };
}

// Sets the texts for the output name by type, after the rows are built, so the rows stay short and
// the other kinds keep the defaults declared in AdhocTaskKind.
std::vector<AdhocTaskKind> makeKindsWithOutputTexts() {
    std::vector<AdhocTaskKind> kinds = makeKinds();
    for (auto& kind : kinds) {
        if (kind.type == TaskType::sample) {
            kind.outputLabel = "Extract table name";
            kind.outputMissing = "Enter an extract table name";
        } else if (kind.type == TaskType::benfordAnalysis) {
            kind.outputHint = "e.g. Benford_<table>_Amount";
        } else if (kind.type == TaskType::flattenFile) {
            kind.outputLabel = "Flatten output table name";
            kind.outputMissing = "Enter a flatten output table name";
        }
    }
    return kinds;
}

using config_text::split;

// Sets the convention of the checks that follow: no value means accepted, a value is the message
// shown to the user.
std::optional<std::string> refuseUnless(bool ok, const char* message) {
    return ok ? std::nullopt : std::optional<std::string>(message);
}

// Looks only at what stands before the first "|": "amount|x" passes and " |x" is refused. Taking
// front() relies on split giving at least one part, even for an empty text.
std::optional<std::string> firstPartProblem(const std::string& config, const char* message) {
    return refuseUnless(!trim(split(config, '|').front()).empty(), message);
}

std::optional<std::string> flattenProblem(const std::string& config) {
    return firstPartProblem(config, "Select a field to flatten");
}

std::optional<std::string> exportPathProblem(const std::string& config) {
    return firstPartProblem(config, "Enter an export file path");
}

// A "fields:" part naming at least one field.
std::optional<std::string> runningTotalsProblem(const std::string& config) {
    // In "group:Region;fields:Amount, Qty" the second part matches, and dropping the 7 characters
    // of "fields:" leaves "Amount, Qty". A part such as "fields: ," names nothing, so the search
    // goes on and ends in the refusal.
    for (const std::string& part : split(config, ';')) {
        if (part.rfind("fields:", 0) != 0) continue;
        for (const std::string& name : split(part.substr(7), ','))
            if (!trim(name).empty()) return std::nullopt;
    }
    return std::string("Select at least one total field");
}

std::optional<std::string> defineFieldProblem(const std::string& config) {
    const auto definition = FieldDefinition::fromString(config);
    // A text that does not parse stops at the first test, before anything is read from it. A
    // static field then needs a source field, and any other field needs a formula; the name is
    // required for both.
    const bool ok = definition && !trim(definition->fieldName()).empty() &&
                    (definition->isStatic() ? !trim(definition->staticSourceField().value_or("")).empty()
                                            : !trim(definition->formula()).empty());
    return refuseUnless(ok, "Enter a valid field name and expression/source");
}

std::optional<std::string> setVariableProblem(const std::string& config) {
    // One row with both name and value is enough; rows that are half filled in do not cause a
    // refusal here.
    for (const SetVariableEntry& entry : parseSetVariableConfig(config))
        if (!trim(entry.name).empty() && !trim(entry.value).empty()) return std::nullopt;
    return std::string("Add at least one complete variable name/value row");
}

// Where an editor's captured value goes: the key read into the task's configuration, whether it is
// trimmed, the message when it is blank (none: no check) and whether the kind takes the filter.
// After the blank check, `check` looks at the value itself; Cleanse Fields also hands back its
// output name ("outputName").
struct CaptureRule {
    TaskType type;
    // Null for a kind with nothing to configure, such as Count; applyCapture then leaves inputData
    // alone and skips both checks.
    const char* key;
    bool trimmed;
    const char* blankMessage;
    bool takesFilter;
    std::optional<std::string> (*check)(const std::string& value) = nullptr;
    bool outputFromCapture = false;
};
// A kind without a row cannot be run from View Tables, so a new one needs a row here as well as in
// makeKinds. Where both the message and the check are missing, as for Duplicates or Summarize, the
// captured value is taken over as it is, even when empty.
const CaptureRule kCaptureRules[] = {
    {TaskType::count, nullptr, false, nullptr, true},
    {TaskType::total, "fieldConfig", false, "Select at least one numeric field to total", true},
    {TaskType::statistics, "fieldName", true, "Select a numeric field for statistics", true},
    {TaskType::benfordAnalysis, "fieldName", true, "Select a numeric field to analyze", false},
    {TaskType::duplicates, "fieldConfig", false, nullptr, false},
    {TaskType::summarize, "fieldConfig", false, nullptr, false},
    {TaskType::sequence, "fieldConfig", false, nullptr, false},
    {TaskType::crosstab, "fieldConfig", false, nullptr, false},
    {TaskType::comments, "commentText", false, "Enter at least one line of comment text", false},
    {TaskType::extractData, "selectedFields", false, nullptr, true},
    {TaskType::sortData, "sortConfig", false, "Add at least one sort field", false},
    {TaskType::defineField, "fieldConfig", true, "Configure the new field name and formula/source", false,
     &defineFieldProblem},
    {TaskType::setVariable, "variableConfig", false, nullptr, false, &setVariableProblem},
    {TaskType::runningTotals, "fieldConfig", false, nullptr, false, &runningTotalsProblem},
    {TaskType::flattenFile, "fieldConfig", false, nullptr, false, &flattenProblem},
    {TaskType::sample, "fieldConfig", false, nullptr, false},
    {TaskType::exportToExcel, "fieldConfig", false, nullptr, false, &exportPathProblem},
    {TaskType::exportToDelimited, "fieldConfig", false, nullptr, false, &exportPathProblem},
    {TaskType::exportToPng, "fieldConfig", false, nullptr, false, &exportPathProblem},
    {TaskType::cleanseFields, "fieldConfig", false, nullptr, false, nullptr, true},
};

// The pointer refers to an entry of the static array, so it stays valid for the whole run of the
// program. Null means that the type has no rule.
const CaptureRule* captureRuleFor(TaskType type) {
    for (const auto& entry : kCaptureRules)
        if (entry.type == type) return &entry;
    return nullptr;
}

// A missing key reads like an empty value, so one blank check covers an editor that sent nothing
// and one that sent blanks.
std::string captured(const std::map<std::string, std::string>& capture, const char* key) {
    const auto it = capture.find(key);
    return it == capture.end() ? std::string() : it->second;
}

// "1" when absent; 1 when not a number.
int leadingDigitCount(const std::map<std::string, std::string>& capture) {
    const auto it = capture.find("leadingDigitCount");
    if (it == capture.end()) return 1;
    try {
        size_t used = 0;
        const int value = std::stoi(trim(it->second), &used);
        // std::stoi stops at the first character that is not part of the number, so the length it
        // used is compared with the whole text: "2" gives 2, while "2x" uses one character of two
        // and falls back to 1. Text without digits or a number out of range throws and also ends
        // as 1.
        return used == trim(it->second).size() ? value : 1;
    } catch (const std::exception&) {
        return 1;
    }
}

}  // namespace

// Writes the editor's answers into `run` and returns the reason when one is refused. A refusal can
// come after some members were already written, for instance a blank output name for Cleanse
// Fields after its configuration was stored, so a refused request must not be passed on to
// buildTasks.
std::optional<std::string> ViewTablesAdhoc::applyCapture(AdhocRunRequest& run,
                                                          const std::map<std::string, std::string>& capture) {
    const CaptureRule* rule = captureRuleFor(run.kind->type);
    if (!rule) return std::string("This task cannot be run from View Tables");
    if (rule->key) {
        std::string value = captured(capture, rule->key);
        if (rule->trimmed) value = trim(value);
        // Tests a trimmed copy whether or not the rule trims, so a sort configuration of blanks is
        // refused while a valid one keeps its spaces.
        if (rule->blankMessage && trim(value).empty()) return std::string(rule->blankMessage);
        if (rule->check)
            if (auto problem = rule->check(value)) return problem;
        // Benford Analysis needs two answers in one text, the field and the number of leading
        // digits, so they are encoded together here; for the other kinds the value is the
        // configuration.
        run.inputData = run.kind->type == TaskType::benfordAnalysis
                            ? encodeBenfordInputData(value, leadingDigitCount(capture))
                            : value;
    }
    // A missing filter is stored as an empty text, so clearing the filter in the editor replaces
    // whatever the request held before.
    if (rule->takesFilter) run.filter = trim(captured(capture, "filter"));
    if (rule->outputFromCapture) {
        run.outputTable = run.name = trim(captured(capture, "outputName"));
        if (run.outputTable.empty()) return run.kind->outputMissing;
    }
    // Define Field changes the viewed table itself.
    if (run.kind->type == TaskType::defineField) {
        // Runs at the end so that it overrides the output name that prepareRun may have stored
        // before calling this method. With an output table left in place, the request would name a
        // separate table.
        run.name = run.viewedTable;
        run.outputTable.clear();
    }
    return std::nullopt;
}

std::optional<std::string> ViewTablesAdhoc::prepareRun(AdhocRunRequest& run,
                                                        const std::optional<std::string>& outputName,
                                                        const std::map<std::string, std::string>& capture) {
    const auto checkOutput = [&run, &outputName]() -> std::optional<std::string> {
        // No output name means that the caller did not ask for one, which is different from a
        // blank name: the first leaves the request alone, the second is refused.
        if (!outputName) return std::nullopt;
        run.outputTable = trim(*outputName);
        run.name = run.outputTable;
        if (run.outputTable.empty()) return run.kind->outputMissing;
        return std::nullopt;
    };
    // Benford names its field before its output; the other kinds the other way round.
    const bool fieldFirst = run.kind->type == TaskType::benfordAnalysis;
    // The order decides which message the user sees when both answers are bad, because the second
    // step is skipped once the first has refused.
    std::optional<std::string> refused = fieldFirst ? applyCapture(run, capture) : checkOutput();
    if (!refused) refused = fieldFirst ? checkOutput() : applyCapture(run, capture);
    return refused;
}

// Builds from a saved task the map that an editor would have handed over. The key comes from the
// same CaptureRule that applyCapture reads, so a change of key in kCaptureRules reaches both sides
// at once.
std::map<std::string, std::string> ViewTablesAdhoc::captureFromSavedTask(const AdhocTaskKind& kind,
                                                                         const AnalyticsTask& saved) {
    std::map<std::string, std::string> capture{{"filter", saved.filter}};
    if (const CaptureRule* rule = captureRuleFor(kind.type); rule && rule->key) capture[rule->key] = saved.inputData;
    const std::string output = trim(saved.outputTableName);
    // Falls back to the task's own name when the saved output name is blank, so a task named
    // "Sorted" without an output table gives "Sorted".
    capture["outputName"] = output.empty() ? trim(saved.name) : output;
    return capture;
}

// Builds the two tasks an editor expects to find in a flow: an Open Table standing for the viewed
// table, and the task being edited. base.kind must point to a kind, as it is dereferenced without
// a test.
AdhocEditorFlow ViewTablesAdhoc::editorFlow(const AdhocRunRequest& base) {
    const AdhocTaskKind& kind = *base.kind;
    const TaskTypeStyle openStyle = TaskTypeInfo::getStyle(TaskType::openTable);
    AnalyticsTask source(kind.sourceId, openStyle.name, openStyle.icon, openStyle.color, base.viewedTable, {0, 0});
    source.inputData = base.viewedTable;
    source.outputTableName = base.viewedTable;
    source.setOutputFields(base.fields);
    // The link is stored three times, here, in the model's inputConnections and in the returned
    // TaskConnection, and all three must use the same pair of ids.
    source.outputConnections = {kind.modelId};

    // The editors' starting names and values.
    static const std::map<TaskType, std::string> names = {
        {TaskType::extractData, "Extract"},        {TaskType::sortData, "Sort"},
        {TaskType::exportToDelimited, "Export to CSV"}};
    const TaskTypeStyle style = TaskTypeInfo::getStyle(kind.type);
    const auto named = names.find(kind.type);
    // Starts from the short name in the map or else the kind's own name; Cleanse Fields replaces
    // it below.
    std::string name = named != names.end() ? named->second : kind.name;
    // For the viewed table "Sales" this gives "Sales_cleansed". It is also set as the output table
    // further down, since this kind returns its output name from the editor.
    if (kind.type == TaskType::cleanseFields) name = base.viewedTable + kind.outputSuffix;
    AnalyticsTask model(kind.modelId, style.name, style.icon, style.color, name, {0, 0});
    model.inputConnections = {kind.sourceId};
    model.setPrimaryInputFields(base.fields);
    model.inputFields = FieldListsByTask{{kind.sourceId, base.fields}};
    // Extract reads the viewed table without the viewer's filter (see sourceTableFor), so the
    // filter is handed to its editor as the starting text; otherwise the rows extracted would not
    // match the rows on screen.
    if (kind.type == TaskType::extractData) model.filter = base.activeWhere.value_or("");
    if (kind.type == TaskType::sortData) {
        model.setOutputFields(base.fields);  // its editor offers the fields a Sort hands on
        // With the fields Region and Amount the editor starts at "Region ASC". Without fields the
        // configuration stays blank, and applyCapture refuses it until a sort field is added.
        if (!base.fields.empty()) model.inputData = base.fields.front().name + " ASC";
    }
    if (kind.type == TaskType::cleanseFields) model.outputTableName = name;
    return {{source, model}, {TaskConnection(kind.sourceId, kind.modelId, openStyle.color)}};
}

std::vector<PaletteEntry> ViewTablesToolbarItems::items(AppMode mode) {
    // The order here is the order on the toolbar. The names are those the palette uses, so
    // "Crosstab" and "Export to Delimited" reach their kinds through the aliases in makeKinds.
    static const char* const order[] = {
        "Extract Data", "Sort Data",  "Join Table",     "Append",         "Export to Excel", "Export to Delimited",
        "Export to PNG", "Duplicates", "Summarize",     "Sequence",       "Crosstab",        "Count",
        "Total",         "Statistics", "Running Totals", "Flatten File",  "Define Field",    "Set Variable",
        "Python",        "Cleanse Fields", "Comments",  "Sample",         "Benford Analysis", "Visualization"};
    std::vector<PaletteEntry> out;
    for (const char* name : order) {
        // Python is left out in every mode, and the other names follow the ribbon's visibility for
        // the mode. A name the palette does not know is dropped on the next line without a
        // message.
        if (std::string_view(name) == "Python" || !TaskPalette::isRibbonTaskVisibleForMode(name, mode)) continue;
        if (const PaletteEntry* entry = TaskPalette::find(name)) out.push_back(*entry);
    }
    return out;
}

// Compares an item with the one before it, so the first item does not start a group: for the
// colours red, red, blue only index 2 gives true. An index past the end gives false.
bool ViewTablesToolbarItems::isColorGroupStart(const std::vector<PaletteEntry>& items, size_t index) {
    return index > 0 && index < items.size() && items[index].color != items[index - 1].color;
}

const std::vector<AdhocTaskKind>& AdhocTaskKind::all() {
    // Built on the first call and not changed afterwards, so a pointer handed out by find() stays
    // valid and a request can hold its kind as a plain pointer.
    static const std::vector<AdhocTaskKind> kinds = makeKindsWithOutputTexts();
    return kinds;
}

std::string AdhocTaskKind::outputHintFor(const std::string& table) const {
    std::string hint = outputHint;
    // Replaces the first "<table>", which is 7 characters long: for the table "Sales" the Benford
    // hint becomes "e.g. Benford_Sales_Amount". A hint without the marker comes back unchanged.
    if (const auto at = hint.find("<table>"); at != std::string::npos) hint.replace(at, 7, table);
    return hint;
}

std::string AdhocTaskKind::titleFor(const std::string& table) const {
    std::string text = title;
    if (const auto at = text.find("<table>"); at != std::string::npos) text.replace(at, 7, table);
    return text;
}

// Matches the name or an alias exactly, case included: "Export to Delimited" finds the row named
// "Export to CSV". Null covers names without a row, among them Join Table and Append, which have
// their own builders below.
const AdhocTaskKind* AdhocTaskKind::find(const std::string& displayName) {
    for (const auto& kind : all()) {
        if (kind.name == displayName) return &kind;
        for (const auto& alias : kind.aliases)
            if (alias == displayName) return &kind;
    }
    return nullptr;
}

std::string ViewTablesAdhoc::notAvailableMessage(const std::string& displayName) {
    return "\"" + displayName +
           "\" from View Tables is not available yet. Use the flow workspace to configure and run this task type.";
}

std::string ViewTablesAdhoc::pngNeedsBenfordMessage(const std::string& table) {
    return "Export to PNG from View Tables draws Benford Analysis results, and \"" + table +
           "\" holds none. Save a chart with Save as PNG in the visualization editor.";
}

// The one place that decides where the rows come from. buildTasks puts the answer into the Open
// Table task and buildSql creates the temporary table when the answer calls for it, so both must
// get the same request; otherwise the task would read a table that was not created.
std::string ViewTablesAdhoc::sourceTableFor(const AdhocRunRequest& request) {
    // Define Field changes the viewed table itself; editors with a filter apply it themselves; a
    // Benford picture shows the whole results table.
    const TaskType type = request.kind->type;
    const bool own = request.kind->filterInEditor || type == TaskType::defineField || type == TaskType::comments ||
                     type == TaskType::setVariable || type == TaskType::exportToPng;
    // A filter of blanks counts as none, because "WHERE ( )" with nothing inside does not parse.
    if (own || !request.activeWhere || trim(*request.activeWhere).empty()) return request.viewedTable;
    return kFilteredSource;
}

TaskModelList ViewTablesAdhoc::buildTasks(const AdhocRunRequest& request) {
    const AdhocTaskKind& kind = *request.kind;
    if (kind.type == TaskType::exportToPng) {
        // The viewed table already holds Benford results, so the flow that led to it is rebuilt:
        // source table, then the analysis that writes the viewed table, then the export. When the
        // request has no Benford details, they are made from the viewed table's name.
        const BenfordTableInfo info = request.benford.value_or(BenfordTableInfo{request.viewedTable});
        AnalyticsTaskModel open(kind.sourceId, info.sourceTable, TaskType::openTable,
                                {TaskConnectionModel(kPngBenfordId)}, info.sourceTable, Point{0, 0}, info.sourceTable);
        AnalyticsTaskModel benford(kPngBenfordId, request.viewedTable, TaskType::benfordAnalysis,
                                   {TaskConnectionModel(kind.modelId)},
                                   encodeBenfordInputData(info.analyzedField, info.leadingDigits), Point{0, 0},
                                   request.viewedTable);
        // The output table is empty because the result is a picture; its path travels in
        // inputData.
        AnalyticsTaskModel model(kind.modelId, request.name, kind.type, {}, request.inputData, Point{0, 0}, "");
        return {open, benford, model};
    }
    const std::string source = sourceTableFor(request);
    AnalyticsTaskModel open(kind.sourceId, source, TaskType::openTable, {TaskConnectionModel(kind.modelId)}, source,
                            Point{0, 0}, source);
    AnalyticsTaskModel model(kind.modelId, request.name, kind.type, {}, request.inputData, Point{0, 0},
                             request.outputTable);
    // Kinds with a filter of their own take it from the editor. For kinds that follow the viewer's
    // filter, the rows are already cut down in the temporary table, so nothing is set on the
    // model.
    if (kind.filterInEditor) model.filter = request.filter.value_or("");
    if (kind.type != TaskType::comments) model.availableFields = request.fields;
    return {open, model};
}

std::string ViewTablesAdhoc::buildSql(const AdhocRunRequest& request, const std::string& taskSql) {
    // Past this line the source is kFilteredSource, which sourceTableFor chooses only with a
    // filter that is present and not blank; that is what allows activeWhere to be dereferenced
    // below. OR REPLACE in the statement lets a second run in the same session take the place of
    // the first one's rows.
    if (sourceTableFor(request) != kFilteredSource) return taskSql;
    // The body passed the viewer's one-expression check; it stands on its own lines so a trailing
    // comment cannot swallow the parenthesis. A temporary table, not a view: generators that keep
    // the row order read its rowid, which a view has not.
    return "CREATE OR REPLACE TEMP TABLE " + quoteTableName(kFilteredSource) + " AS SELECT * FROM " +
           quoteTableName(request.viewedTable) + " WHERE (\n" + trim(*request.activeWhere) + "\n);\n\n" + taskSql;
}

void ViewTablesAdhoc::dropFilteredSource(DuckDbManager& manager) {
    // The "temp." prefix keeps the drop to temporary tables, so a project table with the same name
    // stays. Without an open database there is nothing to drop, and when no filtered run came
    // before, IF EXISTS makes this do nothing.
    if (manager.isOpen()) manager.execute(std::string("DROP TABLE IF EXISTS temp.") + quoteTableName(kFilteredSource));
}

TaskModelList ViewTablesAdhoc::buildAppendTasks(const std::vector<std::string>& order, const std::string& outputTable) {
    TaskModelList tasks;
    std::string inputs;
    for (size_t i = 0; i < order.size(); ++i) {
        // Ids come from the position, not the table name, so a table listed twice still gives two
        // separate sources.
        const std::string id = "vt_app_" + std::to_string(i);
        tasks.emplace_back(id, order[i], TaskType::openTable, std::vector<TaskConnectionModel>{TaskConnectionModel("vt_append_main")},
                           order[i], Point{0, 0}, order[i]);
        // The Append task reads its inputs from this list, in the given order: three tables give
        // "vt_app_0,vt_app_1,vt_app_2".
        inputs += (i ? "," : "") + id;
    }
    tasks.emplace_back("vt_append_main", outputTable, TaskType::append, std::vector<TaskConnectionModel>{}, inputs,
                       Point{0, 0}, outputTable);
    return tasks;
}

// Proposes the viewed table on the left and the first other table on the right. With A, B and C
// listed and B viewed the pair is B and A; when the viewed table is not in the list, it is A and
// B.
std::pair<std::string, std::string> ViewTablesAdhoc::initialJoinTables(const std::vector<std::string>& sorted,
                                                                       const std::string& viewedTable) {
    if (sorted.empty()) return {};
    const bool listed = std::find(sorted.begin(), sorted.end(), viewedTable) != sorted.end();
    const std::string left = listed ? viewedTable : sorted.front();
    for (const auto& name : sorted)
        if (name != left) return {left, name};
    // Reached when no listed name differs from the left one. A project with a single table then
    // proposes joining it with itself, so both sides are filled in.
    return {left, sorted.size() > 1 ? sorted[1] : left};
}

AnalyticsTask ViewTablesAdhoc::joinEditorTask() {
    const TaskTypeStyle style = TaskTypeInfo::getStyle(TaskType::joinTable);
    AnalyticsTask task(kJoinModelId, style.name, style.icon, style.color, "joined_result", {0, 0});
    task.inputData = kJoinStartConfig;
    return task;
}

TaskModelList ViewTablesAdhoc::buildJoinTasks(const std::string& left, const std::string& right,
                                              const std::string& config, const std::string& outputTable) {
    // Both sources are made the same way and connect to the join; only their ids tell left from
    // right, so swapping the two arguments swaps the sides of the join.
    const auto source = [](const char* id, const std::string& table) {
        return AnalyticsTaskModel(id, table, TaskType::openTable, {TaskConnectionModel(kJoinModelId)}, table,
                                  Point{0, 0}, table);
    };
    return {source(kJoinLeftId, left), source(kJoinRightId, right),
            AnalyticsTaskModel(kJoinModelId, outputTable, TaskType::joinTable, {}, config, Point{0, 0}, outputTable)};
}

std::vector<AclField> ViewTablesAdhoc::describeTableFields(DuckDbManager& manager, const std::string& dbPath,
                                                           const std::string& table) {
    // Kept in a named variable so that the project stays held until the query has returned; an
    // unnamed result would be destroyed at the end of this statement.
    const auto held = manager.holdProject(dbPath);
    return fieldsFromDescribe(manager.query("DESCRIBE " + quoteTableName(table)));
}

std::optional<BenfordTableInfo> ViewTablesAdhoc::benfordInfo(DuckDbManager& manager, const std::string& dbPath,
                                                             const std::string& table) {
    const auto held = manager.holdProject(dbPath);
    return TableMetadataRegistry::benfordInfoForTable(manager, table);
}

std::vector<std::string> ViewTablesAdhoc::sortedTableNames(std::vector<std::string> names) {
    // Names that differ only in case or in outer spaces compare as equal and keep the order they
    // came in, which a plain sort would not promise. The list is taken by value, so the caller's
    // own order is not touched.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return toLower(trim(a)) < toLower(trim(b));
    });
    return names;
}

std::vector<AclField> ViewTablesAdhoc::fieldsFromDescribe(const DbRows& rows) {
    std::vector<AclField> fields;
    for (const DbRow& row : rows) {
        std::optional<std::string> name;
        std::optional<std::string> type;
        for (size_t i = 0; i < row.size(); ++i) {
            const std::string column = toLower(row.columnName(i));
            // Accepts several headings for the name and for the type, in any case, so the rows
            // need not come from one particular form of the query.
            if (column == "column_name" || column == "name" || column == "column") name = dbValueText(row.value(i));
            if (column == "column_type" || column == "type" || column == "data_type") type = dbValueText(row.value(i));
        }
        // When no heading was recognised, the first cell is taken as the name and the second as
        // the type.
        if (!name && !row.empty()) {
            name = dbValueText(row.value(0));
            if (row.size() >= 2) type = dbValueText(row.value(1));
        }
        // A row without a name is skipped before the position is worked out, so positions run 1,
        // 2, 3 without gaps.
        if (!name || name->empty()) continue;
        const std::string full = type.value_or("VARCHAR");
        // Cuts the type at its first parenthesis for the category: "DECIMAL(18,2)" becomes
        // "DECIMAL", and a type without one is kept whole. The uncut text is still needed below
        // for the decimals.
        const std::string word = trim(full.substr(0, full.find('(')));
        const int position = static_cast<int>(fields.size()) + 1;
        // The decimals as a flow's Open Table reads them: without them a formula over a DECIMAL
        // column would be typed as a whole number and lose its fractions.
        fields.emplace_back(*name, normalizeAclFieldCategory(word), position, 50,
                            open_table_fields::fieldFromDuckDbColumn(*name, full).decimals);
    }
    return fields;
}

bool ViewTablesAdhoc::isBenfordNumericType(const std::string& type) {
    const std::string t = toLower(trim(type));
    // Looks for the word anywhere in the type, so "BIGINT" matches through "int" and
    // "DECIMAL(18,2)" through "decimal", whatever their size or precision.
    for (const char* word : {"int", "double", "float", "decimal", "numeric", "real", "number", "money"})
        if (t.find(word) != std::string::npos) return true;
    return t == "print";
}

std::string ViewTablesAdhoc::formatLogScalar(const DbValue& value) {
    if (isNull(value)) return "NULL";
    if (const auto* text = std::get_if<std::string>(&value)) {
        std::string quoted = "'";
        // Doubles each quote as SQL does, so O'Brien is logged as 'O''Brien'. The quotes also tell
        // the text 'NULL' from a missing value, which is logged bare.
        for (char c : *text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        return quoted + "'";
    }
    return dbValueText(value);
}

std::vector<std::string> ViewTablesAdhoc::resultLogLines(const std::string& label, const std::string& table,
                                                         const DbRows& rows,
                                                         const std::optional<std::string>& readError) {
    std::vector<std::string> lines{"-- " + label + " ad-hoc results (table: " + table + ")"};
    // A failed read leaves no rows, so the log then shows the error followed by the "no rows"
    // line.
    if (readError) lines.push_back("--   <unable to read " + table + ": " + *readError + ">");
    if (rows.empty()) {
        lines.push_back("--   <no rows produced>");
        return lines;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        // Rows are numbered only when there are several: one row reads "--   record_count=42",
        // while two rows begin with "--   row 1: " and "--   row 2: ".
        std::string text = rows.size() > 1 ? "row " + std::to_string(r + 1) + ": " : "";
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (c > 0) text += ", ";
            text += rows[r].columnName(c) + "=" + formatLogScalar(rows[r].value(c));
        }
        lines.push_back("--   " + text);
    }
    return lines;
}

// In the order the task sets them, which is the order the dialog lists them in.
std::vector<std::string> ViewTablesAdhoc::featuredVariableNames(const DbRows& rows, const std::string& label) {
    if (label == "Count") return {"vCount"};
    if (label == "Statistics")
        return {"vRecordCount", "vMin", "vMax", "vAvg", "vSum", "vMedian", "vMode", "vStdDev", "vVariance"};
    std::vector<std::string> names;
    // Count and Statistics have fixed names above, while Total's depend on how many fields were
    // totalled, so they are read from the result rows. Any other label has no variables to list.
    if (label != "Total") return names;
    for (const DbRow& row : rows) {
        const DbValue* value = row.findIgnoringCase("variable_name");
        if (!value || isNull(*value)) continue;
        const std::string name = trim(dbValueText(*value));
        // Searches the list itself and uses no set, so a repeated name is dropped and the order of
        // first appearance stays.
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

std::string ViewTablesAdhoc::resultLogSqlEntry(const std::string& label, const std::string& sql) {
    // The line break ends the comment; without it the "--" would swallow the first line of the
    // SQL.
    return "-- " + label + " ad-hoc SQL (executed via View Tables)\n" + sql;
}

// Reads the result table once, logs what it found and returns the rows to the caller. Neither a
// failed read nor a failed log entry is thrown, so the caller may get an empty list and must not
// take that as proof that the table is empty.
DbRows ViewTablesAdhoc::logResults(DuckDbManager& manager, const std::string& dbPath, const std::string& sql,
                                   const std::string& table, const std::string& label, std::ostream& diagnostics) {
    const auto held = manager.holdProject(dbPath);
    DbRows rows;
    std::optional<std::string> readError;
    try {
        rows = manager.query("SELECT * FROM " + quoteTableName(table));
    } catch (const std::exception& error) {
        // Keeps the reason as text, so the SQL that ran is still logged with an explanation in
        // place of the rows.
        readError = error.what();
    }
    if (SqlLogger* logger = manager.logger()) {
        try {
            const auto write = [&](const std::string& text, const std::optional<std::string>& summary) {
                const int64_t id = logger->logBefore(kLogSource, text);
                // A negative id means that no entry was made, so there is nothing to complete.
                // Throwing also ends the loop over the result lines, and one message goes to the
                // diagnostics instead of one for each line.
                if (id < 0) throw std::runtime_error("the entry could not be written");
                logger->completeEntry(0, id, summary, 0, "success");
            };
            // The SQL goes in first so that the result lines follow the statement they belong to;
            // each line is an entry of its own.
            write(resultLogSqlEntry(label, sql), label + " ad-hoc executed");
            for (const auto& line : resultLogLines(label, table, rows, readError)) write(line, std::nullopt);
        } catch (const std::exception& error) {
            diagnostics << "[ViewTablesAdhoc] could not append result log: " << error.what() << "\n";
        }
    }
    return rows;
}

}  // namespace fernhollow
