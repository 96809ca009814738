#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/acl/acl_table.h"
#include "core/records/acl_field.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// A number of a layout line that does not fit (64 bits for a record length, a field's integer
// for its start, length and decimals).
class AclLayoutNumberError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// Reads and writes an ACL project file: table layouts, data file references, log file entries,
// scripts (^BATCH) and the application's own flows (^FLOW).
//
// Readers read the active file (ACL's working copy ".AC" when it exists, else the project file);
// writers rewrite the whole project file at the given path (a final ".ac" turned into ".ACL")
// through AclProjectFileWriter, so a failed write leaves the old file in place. Apart from
// decodeFlowJsonString nothing here throws: failures give empty results or false and a printed
// line.
class AclProjectParser {
public:
    AclProjectParser() = delete;

    // ---- table layouts ----
    static std::string getActiveAclFilePath(const std::string& projectPath);
    // Sorted by character code, each name once, "ACLPRE_" tables left out.
    static std::vector<std::string> getTableNames(const std::string& projectPath);
    // Working copy: the last ^^AYOUT block of the name (physical fields only), else the first
    // block of the name, computed fields included.
    static std::vector<AclField> getTableFields(const std::string& projectPath, const std::string& tableName);
    // Blocks with a record length and at least one physical field; repeated names resolved by
    // header form (see the decision table in the source).
    static std::vector<AclTable> getAllTables(const std::string& projectPath);
    static std::optional<AclTable> getTable(const std::string& projectPath, const std::string& tableName);
    // Every block with fields, in file order, computed fields included.
    static std::vector<AclTable> parseAclFile(const std::string& projectPath);

    struct LayoutHeader {
        std::string tableName;
        std::int64_t recordLength = 0;
    };
    static bool _isLayoutLine(std::string_view line);
    static std::optional<std::string> _parseLayoutLineForTableName(std::string_view line);
    // Throws AclLayoutNumberError when the record length does not fit 64 bits.
    static std::optional<LayoutHeader> _parseLayoutLine(std::string_view line);

    // ---- field types ----
    static std::string _convertFieldTypeToCategory(std::string_view aclType);
    static bool _isNumericType(std::string_view aclType);
    static std::string _convertCategoryToAclFieldType(std::string_view category);

    // ---- data file references and log files ----
    // Table name to data file path; a bare file name is relative to the project file's folder.
    static std::map<std::string, std::string> getDataFilePaths(const std::string& projectPath);
    static std::map<std::string, std::string> _discoverDataFilesFromDirectory(const std::string& projectPath);
    static std::vector<std::string> getLogFileNames(const std::string& projectPath);
    static bool updateTableDataFile(const std::string& projectPath, const std::string& tableName,
                                    const std::string& newFilPath);

    // ---- scripts and flows ----
    static constexpr const char* kGeneratedBatchName = "Tolvenwick";
    static constexpr const char* kFlowStoragePrefix = "\\n";  // backslash and n, not a line feed

    static std::vector<std::string> getScriptNames(const std::string& projectPath);
    static std::optional<std::string> getScriptContent(const std::string& projectPath, const std::string& scriptName);
    static bool saveScript(const std::string& projectPath, const std::string& scriptName, const std::string& content);
    static bool deleteScript(const std::string& projectPath, const std::string& scriptName);
    static std::vector<std::string> getFlowNames(const std::string& projectPath);
    // `flowJson` is the flow document's text (FlowDocument::serialize).
    static bool saveFlow(const std::string& projectPath, const std::string& flowName, const std::string& flowJson);
    static std::optional<std::string> getFlowJson(const std::string& projectPath, const std::string& flowName);
    static bool deleteFlow(const std::string& projectPath, const std::string& flowName);
    static std::string stripFlowJsonStoragePrefix(std::string_view text);
    // The stored flow document; throws FernhollowException when it is not a JSON object, even
    // after sanitizeJsonControlCharsInStrings.
    static nlohmann::ordered_json decodeFlowJsonString(std::string_view text);
    // Raw line feeds inside string literals become "\n"; other control characters in them go.
    static std::string sanitizeJsonControlCharsInStrings(std::string_view text);

    // ---- delimited tables ----
    // Writes <table>.fil beside the project file, the layout block and the ^FORMAT line. The
    // project file is rewritten once, after the data file is complete; the data file replaces an
    // old one only when the project file was written. The fields are the file's columns in
    // order; a field of the category "Ignore" reads past its column and is not stored. Without a
    // header (header false) the first line after the ignored ones is a record.
    static bool importCsvToAclProject(const std::string& projectPath, const std::string& csvPath,
                                      const std::string& delimiter, const std::vector<AclField>& fields,
                                      int ignoreFirstRows, const std::string& tableName, bool header = true);
    static std::vector<AclField> widenFieldsFromCsvData(const std::string& csvPath, const std::string& delimiter,
                                                        const std::vector<AclField>& fields, int ignoreFirstRows,
                                                        bool header = true);
    static std::vector<AclField> calculateFieldPositions(const std::vector<AclField>& fields);
    static int calculateRecordLength(const std::vector<AclField>& fields);
    static bool createFilFileFromCsv(const std::string& csvPath, const std::string& delimiter,
                                     const std::vector<AclField>& fields, int ignoreFirstRows,
                                     const std::string& filPath, bool header = true);
    static bool saveTableLayout(const std::string& projectPath, const std::string& tableName,
                                const std::vector<AclField>& fields,
                                std::optional<int> recordLengthOverride = std::nullopt);
    static bool saveTableFormat(const std::string& projectPath, const std::string& tableName,
                                const std::string& dataFileName);
    // The cell as the data file holds it, before it is cut or filled to the field's length.
    static std::string _csvCellForAclWidth(std::string_view cell, const AclField& field);
};

}  // namespace fernhollow
