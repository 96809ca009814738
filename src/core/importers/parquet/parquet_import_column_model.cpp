/*
 * Turns a Parquet file's schema and the user's choice for each column into import specs and task
 * fields. The describe and preview statements fill a ParquetFilePreview, which load takes over
 * together with the fields saved earlier. From then on four vectors run parallel to the column
 * names: the setters change single entries, and both build methods read them through the getters.
 * An index past the end is no error there: a getter answers a default and a setter does nothing.
 * Labels and storage keys come from one table that is searched in both directions.
 */
#include "core/importers/parquet/parquet_import_column_model.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "core/duckdb/duckdb_manager.h"
#include "core/importers/import_column_choices.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

struct UiTypeNames {
    ParquetColumnUiType type;
    const char* label;
    const char* key;
};

// Keys must be lower case here, because parquetColumnUiTypeFromKey lowers only its input before
// comparing. A new choice needs an entry here and one in parquetColumnUiTypes; without the first
// it would show and save as "As file".
constexpr UiTypeNames kUiTypes[] = {
    {ParquetColumnUiType::asFile, "As file", "keep"},       {ParquetColumnUiType::stringType, "String", "string"},
    {ParquetColumnUiType::numeric, "Numeric", "numeric"},   {ParquetColumnUiType::date, "Date", "date"},
    {ParquetColumnUiType::dateTime, "DateTime", "datetime"}, {ParquetColumnUiType::ignore, "Ignore", "ignore"},
};

// The first listed name with a non-null value wins, so callers give alternative spellings in order
// of preference. A value that trims to nothing still ends the search; with no match at all the
// result is empty.
std::string cellOf(const DbRow& row, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (const DbValue* value = row.find(name); value && !isNull(*value)) return config_text::trim(dbValueText(*value));
    }
    return {};
}

}  // namespace

const std::vector<ParquetColumnUiType>& parquetColumnUiTypes() {
    static const std::vector<ParquetColumnUiType> types = {ParquetColumnUiType::asFile,  ParquetColumnUiType::stringType,
                                                           ParquetColumnUiType::numeric, ParquetColumnUiType::date,
                                                           ParquetColumnUiType::dateTime, ParquetColumnUiType::ignore};
    return types;
}

std::string parquetColumnUiTypeLabel(ParquetColumnUiType type) {
    for (const auto& names : kUiTypes) {
        if (names.type == type) return names.label;
    }
    return "As file";
}

std::string parquetColumnUiTypeKey(ParquetColumnUiType type) {
    for (const auto& names : kUiTypes) {
        if (names.type == type) return names.key;
    }
    return "keep";
}

// "DateTime" is lowered to "datetime" and matches; a key outside the table leaves the column as
// the file has it.
ParquetColumnUiType parquetColumnUiTypeFromKey(const std::string& key) {
    const std::string lower = config_text::toLower(key);
    for (const auto& names : kUiTypes) {
        if (lower == names.key) return names.type;
    }
    return ParquetColumnUiType::asFile;
}

ParquetFilePreview readParquetFilePreview(DuckDbManager& manager, const std::string& path) {
    ParquetFilePreview preview;
    for (const DbRow& row : manager.query(buildDescribeParquetSql(path))) {
        const std::string name = cellOf(row, {"column_name", "Column Name", "name"});
        // Skipped before either push, so names and types keep the same length; load reads the type
        // by the index of the name.
        if (name.empty()) continue;
        preview.columnNames.push_back(name);
        preview.columnTypes.push_back(cellOf(row, {"column_type", "Column Type", "type"}));
    }
    if (preview.columnNames.empty()) throw std::runtime_error("Bad state: No columns found in Parquet file.");
    for (const DbRow& row : manager.query(buildParquetPreviewSql(path))) {
        std::vector<std::string> cells;
        std::vector<bool> nulls;
        // Cells follow the order of columnNames, not that of the result row. A column that the row
        // lacks counts as null.
        for (const std::string& name : preview.columnNames) {
            const DbValue* value = row.find(name);
            const bool null = !value || isNull(*value);
            cells.push_back(null ? std::string() : dbValueText(*value));
            // The cell text is empty for a null and for an empty string alike; only this flag
            // tells them apart.
            nulls.push_back(null);
        }
        preview.rows.push_back(std::move(cells));
        preview.nulls.push_back(std::move(nulls));
    }
    return preview;
}

