// Text Input, Input Data and Output Data: the tools that bring data in or write it out.
#include <limits>
#include <set>

#include "core/alteryx_import/alteryx_config_reader.h"
#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_text_input_table.h"
#include "core/alteryx_import/alteryx_tool_mapping.h"
#include "core/flow_canvas/flow_snap_grid.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel_import_config.h"
#include "core/models/cleanse_fields_config.h"
#include "core/models/export_delimited_config.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow::alteryx_mappings {

namespace {

using Json = nlohmann::ordered_json;
using config_text::endsWith;
using config_text::startsWith;
using config_text::toLower;
using config_text::trim;

constexpr const char* kOutputWithoutPath = "Imported from Alteryx Output — set path in QXJ.";
constexpr const char* kDefaultSheet = "Sheet1";
// The endings an Export to Delimited writes as Alteryx wrote them.
const std::set<std::string> kDelimitedExtensions = {".csv", ".txt", ".tsv", ".dat", ".psv", ".tab"};

// The last component of a path written with either separator.
std::string lastPathComponent(const std::string& path) {
    // Takes the last separator of either kind, so "C:\data/in.csv" gives "in.csv"; a path that
    // ends in a separator gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutExtension(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    // A dot in first place belongs to the name, so ".profile" stays whole, and "a.b.csv" loses
    // only ".csv". Pass a file name, not a path: in "v1.2/out" the last dot is the folder's.
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// A drive letter, a root or a share: the path does not depend on where the workflow is.
bool isAbsoluteSetting(const std::string& path) {
    if (path.empty()) return false;
    // One leading separator is enough, which also covers shares, since they start with two.
    if (path[0] == '/' || path[0] == '\\') return true;
    const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
    // Only the letter and the colon are tested, so "C:data" counts as absolute too and is not
    // joined to the workflow's folder.
    return path.size() >= 2 && letter && path[1] == ':';
}

}  // namespace

std::optional<std::string> alteryxInputFilePath(const std::string& fileSetting,
                                                const std::optional<std::filesystem::path>& workflowFolder) {
    // What follows "|||" is a sheet or a query, not part of the path. Without the mark, find gives
    // npos and substr keeps the whole setting.
    std::string path = trim(fileSetting.substr(0, fileSetting.find("|||")));
    // "odbc:...", "aka:..." and the like name a connection, not a file.
    const std::size_t colon = path.find(':');
    // A colon at index 1 follows a drive letter, as in "C:\in.csv"; at any other index, such as 4
    // in "odbc:", it marks a connection, and the caller gets none.
    if (path.empty() || (colon != std::string::npos && colon != 1)) return std::nullopt;
    if (isAbsoluteSetting(path) || !workflowFolder) return path;
    // Backslashes are separators only on Windows, so they become "/" before the join.
    // lexically_normal then resolves ".." by text alone, without the disk: "/work/flows" and
    // "..\data\in.csv" give "/work/data/in.csv".
    const std::filesystem::path relative(config_text::replaceAll(path, "\\", "/"));
    return (*workflowFolder / relative).lexically_normal().generic_string();
}

Json mapTextInput(const AlteryxMappingContext& context) {
    // The tool's typed-in rows travel inside the task as JSON, so no file is read here. One
    // generated table name serves as both input and output, which makes the task open the very
    // table it defines.
    const AlteryxTextInputTable table =
        AlteryxTextInputTable::fromConfigurationXml(context.tool.configXml, context.tool.annotation);
    AlteryxTaskSpec spec = context.spec("Open Table");
    spec.inputData = alteryxTextInputTableName("Flow", context.taskId);
    spec.outputTableName = spec.inputData;
    spec.outputFieldList = table.toAclFields();
    spec.alteryxTextInputJson = table.toJsonString();
    return AlteryxTaskBuilder::task(spec);
}

// The delimiter an Output Data tool writes with, as its settings spell it ("\t" a tab, "\0" none).
std::string outputDelimiterSetting(const std::optional<std::string>& configXml) {
    // The tag is looked up first in the spelling "Delimeter", then as "Delimiter"; a comma stands
    // in when neither is there. The value stays as spelled so that delimitedDifferences can still
    // tell "\0" from a real comma.
    return AlteryxConfigReader::tagText(configXml, "Delimeter")
        .value_or(AlteryxConfigReader::tagText(configXml, "Delimiter").value_or(","));
}

// The delimiter the export task writes with: the tool's, or a comma where the tool writes none.
std::string outputDelimiter(const std::optional<std::string>& configXml) {
    const std::string delimiter = outputDelimiterSetting(configXml);
    // The setting holds two characters, a backslash and a "t", which become one real tab here.
    if (delimiter == "\\t") return "\t";
    return delimiter.empty() || delimiter == "\\0" ? std::string(",") : delimiter;
}

// What the export to delimited text writes otherwise than the tool, as sentences' parts.
std::vector<std::string> delimitedDifferences(const std::optional<std::string>& configXml) {
    using R = AlteryxConfigReader;
    std::vector<std::string> differences;
    // This tests the raw setting, because outputDelimiter has already turned "\0" into a comma and
    // the difference could no longer be seen.
    if (outputDelimiterSetting(configXml) == "\\0") {
        differences.push_back("Alteryx writes each record as one field without a delimiter, the task separates the "
                              "fields by commas");
    }
    const auto header = R::tagText(configXml, "HeaderRow");
    // A missing HeaderRow adds no difference; only an explicit "false", in any letter case, does.
    if (header && toLower(trim(*header)) == "false") {
        differences.push_back("Alteryx writes no header row, the task writes one");
    }
    if (R::flagTrue(configXml, "ForceQuotes")) {
        differences.push_back("Alteryx puts every field in quotes, the task only those that hold the delimiter, a "
                              "quote or a line break");
    }
    const std::string codePage = trim(R::tagText(configXml, "CodePage").value_or(""));
    // 65001 is the Windows number for UTF-8, which is what the task writes, so neither it nor a
    // missing code page is a difference.
    if (!codePage.empty() && codePage != "65001") {
        differences.push_back("Alteryx writes code page " + codePage + ", the task UTF-8");
    }
    const auto lineEnds = R::tagText(configXml, "LineEndStyle");
    if (lineEnds && toLower(trim(*lineEnds)) == "crlf") {
        differences.push_back("Alteryx ends lines with CRLF, the task with LF");
    }
    return differences;
}

// The file the export task writes: its path with ".csv" for the extension.
std::string writtenCsvPath(const std::string& path) {
    const std::string fileName = lastPathComponent(path);
    // Cutting the file name's length off the end keeps the folder with its separator:
    // "out/report.tsv" becomes "out/" + "report" + ".csv". A name without an extension gains one.
    return path.substr(0, path.size() - fileName.size()) + withoutExtension(fileName) + ".csv";
}

Json mapFileOutput(const AlteryxMappingContext& context) {
    const auto& config = context.tool.configXml;
    // The File element's value attribute comes first, then its text, and last the tool's
    // annotation.
    std::string path = AlteryxConfigReader::attribute(config, "File", "value")
                           .value_or(AlteryxConfigReader::tagText(config, "File").value_or(context.tool.annotation));
    path = trim(path.substr(0, path.find("|||")));  // a workbook's sheet follows "|||"
    // A relative path is the workflow's own, as for its inputs; a connection stays as written.
    const std::size_t colon = path.find(':');
    // The colon test is the one alteryxInputFilePath makes, so a connection never reaches it here.
    // The one setting it can still refuse is an empty one, and then path stays empty for the check
    // below.
    if (context.workflowFolder && (colon == std::string::npos || colon == 1)) {
        if (auto resolved = alteryxInputFilePath(path, *context.workflowFolder)) path = *resolved;
    }
    const std::string lower = toLower(path);
    // The sheet was cut off above, so the extension really is at the end; "book.xlsx|||Sheet2"
    // would not match otherwise.
    const bool excel = endsWith(lower, ".xlsx") || endsWith(lower, ".xls");
    AlteryxTaskSpec spec = context.spec(excel ? "Export to Excel" : "Export to Delimited");
    spec.exportFilename = path;
    if (path.empty()) {
        // The placeholder goes into the input data only. The export filename stays empty, and that
        // is what classifyFileOutput looks at to ask for a path.
        spec.inputData = kOutputWithoutPath;
    } else if (excel) {
        spec.inputData = path;
    } else {
        // The task writes "<path>.csv": the name without its ".csv", and the tool's delimiter.
        ExportDelimitedConfig delimited;
        const std::string fileName = lastPathComponent(path);
        // The difference of the two sizes is the extension with its dot. For "out/report.csv" that
        // is 10 - 6 = 4, so 14 - 4 leaves the 10 characters "out/report".
        delimited.path = path.substr(0, path.size() - (fileName.size() - withoutExtension(fileName).size()));
        delimited.delimiter = outputDelimiter(config);
        spec.inputData = delimited.toText();
    }
    return AlteryxTaskBuilder::task(spec);
}

// Judges the finished task, not only the tool, so the notes show the path after it was resolved
// against the workflow's folder. The checks run from the gravest to the mildest and the first that
// applies returns: no path, a connection, delimited differences, a lost sheet. What passes them
// all is a direct mapping.
AlteryxClassification classifyFileOutput(const AlteryxToolNode& tool, const Json& task) {
    const std::string path = task.value("exportFilename", std::string());
    if (config_text::isBlank(path)) {
        return {"No export path found — set destination before running.", AlteryxImportOutcome::needsAttention};
    }
    // The setting is read again from the tool because mapFileOutput cut the "|||" part off the
    // task's path, and the sheet check at the end needs it.
    const std::string setting = AlteryxConfigReader::attribute(tool.configXml, "File", "value")
                                    .value_or(AlteryxConfigReader::tagText(tool.configXml, "File").value_or(path));
    const std::string lower = toLower(path);
    // Searching for separators along with the dot keeps a folder's dot from passing as an
    // extension: in "v1.2/out" the last hit is the "/", so the extension is empty.
    const std::size_t dot = lower.find_last_of("./\\");
    const std::string extension = dot == std::string::npos || lower[dot] != '.' ? std::string() : lower.substr(dot);
    // mapFileOutput leaves connections as written, so the prefix is still there to test. The note
    // quotes only what stands before the colon and leaves out the rest of the connection text.
    if (startsWith(lower, "odbc:") || startsWith(lower, "aka:") || startsWith(lower, "oci:")) {
        return {"Writes to a database connection (" + path.substr(0, path.find(':')) +
                    "), not a file: the export task would write a file of that name. Choose an export and its path.",
                AlteryxImportOutcome::needsAttention};
    }
    const bool delimited = task.value("type", std::string()) == "Export to Delimited";
    if (delimited) {
        // Every difference at once, and the file the run will write.
        const std::string written = writtenCsvPath(path);
        std::string note;
        // An unlisted extension means another file format, so the note speaks of the format. A
        // listed one other than ".csv" means only that the file gets another name: "out/sales.tsv"
        // is written as "out/sales.csv".
        if (!kDelimitedExtensions.count(extension)) {
            const std::string format = extension == ".yxdb" ? "an Alteryx database file (.yxdb)"
                                       : extension.empty() ? "a file without an extension"
                                                           : "a " + extension + " file";
            note = "Alteryx writes " + format + " here (" + lastPathComponent(path) + "); the converted task writes "
                   "delimited text to " + written + ".";
        } else if (extension != ".csv") {
            note = "Alteryx writes " + lastPathComponent(path) + "; the converted task writes " +
                   lastPathComponent(written) + " beside it (" + written +
                   "): an export to delimited text always ends in .csv.";
        }
        const std::vector<std::string> differences = delimitedDifferences(tool.configXml);
        if (!differences.empty()) {
            // A ".csv" path has no note yet, so the differences need an opening sentence that
            // names the file.
            if (note.empty()) note = "The converted task writes " + written + ".";
            note += " " + config_text::join(differences, "; ") + ".";
        }
        if (!note.empty()) {
            return {note + " Change the export, or the file after the run.", AlteryxImportOutcome::needsAttention};
        }
    }
    // Reached by Excel exports and by ".csv" exports without differences. The 3 skips the "|||"
    // itself.
    if (const std::size_t sheet = setting.find("|||"); sheet != std::string::npos) {
        return {"Export path imported; the sheet " + trim(setting.substr(sheet + 3)) +
                    " is not kept — set it in the export.",
                AlteryxImportOutcome::needsAttention};
    }
    return {"Export path imported.", AlteryxImportOutcome::mappedDirect};
}

std::optional<ExcelLineage> excelLineageFromMetaInfo(const std::optional<std::string>& configXml) {
    if (!configXml) return std::nullopt;
    // The character classes exclude the quote, which keeps the match inside one source attribute.
    // A source without ".xlsx" in it gives no lineage, and mapDbFileInput then takes its path
    // without an import task.
    static const ConfigRegex source(R"re(\bsource="File:\s*([^"]*\.xlsx[^"]*)")re", true);
    const auto match = source.search(*configXml);
    if (!match) return std::nullopt;
    // The attribute is XML text, so entities are decoded before the path and the sheet are cut out
    // of it.
    const std::string decoded = trim(AlteryxFieldSanitize::decodeXmlEntities(*match->group(1)));
    const std::size_t separator = decoded.find("|||");
    ExcelLineage lineage;
    lineage.path = trim(decoded.substr(0, separator));
    // The sheet ends at a second "|||" if there is one. With "book.xlsx|||`Sales$`" the steps
    // below leave "Sales".
    std::string sheet = separator == std::string::npos ? kDefaultSheet : trim(decoded.substr(separator + 3));
    if (const std::size_t next = sheet.find("|||"); next != std::string::npos) sheet = trim(sheet.substr(0, next));
    // Backticks go before the "$" test, because in "`Sales$`" the last character is a backtick and
    // the "$" would stay.
    sheet = config_text::replaceAll(sheet, "`", "");
    if (endsWith(sheet, "$")) sheet.pop_back();
    // A sheet that was only "$" or backticks is empty by now and gets the default name.
    lineage.sheet = sheet.empty() ? kDefaultSheet : sheet;
    return lineage;
}

std::string alteryxTypeToExcelKey(const std::string& type) {
    const std::string lower = toLower(type);
    // Both words must occur, so "DateTime" matches here, while a bare "Time" falls through to
    // "string".
    if (config_text::contains(lower, "date") && config_text::contains(lower, "time")) return "datetime";
    if (lower == "date") return "date";
    for (const char* part : {"int", "double", "float", "fixeddecimal", "byte"}) {
        // Matching by part covers each width at once, such as "Int16" and "Int64".
        if (config_text::contains(lower, part)) return "numeric";
    }
    return "string";
}

// The decimals a workbook column keeps for an Alteryx number type: none for whole numbers, and for
// Double and Float enough that the sheet's value arrives whole (Alteryx reads them as doubles).
int alteryxNumericDecimals(const std::string& type) {
    const std::string lower = toLower(type);
    if (config_text::contains(lower, "double") || config_text::contains(lower, "float")) return 15;
    if (config_text::contains(lower, "int") || config_text::contains(lower, "byte")) return 0;
    // The caller asks only about types that alteryxTypeToExcelKey calls numeric, so of those just
    // the fixeddecimal ones get this far.
    return 2;
}

namespace {

// The sheet's header texts (its first row, shared strings looked up), trimmed; none when the
// workbook or the sheet cannot be read.
std::optional<std::set<std::string>> sheetHeader(const std::string& path, const std::string& sheet) {
    std::set<std::string> header;
    try {
        const XlsxArchive archive = XlsxArchive::openFile(path);
        const XlsxWorkbookIndex index = XlsxWorkbookIndex::read(archive);
        const auto part = index.sheetPaths.find(sheet);
        // An unknown sheet gives none, not an empty set. The caller keeps all fields on none, but
        // with an empty set it would drop each of them as not in the workbook.
        if (part == index.sheetPaths.end() || !archive.findEntry(part->second)) return std::nullopt;
        const XlsxCellStyles styles = XlsxCellStyles::read(archive, index.stylesPath);
        const std::vector<std::string> shared =
            readSharedStrings(archive, index.sharedStringsPath, std::numeric_limits<long long>::max());
        XlsxSheetReader::stream(archive, part->second, styles, index.date1904,
                                [&](long long, std::vector<XlsxCell>& cells) {
                                    for (const auto& cell : cells) {
                                        // The index comes from the file, so it is checked against
                                        // the table's size before use; a cell with no valid index
                                        // gives its own text.
                                        const bool isShared = cell.sharedIndex >= 0 &&
                                                              cell.sharedIndex < static_cast<long long>(shared.size());
                                        header.insert(trim(isShared ? shared[static_cast<std::size_t>(cell.sharedIndex)] : cell.text));
                                    }
                                    // Returning false stops the reading, since the header is all
                                    // that is wanted from the sheet.
                                    return false;
                                });
    } catch (const std::exception&) {
        // A damaged workbook must not end the import; without a header the fields are taken as
        // declared.
        return std::nullopt;
    }
    return header;
}

}  // namespace

// Takes one of two ways. With an Excel lineage it emits an Import Data task that feeds an Open
// Table. Without one it emits the Open Table alone, followed by a Cleanse Fields task if names
// must change. Besides the tasks, the result carries what the user should hear about: a missing
// file, renamed fields, fields not in the workbook, a connection.
DbFileEmit mapDbFileInput(const AlteryxToolNode& tool, const std::string& taskId, const AlteryxCanvasFit& fit,
                          const std::optional<std::filesystem::path>& workflowFolder) {
    auto lineage = excelLineageFromMetaInfo(tool.configXml);
    const std::string file = AlteryxConfigReader::tagText(tool.configXml, "File").value_or(std::string());
    // The field declarations keep the path the workflow last ran with; the file setting is the
    // one Alteryx reads.
    const auto readPath = alteryxInputFilePath(file, workflowFolder);
    // Only the path is replaced; the sheet still comes from the field declarations.
    if (lineage && readPath) lineage->path = *readPath;
    const auto fields = AlteryxConfigReader::metaInfoFields(tool.configXml);
    std::vector<AclField> outputFields = AlteryxConfigReader::aclFieldsFromMetaInfo(fields);
    const Point position = fit.position(tool);

    DbFileEmit emit;
    emit.taskId = taskId;
    // The file setting is checked first and the lineage's path stands in for it. A connection
    // without lineage has neither, so no file is reported missing.
    const auto checked = readPath ? readPath : lineage ? std::optional<std::string>(lineage->path) : std::nullopt;
    if (workflowFolder && checked) {
        // With an error code is_regular_file does not throw; a path that cannot be examined counts
        // as missing.
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(*checked, ignored)) emit.missingFile = *checked;
    }
    AlteryxTaskSpec open;
    open.id = taskId;
    open.type = "Open Table";
    open.position = position;
    open.outputFieldList = outputFields;

