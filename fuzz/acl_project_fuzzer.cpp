// ACL project files (.ACL) from a client: any text read for its tables, layouts, data file
// references, scripts and flows. A layout number that does not fit is refused with its reason;
// otherwise every table keeps at least one field, each named table is found by its name, and
// the same file reads the same twice.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/acl/acl_project_parser.h"
#include "fuzz_support.h"

using namespace fernhollow;
using fernhollow::fuzz::fail;

namespace acl_project_fuzz {

const std::string& scratchFile() {
    static const std::string path = (fernhollow::fuzz::makeScratchFolder("fernhollow-acl") / "Client.ACL").string();
    return path;
}

std::string describe(const std::string& path) {
    std::string out;
    for (const AclTable& table : AclProjectParser::parseAclFile(path)) {
        if (table.fields.empty()) fail("a table without fields", table.tableName, "");
        out += "table " + table.tableName + " " + std::to_string(table.recordLength) + "\n";
        for (const AclField& field : table.fields) {
            out += "  " + field.name + " " + field.type + " " + std::to_string(field.startPosition) + " " +
                   std::to_string(field.length) + " " + (field.decimals ? std::to_string(*field.decimals) : "-") + "\n";
        }
    }
    for (const std::string& name : AclProjectParser::getTableNames(path)) {
        out += "name " + name + "\n";
        if (const auto table = AclProjectParser::getTable(path, name)) {
            if (table->tableName != name) fail("a table found under another name", name, table->tableName);
            if (table->fields.empty()) fail("a found table without fields", name, "");
        }
    }
    for (const auto& [table, file] : AclProjectParser::getDataFilePaths(path)) out += "data " + table + " " + file + "\n";
    for (const std::string& name : AclProjectParser::getScriptNames(path)) {
        out += "script " + name + " " + AclProjectParser::getScriptContent(path, name).value_or("-") + "\n";
    }
    for (const std::string& name : AclProjectParser::getFlowNames(path)) out += "flow " + name + "\n";
    for (const std::string& name : AclProjectParser::getLogFileNames(path)) out += "log " + name + "\n";
    return out;
}

}  // namespace acl_project_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = acl_project_fuzz::scratchFile();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string first;
    try {
        first = acl_project_fuzz::describe(path);
    } catch (const AclLayoutNumberError&) {
        return 0;  // a number of a layout line that does not fit, named in the message
    }
    fernhollow::fuzz::expectSame("acl project: the same file twice", first, acl_project_fuzz::describe(path));
    return 0;
}
