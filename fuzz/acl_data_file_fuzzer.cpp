// ACL data files (.fil) read with the layout of a project file: the input is the project text,
// \x01, then the data bytes. The first table's records are read twice with the same result;
// each record has one value per field of the layout and the total counts at least the records
// read; a record range reads the same records as the whole file has at those places.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/acl/acl_data_parser.h"
#include "core/acl/acl_project_layout_source.h"
#include "core/acl/acl_project_parser.h"
#include "fuzz_support.h"

using namespace fernhollow;
using fernhollow::fuzz::fail;

namespace acl_data_file_fuzz {

const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = fernhollow::fuzz::makeScratchFolder("fernhollow-fil");
    return folder;
}

void write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string recordText(const AclDataRecord& record) {
    std::string out;
    for (const auto& [name, value] : record.values()) out += name + "=" + std::to_string(value.index()) + ":" + aclDataValueText(value) + "\x1f";
    return out;
}

}  // namespace acl_data_file_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\x01');
    if (cut == std::string::npos) return 0;
    const auto project = acl_data_file_fuzz::scratchFolder() / "Client.ACL";
    const auto dataFile = acl_data_file_fuzz::scratchFolder() / "Data.fil";
    acl_data_file_fuzz::write(project, std::string_view(input).substr(0, cut));
    acl_data_file_fuzz::write(dataFile, std::string_view(input).substr(cut + 1));

    std::vector<std::string> names;
    try {
        names = AclProjectParser::getTableNames(project.string());
    } catch (const AclLayoutNumberError&) {
        return 0;
    }
    if (names.empty()) return 0;
    const AclProjectLayoutSource layouts;
    AclDataParseOptions options;
    options.suppressPerRecordLogging = true;
    auto read = [&](const AclDataParseOptions& with) {
        return AclDataParser::parseDataFile(dataFile.string(), project.string(), names.front(), layouts, with);
    };
    const auto whole = read(options);
    const auto again = read(options);
    if (whole.has_value() != again.has_value()) fail("acl data: read once, refused once", names.front(), "");
    if (!whole) return 0;
    if (static_cast<int64_t>(whole->records().size()) > whole->totalRecords()) {
        fail("more records read than the file has", std::to_string(whole->records().size()),
             std::to_string(whole->totalRecords()));
    }
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < whole->records().size(); ++i) {
        texts.push_back(acl_data_file_fuzz::recordText(whole->records()[i]));
        fernhollow::fuzz::expectSame("acl data: the same record twice", texts.back(),
                                     acl_data_file_fuzz::recordText(again->records()[i]));
        if (whole->records()[i].values().size() > whole->fields().size()) {
            fail("a record has more values than the layout has fields", texts.back(), "");
        }
    }
    if (texts.size() >= 2) {
        AclDataParseOptions range = options;
        range.startRecord = 1;
        range.endRecord = 2;
        const auto part = read(range);
        if (!part || part->records().size() != 1) fail("a range of one record read otherwise", texts[1], "");
        fernhollow::fuzz::expectSame("acl data: a record read alone", texts[1], acl_data_file_fuzz::recordText(part->records()[0]));
    }
    return 0;
}
