// IMPORT and EXPORT commands: each parser on any text, and for each builder and parser pair the
// round trip: a command read, built again and read once more gives what the first read gave
// (paths compared with "/", as the builders write them), and building that gives the same text.
#include <algorithm>

#include "core/qxj/export_excel_qxj_command.h"
#include "core/qxj/import_acl_qxj_command.h"
#include "core/qxj/import_excel_qxj_command.h"
#include "core/qxj/import_google_sheets_qxj_command.h"
#include "core/qxj/import_json_qxj_command.h"
#include "core/qxj/import_odbc_qxj_command.h"
#include "core/qxj/import_print_report_qxj_command.h"
#include "core/qxj/import_qxj_qxj_command.h"
#include "core/qxj/import_rest_api_qxj_command.h"
#include "fuzz_support.h"

using namespace fernhollow;
using fernhollow::fuzz::expectSame;

namespace {

// Turns every backslash into "/", so `C:\a\b.x` compares as `C:/a/b.x`. Only the state texts use
// it: the first read may still hold backslashes, while the read of a built command holds what the
// builder wrote.
std::string slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Options can't be deduced from the arguments, so each call names it. It must be
// default-constructible and assignable, because both reads are declared ahead of their try blocks
// to outlive them.
template <typename Options, typename Parse, typename Build, typename State>
void roundTrip(const char* kind, const std::string& text, Parse parse, Build build, State state) {
    Options first;
    try {
        first = parse(text);
    } catch (const std::exception&) {
        return;  // refused with a message: fine
    }
    // Built outside a try on purpose: whatever parse accepted, build must be able to write, so an
    // exception here escapes and ends the run as a crash.
    const std::string built = build(first);
    Options second;
    try {
        second = parse(built);
    } catch (const std::exception& error) {
        // The same exception that ends the first read quietly is a failure here, since this text
        // came from the builder. fail() never returns, so second is always set below.
        fernhollow::fuzz::fail(std::string(kind) + ": a built command is refused", built, error.what());
    }
    // Options are compared through state(), so a field left out of that text is not checked here.
    expectSame(std::string(kind) + ": read(build(read(t))) differs from read(t)", state(first), state(second));
    expectSame(std::string(kind) + ": build(read(t1)) differs from t1", built, build(second));
}

using ConfigParse = std::optional<ConfigImportCommand> (*)(const std::string&);
using ConfigBuild = std::string (*)(const std::string&, const std::string&);

// Adapts parsers that answer with an optional to roundTrip, which knows refusal only as an
// exception.
void configRoundTrip(const char* kind, const std::string& text, ConfigParse parse, ConfigBuild build) {
    roundTrip<ConfigImportCommand>(
        kind, text,
        [&](const std::string& t) {
            auto parsed = parse(t);
            // An empty result thus ends the first read quietly, but fails the run when it comes
            // from a built command.
            if (!parsed) throw std::runtime_error("not this command");
            return *parsed;
        },
        [&](const ConfigImportCommand& c) { return build(c.tableName, c.payloadJson); },
        [](const ConfigImportCommand& c) { return c.tableName + "\n" + c.payloadJson; });
}

std::string exportState(const ExportExcelOptions& o) {
    std::string out = o.sourceTableName + "\n" + o.outputFolder + "\n" + o.fileName + "\n";
    // One digit per flag in this fixed order: with only freezeTopRow set the text is "001000".
    for (bool flag : {o.includeDateTime, o.worksheetNameFromTable, o.freezeTopRow, o.autoFilterHeaderRow,
                      o.autoColumnWidths, o.includeAllFields}) {
        out += flag ? '1' : '0';
    }
    // The group field counts only when grouping is on, so one left over under mode none makes no
    // difference. A missing field reads the same as an empty one.
    out += o.groupingMode == ExportGroupingMode::none ? "\nnone" : "\ngroups:" + o.groupField.value_or("");
    // Names are compared in order, and even when includeAllFields is set.
    for (const auto& name : o.selectedFieldNames) out += "\nfield:" + name;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fernhollow::fuzz::Input::split(data, size);
    const std::string& text = input.text;
    // Byte 23 picks case 3, and 9 or 19 the default; empty input has selector 0 and an empty text.
    // Changing the modulus or the case numbers gives saved inputs another meaning.
    switch (input.selector % 10) {
        case 0:
            roundTrip<ExportExcelOptions>("EXPORT TO EXCEL", text, parseExportExcelCommand, buildExportExcelCommand,
                                          exportState);
            break;
        case 1:
            roundTrip<ImportAclOptions>(
                "IMPORT ACL", text, parseImportAclCommand,
                [](const ImportAclOptions& o) { return buildImportAclCommand(o.targetTable, o.aclProjectPath, o.aclTableName); },
                [](const ImportAclOptions& o) { return o.targetTable + "\n" + slashes(o.aclProjectPath) + "\n" + o.aclTableName; });
            break;
        case 2:
            roundTrip<ImportQxjOptions>(
                "IMPORT QXJ", text, parseImportQxjCommand,
                [](const ImportQxjOptions& o) { return buildImportQxjCommand(o.targetTable, o.sourceProjectPath, o.sourceTable); },
                [](const ImportQxjOptions& o) { return o.targetTable + "\n" + slashes(o.sourceProjectPath) + "\n" + o.sourceTable; });
            break;
        case 3:
            // This builder takes the JSON before the table name, the reverse of the ConfigBuild
            // order; both are strings, so a swap would still compile.
            roundTrip<ImportPrintReportOptions>(
                "IMPORT PRINT REPORT", text, parseImportPrintReportCommand,
                [](const ImportPrintReportOptions& o) { return buildImportPrintReportSqlCommand(o.configJson, o.tableName); },
                [](const ImportPrintReportOptions& o) { return o.tableName + "\n" + o.configJson; });
            break;
        case 4:
            configRoundTrip("IMPORT EXCEL", text, tryParseExcelImportCommand, buildImportExcelSqlCommand);
            break;
        case 5:
            configRoundTrip("IMPORT JSON", text, tryParseJsonImportCommand, buildImportJsonSqlCommand);
            break;
        case 6:
            configRoundTrip("IMPORT ODBC", text, tryParseOdbcImportCommand, buildImportOdbcSqlCommand);
            break;
        case 7:
            configRoundTrip("IMPORT REST API", text, tryParseRestApiImportCommand, buildImportRestApiSqlCommand);
            break;
        case 8:
            configRoundTrip("IMPORT GOOGLE SHEETS", text, tryParseGoogleSheetsImportCommand,
                            buildImportGoogleSheetsSqlCommand);
            break;
        default:
            // Run without a round trip: a refusal is fine, and only a crash or an exception not
            // derived from std::exception stops the run.
            try {
                (void)parseImportExcelCommand(text);
            } catch (const std::exception&) {
            }
            break;
    }
    return 0;
}