void ParquetImportColumnModel::clear() {
    preview_ = {};
    choices_.clear();
    decimals_.clear();
    dateFormats_.clear();
    dateTimeFormats_.clear();
}

// Starts from the defaults for each column and then lets a saved field of the same name override
// them. Saved fields without a matching column are dropped, and columns without a saved field keep
// the defaults.
void ParquetImportColumnModel::load(ParquetFilePreview preview, const std::vector<AclField>& savedFields) {
    clear();
    preview_ = std::move(preview);
    std::map<std::string, const AclField*> byName;
    // The map holds pointers into savedFields, so it must not outlive this call. When two saved
    // fields share a name, the later one wins.
    for (const auto& field : savedFields) byName[field.name] = &field;
    for (std::size_t i = 0; i < preview_.columnNames.size(); ++i) {
        ParquetColumnUiType choice = ParquetColumnUiType::asFile;
        int decimals = parquetDecimalsFromDuckDbType(preview_.columnTypes[i]).value_or(2);
        TextDateFormat date = TextDateFormat::isoYmd;
        TextDateTimeFormat dateTime = TextDateTimeFormat::isoDateTimeMs;
        if (const auto found = byName.find(preview_.columnNames[i]); found != byName.end()) {
            const AclField& field = *found->second;
            // A kept column is saved with the category of its own type, for example "Numeric",
            // plus a mark such as "parquet_keep:DOUBLE". The prefix is therefore tested first;
            // going by the category alone could turn "As file" into a conversion.
            const bool keep = field.aclFieldType && field.aclFieldType->rfind("parquet_keep", 0) == 0;
            choice = keep ? ParquetColumnUiType::asFile : parquetColumnUiTypeFromKey(parquetTypeKeyFromAclType(field.type));
            // A saved -1 becomes 0, and a value above the limit becomes kMostCsvDecimals.
            if (field.decimals) decimals = std::clamp(*field.decimals, 0, kMostCsvDecimals);
            // A mark whose id is not recognised leaves the ISO default in place instead of failing
            // the load.
            if (auto id = parquetDateFormatIdFromMark(field.aclFieldType))
                date = TextDateFormat::fromStorageId(*id).value_or(date);
            if (auto id = parquetDateTimeFormatIdFromMark(field.aclFieldType))
                dateTime = TextDateTimeFormat::fromStorageId(*id).value_or(dateTime);
        }
        choices_.push_back(choice);
        decimals_.push_back(decimals);
        dateFormats_.push_back(date);
        dateTimeFormats_.push_back(dateTime);
    }
}

ParquetColumnUiType ParquetImportColumnModel::choice(std::size_t i) const {
    return i < choices_.size() ? choices_[i] : ParquetColumnUiType::asFile;
}

int ParquetImportColumnModel::resolvedDecimals(std::size_t i) const {
    // Clamped here too, since load stores the decimals taken from the column type without a range
    // check.
    return i < decimals_.size() ? std::clamp(decimals_[i], 0, kMostCsvDecimals) : 2;
}

TextDateFormat ParquetImportColumnModel::resolvedDateFormat(std::size_t i) const {
    return i < dateFormats_.size() ? dateFormats_[i] : TextDateFormat(TextDateFormat::isoYmd);
}

TextDateTimeFormat ParquetImportColumnModel::resolvedDateTimeFormat(std::size_t i) const {
    // The stored format passes through offeredDateTimeFormat on reading. Both build methods use
    // this getter, so the spec and the saved field carry the same id.
    return i < dateTimeFormats_.size() ? offeredDateTimeFormat(dateTimeFormats_[i], TextDateTimeFormat::isoDateTimeMs)
                                       : TextDateTimeFormat(TextDateTimeFormat::isoDateTimeMs);
}

void ParquetImportColumnModel::onColumnTypeChanged(std::size_t i, ParquetColumnUiType type) {
    if (i < choices_.size()) choices_[i] = type;
}

