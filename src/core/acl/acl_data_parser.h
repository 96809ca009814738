#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/acl/acl_data_file.h"
#include "core/acl/acl_import_cancel.h"
#include "core/records/acl_field.h"

namespace fernhollow {

// A table's definition as the reader needs it from the project file: its name, fields and the
// record length written in its layout header.
struct AclDataTableDefinition {
    std::string tableName;
    std::vector<AclField> fields;
    int64_t recordLength = 0;
};

// Where the reader gets a table's layout from: the ACL project file's layout readers in the
// application, a fixed layout in tests.
class AclDataLayoutSource {
public:
    virtual ~AclDataLayoutSource() = default;
    // The table's fields; empty when the table is missing or the project can't be read.
    virtual std::vector<AclField> getTableFields(const std::string& projectPath, const std::string& tableName) const = 0;
    // The table's definition; none when there is none.
    virtual std::optional<AclDataTableDefinition> getTable(const std::string& projectPath,
                                                           const std::string& tableName) const = 0;
};

struct AclDataParseOptions {
    // Index (from 0) of the first record to load and one past the last; absent: every record.
    std::optional<int64_t> startRecord;
    std::optional<int64_t> endRecord;
    // Tested before reading and before each record.
    const AclImportCancelToken* cancelToken = nullptr;
    // A layout to use instead of the project's, with the record length that belongs to it.
    std::vector<AclField> fieldDefinitionsOverride;
    std::optional<int64_t> recordLengthOverride;
    // (records done, records to do), at the start, every 1000 records and at the last.
    std::function<void(int64_t done, int64_t toDo)> onParseProgress;
    // Keeps this parse (and the numeric decoders it calls) off the console.
    bool suppressPerRecordLogging = false;
    // When given, each record is handed over as soon as it is read and the result's record list
    // stays empty: an import of a large table holds one record at a time.
    std::function<void(AclDataRecord&&)> onRecord;
    // When given, told of each field that does not read as its type (see AclDataRecordDecoder):
    // the record's index (from 0), the field's name and its text.
    std::function<void(int64_t record, const std::string& field, const std::string& text)> onUnreadValue;
};

// Reads the records of an ACL data file (.fil): fixed-length records back to back, or one record
// per text line. Every byte is one ISO 8859-1 character. Files are read in chunks, never whole.
class AclDataParser {
public:
    // The records of the data file, or none when the table has no fields, the data file is
    // missing or the parse fails (each logged). Throws AclImportCanceledException when the token
    // is found set.
    static std::optional<AclDataFile> parseDataFile(const std::string& dataFilePath, const std::string& projectPath,
                                                    const std::string& tableName, const AclDataLayoutSource& layouts,
                                                    const AclDataParseOptions& options = {});

    // The number of physical lines of the file that are not blank.
    static int64_t countPhysicalLinesInFile(const std::filesystem::path& file);
};

}  // namespace fernhollow
