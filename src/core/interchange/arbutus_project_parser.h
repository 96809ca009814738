#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/acl/acl_table.h"
#include "core/records/acl_field.h"

namespace fernhollow {

// One importable table of an Arbutus folder: its name as its layout's FILE_NAME states it
// (without the extension) and the two files.
struct ArbutusTableDescriptor {
    std::string name;
    std::string filPath;
    std::string fmtPath;
};

// One layout file (.FMT): the data file it names, the record length (stated, else inferred from
// the fields) and every field in file order, computed ones included.
struct ArbutusFmtDocument {
    std::string fileName;
    std::int64_t recordLength = 0;
    std::vector<AclField> fields;

    // The fields that have bytes in the data file.
    std::vector<AclField> physicalFields() const;
};

// Reads the tables of an Arbutus folder: each a fixed-width data file <Table>.FIL beside a text
// layout <Table>.FMT, turned into the same table layout an ACL project gives, so the ACL data
// file reader decodes the data.
class ArbutusProjectParser {
public:
    ArbutusProjectParser() = delete;

    // The folder's tables whose .FIL has a .FMT that names it, sorted by name (character codes).
    // Empty when the folder does not exist; throws when the folder cannot be listed or a layout
    // file cannot be read.
    static std::vector<ArbutusTableDescriptor> discoverTables(const std::string& folderPath);
    static std::optional<std::string> _resolveFmtPath(const std::string& folderPath, const std::string& baseName);

    // None when there is no file at the path or its text is no layout. Throws when the file
    // cannot be read or is not UTF-8 text.
    static std::optional<ArbutusFmtDocument> parseFmtFile(const std::string& path);
    // None without a FILE_NAME or without fields. Throws FernhollowException when a number of a
    // field or of RECORD_LENGTH does not fit.
    static std::optional<ArbutusFmtDocument> parseFmtContent(std::string_view content);
    // The layout's physical fields as a table named after its FILE_NAME; none unless that name
    // matches the table name and there is a physical field.
    static std::optional<AclTable> parseTableFromFmt(const std::string& fmtPath, const std::string& tableName);

    // The last byte the physical fields cover (positions count from 1); 0 without fields.
    static std::int64_t _inferRecordLength(const std::vector<AclField>& fields);
    // Equal after trimming and lower-casing.
    static bool _namesMatch(std::string_view a, std::string_view b);
};

}  // namespace fernhollow
