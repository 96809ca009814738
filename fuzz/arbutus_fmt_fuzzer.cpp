// Arbutus layout files (.FMT): any text read as a layout. A number that does not fit is refused
// with its reason; a layout names its data file, has fields, and its physical fields are those
// of its fields with bytes in the file; the same text reads the same twice.
#include "core/interchange/arbutus_project_parser.h"
#include "core/utils/fernhollow_exception.h"
#include "fuzz_support.h"

using namespace fernhollow;
using fernhollow::fuzz::fail;

namespace arbutus_fmt_fuzz {

std::string describe(const std::optional<ArbutusFmtDocument>& document) {
    if (!document) return "none";
    if (document->fileName.empty() || document->fields.empty()) fail("a layout without file name or fields", document->fileName, "");
    std::string out = document->fileName + " " + std::to_string(document->recordLength) + "\n";
    for (const AclField& field : document->fields) {
        out += field.name + " " + field.type + " " + std::to_string(field.startPosition) + " " + std::to_string(field.length) +
               " " + (field.decimals ? std::to_string(*field.decimals) : "-") + " " + field.computedFormula.value_or("-") + "\n";
    }
    const auto physical = document->physicalFields();
    if (physical.size() > document->fields.size()) fail("more physical fields than fields", out, "");
    for (const AclField& field : physical) out += "physical " + field.name + "\n";
    if (!physical.empty() && ArbutusProjectParser::_inferRecordLength(physical) < 0) fail("a negative record length", out, "");
    return out;
}

}  // namespace arbutus_fmt_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string first;
    try {
        first = arbutus_fmt_fuzz::describe(ArbutusProjectParser::parseFmtContent(text));
    } catch (const FernhollowException&) {
        return 0;
    }
    fernhollow::fuzz::expectSame("arbutus layout: the same text twice", first,
                                 arbutus_fmt_fuzz::describe(ArbutusProjectParser::parseFmtContent(text)));
    return 0;
}
