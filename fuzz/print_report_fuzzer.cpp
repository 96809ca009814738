// Print reports: a definition (JSON, or an IMPORT PRINT REPORT command) and the report's text,
// split at the first \x01. A definition is refused with its reason or read; the rows cut from
// the text are the same twice, carry no more cells than the definition has fields, and the
// definition written back from the reader's state reads back to the same state.
#include <algorithm>

#include "core/print_report/print_report_definition.h"
#include "core/print_report/report_reader_controller.h"
#include "core/utils/json_reading.h"
#include "fuzz_support.h"

using namespace fernhollow;
using fernhollow::fuzz::fail;

namespace print_report_fuzz {

std::string rowsOf(const ReportReaderController& controller) {
    std::string out;
    for (const PrintReportRow& row : controller.extractedTableRows()) {
        if (row.size() > controller.fields().size()) {
            fail("a row has more cells than fields", std::to_string(row.size()), std::to_string(controller.fields().size()));
        }
        // By name: the written definition may list the fields of its record types in another order
        // and leaves out record types without fields, whose rows hold nothing.
        if (row.empty()) continue;
        std::vector<std::string> cells;
        for (const auto& [name, value] : row) cells.push_back(name + "=" + value + "\x1f");
        std::sort(cells.begin(), cells.end());
        for (const auto& cell : cells) out += cell;
        out += "\n";
    }
    return out;
}

}  // namespace print_report_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\x01');
    const std::string definition = input.substr(0, cut);
    const std::string report = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    const PrintReportSourceReader readSource = [&](const std::string&) { return report; };

    ReportReaderController first;
    try {
        loadPrintReportFromJson(first, definition, readSource);
    } catch (const FernhollowException&) {
        return 0;  // refused with its reason (a format or a type error)
    }
    const std::string rows = print_report_fuzz::rowsOf(first);
    const std::string written = generatePrintReportJson(first);

    ReportReaderController again;
    loadPrintReportFromJson(again, written, readSource);
    fernhollow::fuzz::expectSame("print report: the written definition reads back", written, generatePrintReportJson(again));
    fernhollow::fuzz::expectSame("print report: the same rows from the written definition", rows,
                                 print_report_fuzz::rowsOf(again));
    (void)expectedFileInfoFromPrintReportJson(definition);
    (void)formatPrintReportJsonForEditor(definition);
    return 0;
}