    // Not only databases come this way: so does a file whose declarations name no ".xlsx" source.
    if (!lineage) {
        std::string table = !file.empty() ? lastPathComponent(file) : tool.annotation;
        const std::string setting = trim(file);
        if (!setting.empty() && !readPath) {
            // A database connection: its text (and whatever login it holds) names nothing here;
            // the table its query reads does.
            const std::size_t colon = setting.find(':');
            // Only the lowercased word before the colon is kept, "odbc" for "odbc:DSN=x"; without
            // a colon the result is empty.
            emit.connection = toLower(setting.substr(0, colon == std::string::npos ? 0 : colon));
            // Matches the name after FROM as a chain of parts joined by dots, each part quoted or
            // plain, such as "dbo"."Orders".
            static const ConfigRegex queried(R"re(\bFROM\s+((?:"[^"]+"|[A-Za-z0-9_$]+)(?:\s*\.\s*(?:"[^"]+"|[A-Za-z0-9_$]+))*))re",
                                             true);
            const std::size_t query = setting.find("|||");
            // Only the text after "|||" is searched, so the connection text before it can never
            // supply a table name.
            const auto match =
                query == std::string::npos ? std::nullopt : queried.search(std::string_view(setting).substr(query + 3));
            std::string name = match ? *match->group(1) : std::string();
            // Keeps the last part of a dotted name, so "dbo"."Orders" gives Orders once its quotes
            // are removed.
            if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos) name = name.substr(dot + 1);
            table = config_text::replaceAll(trim(name), "\"", "");
            if (table.empty()) table = trim(tool.annotation);
            // An overlong name is dropped, not shortened, and the default below takes its place.
            if (table.size() > 60) table.clear();
        }
        if (table.empty()) table = "Alteryx_Input";
        open.inputData = table;
        open.outputTableName = AlteryxTaskBuilder::sanitizeTableToken(table);
        // The table is loaded by hand with the file's own names; the later tasks read the plain
        // ones, which a rename right after it gives them.
        CleanseFieldsConfig renames;
        // The two lists run in step, so an index names the same field in both; the double bound
        // guards against one being shorter.
        for (std::size_t i = 0; i < fields.size() && i < open.outputFieldList.size(); ++i) {
            const std::string own = trim(fields[i].first);
            if (own == open.outputFieldList[i].name) continue;
            emit.renamed.emplace_back(own, open.outputFieldList[i].name);
            CleanseFieldConfig field;
            field.sourceFieldName = own;
            field.outputFieldName = open.outputFieldList[i].name;
            renames.fields.push_back(std::move(field));
            // Overwritten last, because the lines above still read the plain name from here. From
            // now on the Open Table declares the file's own name and the rename task gives the
            // plain one.
            open.outputFieldList[i].name = own;
        }
        emit.tasks.push_back(AlteryxTaskBuilder::task(open));
        if (!renames.fields.empty()) {
            AlteryxTaskSpec named;
            named.id = taskId + "_Names";
            named.type = "Cleanse Fields";
            named.inputData = renames.serialize();
            // One grid step below the Open Table, so the two tasks do not cover each other.
            named.position = Point{position.x, FlowSnapGrid::snapStoredPositionY(position.y + FlowSnapGrid::kStep)};
            emit.tasks.push_back(AlteryxTaskBuilder::task(named));
            emit.connections.push_back(AlteryxTaskBuilder::connection(taskId, named.id));
            // The rename task now stands for the tool, because the plain names exist only in its
            // output.
            emit.taskId = named.id;
        }
        return emit;
    }

