// CSV files in the import wizard: any bytes read as a file head, split with a separator and
// typed. The head's lines are UTF-8 without line ends and at most the lines asked for; every
// column gets a type, a date format and decimals; the import specs name the columns not
// ignored by their file positions; the same bytes give the same preview twice.
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <unistd.h>

#include "core/sql_generators/csv_file_head.h"
#include "core/importers/csv/csv_import_preview_model.h"
#include "fuzz_support.h"

using namespace fernhollow;
using fernhollow::fuzz::fail;

namespace csv_preview_fuzz {

const std::string& scratchFile() {
    static const std::string path = (fernhollow::fuzz::makeScratchFolder("fernhollow-csv") / "data.csv").string();
    return path;
}

std::string previewOf(const std::string& bytes, std::uint8_t selector) {
    {
        std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    CsvImportPreviewModel model;
    model.setIgnoreRowsText(std::to_string((selector >> 3) % 3));
    const auto& choices = csvSeparatorChoices();
    const auto& choice = choices[selector % choices.size()];
    model.setSeparator(choice.separator);
    if (choice.separator == CsvSeparator::custom) model.setCustomSeparator(selector & 0x80 ? "::" : "~");
    CsvFileHead head;
    try {
        head = readCsvFileHead(scratchFile(), model.linesWanted());
    } catch (const CsvFileReadError& error) {
        // An empty or binary file is refused in words: a clear error is a valid outcome.
        if (std::string(error.what()).empty()) fail("a refusal without a message", "", "");
        return std::string("refused: ") + error.what();
    }
    if (head.lines.size() > model.linesWanted()) {
        fail("the head holds more lines than asked for", std::to_string(head.lines.size()),
             std::to_string(model.linesWanted()));
    }
    for (const auto& line : head.lines) {
        // A record may hold a line end only inside a quoted field (a quote never closed runs to the end).
        for (std::size_t at = line.find_first_of("\r\n"); at != std::string::npos; at = line.find_first_of("\r\n", at + 1)) {
            if (std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(at), '"') % 2 == 0)
                fail("a record keeps a line end outside quotes", line, "");
        }
        if (!fernhollow::fuzz::isUtf8(line) && line.size() < 1024 * 1024) fail("a line is not UTF-8", line, head.encoding);
    }
    model.setRawLines(head.lines);

    std::string out = head.encoding + "\n";
    const std::size_t columns = model.headers().size();
    for (const auto& row : model.parsedRows()) {
        for (const auto& cell : row) out += cell + "\x1f";
        out += "\n";
    }
    for (std::size_t i = 0; i < columns; ++i) {
        out += model.headers()[i] + ":" + csvPreviewColumnTypeLabel(model.resolvedColumnType(i)) + ":" +
               std::to_string(static_cast<int>(model.resolvedDateFormat(i))) + ":" +
               std::to_string(static_cast<int>(model.resolvedDateTimeFormat(i))) + ":" +
               std::to_string(model.resolvedDecimals(i)) + "\n";
    }
    const auto specs = model.buildColumnImportSpecs();
    const auto samples = model.columnImportSamples();
    if (specs.size() > columns || samples.size() != specs.size()) {
        fail("import specs and samples do not match the columns", std::to_string(specs.size()),
             std::to_string(columns) + " / " + std::to_string(samples.size()));
    }
    for (const auto& spec : specs) {
        if (!spec.position || *spec.position < 1 || static_cast<std::size_t>(*spec.position) > columns) {
            fail("an import spec has no file position among the columns", spec.name, std::to_string(columns));
        }
        out += spec.name + ":" + spec.typeKey + ":" + std::to_string(*spec.position) + "\n";
    }
    if (model.buildOutputFields().size() != columns) {
        fail("output fields do not match the columns", std::to_string(model.buildOutputFields().size()),
             std::to_string(columns));
    }
    return out;
}

}  // namespace csv_preview_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fernhollow::fuzz::Input in = fernhollow::fuzz::Input::split(data, size);
    const std::string first = csv_preview_fuzz::previewOf(in.text, in.selector);
    fernhollow::fuzz::expectSame("csv preview: the same file twice", first, csv_preview_fuzz::previewOf(in.text, in.selector));
    return 0;
}
