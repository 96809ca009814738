/*
 * Turns an unchecked flow document into plain lines that say what it would touch outside the
 * project. One pass over the tasks takes the file each one writes, then searches a fixed set of
 * its text fields for web addresses and secret references. The document is read as raw JSON, so
 * missing or oddly typed parts are passed over and do not raise an error. Lines keep the order in
 * which they were found, and a repeated line appears once.
 */
#include "core/page/flow_review_scan.h"

#include <cctype>
#include <set>

#include "core/exports/excel_export_rules.h"
#include "core/models/export_delimited_config.h"
#include "core/qxj/export_excel_options.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// The fields searched for addresses and secrets. A new task field that can hold either has to be
// added here, or the review will not show what it names. Only text values are searched.
constexpr const char* kTextKeys[] = {"inputData",       "filter",          "exportFilename",    "printReportJson",
                                     "excelImportJson", "restApiImportJson", "jsonImportJson", "googleSheetsImportJson",
                                     "odbcImportJson", "alteryxTextInputJson"};

// The export kinds keep their target path in the first "|" segment of their configuration.
const std::set<std::string> kExportKinds{"Export to Excel", "Export to Delimited", "Export to PNG"};

// The file an export's run writes, named as the run names it: its ending added, "<date>" and
// "<time>" where the run stamps the name, "export" for a task without a path. The task's
// exportFilename is not what the run reads.
std::string writtenExportFile(const std::string& type, const std::string& inputData) {
    if (type == "Export to Delimited") {
        const ExportDelimitedConfig config = ExportDelimitedConfig::parse(inputData);
        const std::string path = config.path.empty() ? "export" : config.path;
        return gentext::forwardSlashes(path) + (config.includeDateTime ? " on <date> at <time>.csv" : ".csv");
    }
    if (type == "Export to Excel") {
        ExportExcelOptions options = ExportExcelOptions::fromExportExcelTask({}, inputData);
        const bool stamped = options.includeDateTime;
        // The name is first built without a time, because the LocalDateTime passed below is no
        // real run time; the stamp is then written in as words.
        options.includeDateTime = false;
        std::string name = excel_export::outputFileName(options, LocalDateTime{});
        // Cuts the five characters of ".xlsx" and puts them back after the stamp: "Sales.xlsx"
        // becomes "Sales on <date> at <time>.xlsx". This needs outputFileName to end in ".xlsx".
        if (stamped) name = name.substr(0, name.size() - 5) + " on <date> at <time>.xlsx";
        return options.outputFolder == "." ? name : options.outputFolder + "/" + name;
    }
    // Without a "|" find gives npos and the whole text is the path; "out/chart.png|800" gives
    // "out/chart.png".
    return gentext::trim(inputData.substr(0, inputData.find('|')));
}

std::string reviewTextAt(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The cast is needed because isspace is undefined for negative char values, which bytes beyond
// ASCII can be. The backslash is among the stops so that an address inside escaped JSON text ends
// before its \" and does not take the quote along.
bool endsToken(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '\\' || c == ',' ||
           c == ')' || c == '|' || c == '}';
}

// Every "<scheme>://..." in the text, the scheme made of letters.
std::vector<std::string> webAddresses(const std::string& text) {
    std::vector<std::string> found;
    for (std::size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
        std::size_t begin = at;
        while (begin > 0 && std::isalpha(static_cast<unsigned char>(text[begin - 1]))) --begin;
        // No letter stands before "://", so there is no scheme to report.
        if (begin == at) continue;
        std::size_t end = at + 3;
        while (end < text.size() && !endsToken(text[end])) ++end;
        if (end > at + 3) found.push_back(text.substr(begin, end - begin));
    }
    return found;
}

// Every "{{SECRET.<name>.<field>}}" reference, as "<name>.<field>".
std::vector<std::string> secretReferences(const std::string& text) {
    std::vector<std::string> found;
    const std::string marker = "{{SECRET.";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const std::size_t begin = at + marker.size();
        const std::size_t end = text.find("}}", begin);
        // A reference that is never closed is still reported, with the rest of the text as its
        // name: "{{SECRET.db" gives "db".
        found.push_back(end == std::string::npos ? text.substr(begin) : text.substr(begin, end - begin));
    }
    return found;
}

}  // namespace

std::vector<std::string> FlowReviewScan::scanDocument(const Json& document) {
    std::vector<std::string> items;
    std::set<std::string> seen;
    const auto add = [&](std::string item) {
        // The set holds whole lines, task name included, so the same address in two fields of one
        // task gives one line, while two tasks with different names give two.
        if (seen.insert(item).second) items.push_back(std::move(item));
    };
    if (document.is_object()) {
        const std::string aclProject = reviewTextAt(document, "aclProjectPath");
        if (!aclProject.empty()) add("The flow names the ACL project " + aclProject);
    }
    auto tasks = document.is_object() ? document.find("tasks") : document.end();
    // Returns what was found so far, so an ACL project is still reported when the document has no
    // task list.
    if (!document.is_object() || tasks == document.end() || !tasks->is_array()) return items;
    for (const auto& task : *tasks) {
        if (!task.is_object()) continue;
        std::string name = reviewTextAt(task, "name");
        if (name.empty()) name = reviewTextAt(task, "id");
        const std::string prefix = "Task \"" + name + "\" ";
        const std::string type = reviewTextAt(task, "type");
        // For an export kind the exportFilename is not reported as the written file, but it stays
        // among the searched fields below.
        const std::string file = kExportKinds.count(type) ? writtenExportFile(type, reviewTextAt(task, "inputData"))
                                                          : reviewTextAt(task, "exportFilename");
        if (!file.empty()) add(prefix + "writes the file " + file);
        for (const char* key : kTextKeys) {
            const std::string text = reviewTextAt(task, key);
            for (const auto& address : webAddresses(text)) add(prefix + "reaches the web address " + address);
            for (const auto& secret : secretReferences(text)) add(prefix + "reads the secret " + secret);
        }
    }
    return items;
}

}  // namespace fernhollow