    // The table is named after the workbook, not the sheet: "in/Sales.xlsx" gives the token for
    // "Sales".
    const std::string table = AlteryxTaskBuilder::sanitizeTableToken(withoutExtension(lastPathComponent(lineage->path)));
    std::vector<std::string> names;
    std::vector<std::string> types;
    std::vector<int> decimals;
    std::vector<std::string> headers;
    // A field Alteryx adds itself (the file's name) is no column of the sheet: the import leaves it out.
    std::error_code unreadable;
    const auto header = std::filesystem::is_regular_file(lineage->path, unreadable)
                            ? sheetHeader(lineage->path, lineage->sheet)
                            : std::nullopt;
    std::vector<AclField> imported;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& [name, type] = fields[i];
        // Both sides are trimmed, but the comparison minds letter case. Without a header nothing
        // is skipped.
        if (header && !header->count(trim(name))) {
            emit.notInWorkbook.push_back(trim(name));
            continue;
        }
        // The four lists are parallel, one entry per imported column, so a skipped field must be
        // left out of all of them, which the continue above ensures.
        names.push_back(AlteryxFieldSanitize::fieldName(name));
        headers.push_back(trim(name));
        types.push_back(alteryxTypeToExcelKey(type));
        decimals.push_back(types.back() == "numeric" ? alteryxNumericDecimals(type) : 0);
        // The index counts declared fields, not imported ones, so it still fits outputFields after
        // a field was skipped.
        if (i < outputFields.size()) {
            if (types.back() == "numeric") outputFields[i].decimals = decimals.back();
            imported.push_back(outputFields[i]);
        }
    }
    // Skipped fields would leave gaps, so positions are numbered again from 1: if the second of
    // three fields is dropped, the third moves to position 2.
    for (std::size_t i = 0; i < imported.size(); ++i) imported[i].startPosition = static_cast<int>(i) + 1;
    outputFields = std::move(imported);
    open.outputFieldList = outputFields;
    // The table names its columns as the later tasks read them; the sheet's own headers find them.
    ExcelImportConfig excel = ExcelImportConfig::make(names, types, lineage->path, 0, lineage->sheet, table, true);
    // Has one entry per column in the order of names; columns that are not numeric hold 0.
    excel.columnDecimals = decimals;
    excel.columnDecimalsExplicit = true;
    excel.columnHeaders = headers;

    // The import sits 40 above the Open Table but no higher than 74 before snapping: a tool at y
    // 200 gives 160, one at y 100 gives 74 and not 60.
    AlteryxTaskSpec import;
    import.id = taskId + "_Import";
    import.type = "Import Data";
    import.inputData = "EXCEL";
    import.outputTableName = table;
    import.excelImportJson = excel.toJsonString();
    import.outputFieldList = outputFields;
    import.position = Point{position.x, FlowSnapGrid::snapStoredPositionY(std::max(position.y - 40, 74.0))};

    // The Open Table reads the table the import writes, so the connection below must run from the
    // import to it. The task id in the result stays the Open Table's.
    open.inputData = table;
    open.outputTableName = table;
    emit.tasks.push_back(AlteryxTaskBuilder::task(import));
    emit.tasks.push_back(AlteryxTaskBuilder::task(open));
    emit.connections.push_back(AlteryxTaskBuilder::connection(import.id, taskId));
    return emit;
}

}  // namespace fernhollow::alteryx_mappings