void ParquetImportColumnModel::onDecimalsChanged(std::size_t i, int decimals) {
    if (i < decimals_.size()) decimals_[i] = std::clamp(decimals, 0, kMostCsvDecimals);
}

void ParquetImportColumnModel::onDateFormatChanged(std::size_t i, TextDateFormat format) {
    if (i < dateFormats_.size()) dateFormats_[i] = format;
}

void ParquetImportColumnModel::onDateTimeFormatChanged(std::size_t i, TextDateTimeFormat format) {
    if (i < dateTimeFormats_.size()) dateTimeFormats_[i] = format;
}

// One spec per column in file order, ignored columns included under the key "ignore". Format ids
// and decimals are set only for the choice that uses them, so a value left from an earlier choice
// does not reach the import.
std::vector<ParquetColumnImportSpec> ParquetImportColumnModel::buildImportSpecs() const {
    std::vector<ParquetColumnImportSpec> specs;
    for (std::size_t i = 0; i < columnNames().size(); ++i) {
        ParquetColumnImportSpec spec;
        spec.name = columnNames()[i];
        const ParquetColumnUiType type = choice(i);
        spec.typeKey = parquetColumnUiTypeKey(type);
        if (type == ParquetColumnUiType::date) spec.dateFormatId = resolvedDateFormat(i).storageId();
        if (type == ParquetColumnUiType::dateTime) spec.dateTimeFormatId = resolvedDateTimeFormat(i).storageId();
        if (type == ParquetColumnUiType::numeric) spec.decimals = resolvedDecimals(i);
        specs.push_back(std::move(spec));
    }
    return specs;
}

// Describes the same choices as buildImportSpecs, but as fields that load can read back. Positions
// count from 1, so the column at index 0 gets position 1.
std::vector<AclField> ParquetImportColumnModel::buildOutputFields() const {
    std::vector<AclField> fields;
    for (std::size_t i = 0; i < columnNames().size(); ++i) {
        const std::string& name = columnNames()[i];
        const int position = static_cast<int>(i) + 1;
        const std::string duckType = i < columnTypes().size() ? columnTypes()[i] : std::string();
        switch (choice(i)) {
            case ParquetColumnUiType::asFile: {
                const std::string key = parquetTypeKeyFromDuckDbType(duckType);
                // The key "keep" names no category of its own, so such a column is listed as
                // Character while its mark still holds the DuckDB type.
                const std::string category = key == "keep" ? "Character" : aclTypeFromParquetTypeKey(key);
                const std::optional<int> decimals =
                    key == "numeric" ? std::optional<int>(parquetDecimalsFromDuckDbType(duckType).value_or(2)) : std::nullopt;
                // load recognises the part before the colon and restores "As file" from it.
                fields.emplace_back(name, category, position, 0, decimals, "parquet_keep:" + duckType);
                break;
            }
            case ParquetColumnUiType::stringType:
                fields.emplace_back(name, "Character", position, 0);
                break;
            case ParquetColumnUiType::numeric:
                fields.emplace_back(name, "Numeric", position, 0, resolvedDecimals(i));
                break;
            case ParquetColumnUiType::date:
                fields.emplace_back(name, "Date", position, 0, std::nullopt, parquetDateFieldMark(resolvedDateFormat(i).storageId()));
                break;
            case ParquetColumnUiType::dateTime:
                fields.emplace_back(name, "Datetime", position, 0, std::nullopt,
                                    parquetDateTimeFieldMark(resolvedDateTimeFormat(i).storageId()));
                break;
            case ParquetColumnUiType::ignore:
                // An ignored column stays in the list, so positions still match the file and the
                // width set below counts it.
                fields.emplace_back(name, "Ignore", position, 0, std::nullopt, "parquet_ignore");
                break;
        }
    }
    // Every column of the file is here: a run names the ones the file gains later.
    for (AclField& field : fields) field.sourceWidth = static_cast<int>(fields.size());
    return fields;
}

// The folder is cut off first, with either kind of slash, so a dot in a folder name has no effect.
// "C:\data\sales.north.parquet" gives "sales.north". A dot in first place is kept, so ".parquet"
// stays whole instead of becoming empty.
std::string ParquetImportColumnModel::tableNameFromPath(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace fernhollow
