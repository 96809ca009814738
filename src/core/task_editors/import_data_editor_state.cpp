/*
 * Manages the editing of an import task across several source kinds, from the stored input text to
 * the arguments of a save. CSV and Parquet share a path and a field list, while the other kinds
 * each keep their JSON, fields and table name in a slot of their own. The constructor decodes the
 * input text to find the kind and loads the matching values. setKind() discards what belongs to
 * other kinds, and the apply methods take in the result of a settings dialog. summary(),
 * tableNameLine() and canSave() read this state, and saveArguments() encodes it; a caller checks
 * canSave() first.
 */
#include "core/task_editors/import_data_editor_state.h"

#include <map>
#include <regex>

#include "core/utils/config_text.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_generators/parquet_import_sql.h"
#include "core/sql_generators/wizard_import_config.h"

namespace fernhollow {

namespace {

using config_text::isBlank;
using config_text::trim;

// Kind name <-> stored code of the kinds a wizard configures.
const std::map<std::string, std::string>& codeOfKind() {
    // One table serves both directions: parsing searches it by code and encoding by kind. It is
    // built on the first call.
    static const std::map<std::string, std::string> codes = {
        {import_kind::printReport, "PRINT_REPORT"}, {import_kind::excel, "EXCEL"},
        {import_kind::restApi, "REST_API"},         {import_kind::json, "JSON"},
        {import_kind::googleSheets, "GOOGLE_SHEETS"}, {import_kind::odbc, "ODBC"},
    };
    return codes;
}

// slot() returns null for these two kinds, so this test decides whether a slot may be
// dereferenced.
bool isFileKind(const std::string& kind) {
    return kind == import_kind::csv || kind == import_kind::parquet;
}

}  // namespace

// The tests run from the most specific form to the least: an exact wizard code, the "CSV|" prefix,
// the Parquet form, and last a bare path. A wizard code carries no path, since the settings of
// those kinds are stored as separate JSON.
ImportDataInitialInput parseImportDataInitialInput(const std::string& inputData) {
    ImportDataInitialInput input;
    for (const auto& [kind, code] : codeOfKind()) {
        if (inputData == code) {
            input.kind = kind;
            return input;
        }
    }
    if (config_text::startsWith(inputData, "CSV|")) {
        if (auto csv = decodeCsvImportTaskInputData(inputData)) {
            input.path = csv->path;
            input.delimiter = csv->delimiter;
            input.linesToIgnore = csv->ignoreRows;
            input.header = csv->header;
            input.shape = csv->shape;
        }
        // A "CSV|" text that does not decode returns the defaults; falling through would take the
        // whole encoded text for a path.
        return input;
    }
    if (auto parquet = decodeParquetImportTaskInputData(inputData)) {
        input.kind = import_kind::parquet;
        input.path = *parquet;
        return input;
    }
    // The kind and the CSV settings stay at their defaults for a bare path.
    input.path = inputData;
    return input;
}

std::string encodeImportDataInput(const std::string& kind, const std::string& path, const std::string& delimiter,
                                  int linesToIgnore, bool header, const CsvTextShape& shape) {
    // For a wizard kind the code is the whole text, and the path and CSV arguments are ignored. A
    // kind that is neither in the table nor Parquet is encoded as CSV.
    if (auto code = codeOfKind().find(kind); code != codeOfKind().end()) return code->second;
    if (kind == import_kind::parquet) return encodeParquetImportTaskInputData(path);
    return encodeCsvImportTaskInputData(path, delimiter, linesToIgnore, header, shape);
}

bool isCsvPlaceholderTableName(const std::string& tableName, const std::string& taskName) {
    const std::string name = trim(tableName);
    if (name.empty() || name == "imported_csv") return true;
    // Matches the whole name in any letter case: "Task12" and "task12" count as placeholders,
    // "Task12b" does not. The expression is static so that it is compiled once.
    static const std::regex taskTable(R"(^Task\d+$)", std::regex::icase);
    if (std::regex_match(name, taskTable)) return true;
    const std::string safe = gentext::autoTaskTableName(taskName);
    return !safe.empty() && name == safe;
}

ImportDataEditorState::ImportDataEditorState(const Inputs& inputs) : taskName_(inputs.taskName), mode_(inputs.mode) {
    const ImportDataInitialInput initial = parseImportDataInitialInput(inputs.inputData);
    // storedKind_ keeps the kind the task was opened with; setKind() changes only kind_, and
    // offeredKinds() relies on the difference.
    kind_ = storedKind_ = initial.kind;
    path_ = initial.path;
    delimiter_ = initial.delimiter;
    linesToIgnore_ = initial.linesToIgnore;
    header_ = initial.header;
    shape_ = initial.shape;
    fileFields_ = inputs.outputFields;
    // Loaded for every kind, so wizardConfigJson() can return it until setKind() picks another
    // kind than Excel.
    excel_.json = inputs.excelImportJson;
    const std::string outputTable = trim(inputs.outputTableName);
    // Missing or blank JSON, or JSON without a table name, gives the empty text.
    auto tableOf = [](const std::optional<std::string>& json) {
        return json && !isBlank(*json) ? wizardConfigTableName(*json).value_or("") : std::string();
    };
    if (kind_ == import_kind::excel) {
        excel_.fields = inputs.outputFields;
        excel_.tableName = tableOf(excel_.json);
    } else if (kind_ == import_kind::csv) {
        // A placeholder leaves csvTableName_ empty, so tableNameLine() does not show it as a name
        // the user set.
        if (!isCsvPlaceholderTableName(outputTable, inputs.taskName)) csvTableName_ = outputTable;
    } else if (kind_ == import_kind::parquet) {
        parquetTableName_ = outputTable;
    } else if (kind_ == import_kind::printReport) {
        // Print Report takes its table name from the task's output table, not from its JSON as the
        // other wizards do.
        printReport_ = {inputs.printReportJson, inputs.outputFields, outputTable};
    } else {
        // Google Sheets is the final fallback. A wizard kind added to codeOfKind() needs a branch
        // here and an entry in slot(), because the result of slot() is dereferenced unchecked.
        const std::optional<std::string>& json = kind_ == import_kind::restApi ? inputs.restApiImportJson
                                                 : kind_ == import_kind::json  ? inputs.jsonImportJson
                                                 : kind_ == import_kind::odbc  ? inputs.odbcImportJson
                                                                               : inputs.googleSheetsImportJson;
        *slot(kind_) = {json, inputs.outputFields, tableOf(json)};
    }
}

ImportDataEditorState::WizardSlot* ImportDataEditorState::slot(const std::string& kind) {
    // The cast to const selects the other overload, so the kind lookup is written once. Removing
    // const from the result is valid because this object is not const here.
    return const_cast<WizardSlot*>(static_cast<const ImportDataEditorState*>(this)->slot(kind));
}

const ImportDataEditorState::WizardSlot* ImportDataEditorState::slot(const std::string& kind) const {
    if (kind == import_kind::excel) return &excel_;
    if (kind == import_kind::restApi) return &restApi_;
    if (kind == import_kind::json) return &json_;
    if (kind == import_kind::googleSheets) return &googleSheets_;
    if (kind == import_kind::odbc) return &odbc_;
    if (kind == import_kind::printReport) return &printReport_;
    return nullptr;
}

std::vector<std::string> ImportDataEditorState::offeredKinds() const {
    std::vector<std::string> kinds = {import_kind::excel, import_kind::csv, import_kind::printReport};
    if (mode_ == AppMode::Fernhollow) {
        for (const char* kind : {import_kind::parquet, import_kind::json, import_kind::googleSheets,
                                 import_kind::restApi, import_kind::odbc}) {
            kinds.push_back(kind);
        }
    } else if (std::find(kinds.begin(), kinds.end(), storedKind_) == kinds.end()) {
        // Outside Fernhollow mode three kinds are offered, plus the stored one: a task opened as
        // JSON still finds its own kind in the list.
        kinds.push_back(storedKind_);
    }
    return kinds;
}

// Values of the kinds left behind are dropped, so going from Excel to JSON and back finds an empty
// Excel slot. A change between CSV and Parquet keeps the path and fields, because both use them.
// The delimiter, header and other CSV settings stay through any change.
void ImportDataEditorState::setKind(const std::string& kind) {
    kind_ = kind;
    for (const char* other :
         {import_kind::excel, import_kind::restApi, import_kind::json, import_kind::googleSheets, import_kind::odbc}) {
        if (kind != other) *slot(other) = {};
    }
    if (!isFileKind(kind)) {
        path_.clear();
        fileFields_.clear();
    }
    if (kind != import_kind::csv) csvTableName_.clear();
    if (kind != import_kind::parquet) parquetTableName_.clear();
    if (kind != import_kind::printReport) printReport_ = {};
}

bool ImportDataEditorState::needsCsvFieldDetection() const {
    // True for a CSV path stored without fields; a result with fields from applyCsvResult() ends
    // it.
    return kind_ == import_kind::csv && !path_.empty() && fileFields_.empty();
}

// kind_ is not touched, so the caller selects CSV through setKind(). Doing that afterwards from
// another kind is harmless to the CSV table name, but choosing a different kind clears it.
void ImportDataEditorState::applyCsvResult(const std::string& path, const std::string& delimiter,
                                           const std::string& tableName, FieldList fields, int linesToIgnore,
                                           bool header, const CsvTextShape& shape) {
    path_ = path;
    delimiter_ = delimiter;
    csvTableName_ = tableName;
    fileFields_ = std::move(fields);
    linesToIgnore_ = linesToIgnore;
    header_ = header;
    shape_ = shape;
}

void ImportDataEditorState::applyParquetResult(const std::string& path, const std::string& tableName,
                                               FieldList fields) {
    path_ = path;
    parquetTableName_ = tableName;
    fileFields_ = std::move(fields);
}

std::optional<std::string> ImportDataEditorState::wizardConfigJson(const std::string& kind) const {
    const WizardSlot* held = slot(kind);
    return held ? held->json : std::nullopt;
}

void ImportDataEditorState::applyWizardResult(const std::string& kind, const std::string& configJson,
                                              const std::string& tableName, FieldList fields) {
    // The whole slot is replaced, so no fields or table name from an earlier result remain. A file
    // kind has no slot and the call does nothing.
    if (WizardSlot* target = slot(kind)) *target = {configJson, std::move(fields), tableName};
}

std::string ImportDataEditorState::summary() const {
    if (kind_ == import_kind::csv) {
        return path_.empty() ? "No file chosen. Click Settings to set file and delimiter." : path_;
    }
    if (kind_ == import_kind::parquet) {
        return path_.empty() ? "No file chosen. Click Settings to select a Parquet file." : path_;
    }
    // Returns before the slot is looked at, so Print Report shows the same text whether or not it
    // is configured.
    if (kind_ == import_kind::printReport) return "Use Settings to open the Print Report import wizard.";
    const WizardSlot* current = slot(kind_);
    if (current && current->json && !isBlank(*current->json)) {
        return kind_ + " configured (table: " + (current->tableName.empty() ? "\u2014" : current->tableName) +
               "). Use Settings to change.";
    }
    if (kind_ == import_kind::restApi) return "Use Settings to configure the REST API import wizard and click Save.";
    return "Use Settings to open the " + kind_ + " import wizard and click Save.";
}

std::string ImportDataEditorState::tableNameLine() const {
    // The last branch yields a temporary, which makes the whole conditional a temporary string;
    // binding it to a const reference keeps it alive until the function returns.
    const std::string& name = kind_ == import_kind::csv       ? csvTableName_
                              : kind_ == import_kind::parquet ? parquetTableName_
                                                              : std::string();
    return name.empty() ? std::string() : "Table name: " + name + " (set in Settings)";
}

// Needs a task name plus a file path, or plus non-blank JSON for a wizard kind. Missing fields or
// an empty table name do not prevent a save.
bool ImportDataEditorState::canSave() const {
    if (trim(taskName_).empty()) return false;
    if (isFileKind(kind_)) return !path_.empty();
    const WizardSlot* current = slot(kind_);
    return current && current->json && !isBlank(*current->json);
}

ImportDataEditorState::SaveArguments ImportDataEditorState::saveArguments() const {
    SaveArguments out;
    out.name = taskName_;
    out.config = encodeImportDataInput(kind_, path_, delimiter_, linesToIgnore_, header_, shape_);
    if (isFileKind(kind_)) {
        out.fields = fileFields_;
        // csvOutputTableName carries the table name for Parquet as well as for CSV.
        out.results.csvOutputTableName = kind_ == import_kind::csv ? csvTableName_ : parquetTableName_;
        return out;
    }
    // Requires kind_ to be one of the six kinds slot() knows, as the pointer is not checked.
    const WizardSlot& current = *slot(kind_);
    out.fields = current.fields;
    // Only the pair of the current kind is filled; the results of the other kinds keep their
    // defaults.
    ImportDataSaveResults& r = out.results;
    if (kind_ == import_kind::excel) {
        r.excelImportJson = current.json, r.excelOutputTableName = current.tableName;
    } else if (kind_ == import_kind::restApi) {
        r.restApiImportJson = current.json, r.restApiOutputTableName = current.tableName;
    } else if (kind_ == import_kind::json) {
        r.jsonImportJson = current.json, r.jsonOutputTableName = current.tableName;
    } else if (kind_ == import_kind::googleSheets) {
        r.googleSheetsImportJson = current.json, r.googleSheetsOutputTableName = current.tableName;
    } else if (kind_ == import_kind::odbc) {
        r.odbcImportJson = current.json, r.odbcOutputTableName = current.tableName;
    } else {
        r.printReportJson = current.json, r.printOutputTableName = current.tableName;
    }
    return out;
}

}  // namespace fernhollow
