#include "core/importers/import_column_choices.h"

#include <utility>

#include "core/sql_generators/csv_source_shape.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

struct KindNames {
    ImportColumnKind kind;
    const char* key;
    const char* label;
};

constexpr KindNames kKinds[] = {
    {ImportColumnKind::stringType, "string", "String"}, {ImportColumnKind::numeric, "numeric", "Numeric"},
    {ImportColumnKind::date, "date", "Date"},           {ImportColumnKind::dateTime, "datetime", "DateTime"},
    {ImportColumnKind::ignore, "ignore", "Ignore"},
};

}  // namespace

std::string importColumnKindKey(ImportColumnKind kind) {
    for (const auto& names : kKinds) {
        if (names.kind == kind) return names.key;
    }
    return "string";
}

ImportColumnKind importColumnKindFromKey(const std::string& key) {
    for (const auto& names : kKinds) {
        if (key == names.key) return names.kind;
    }
    return ImportColumnKind::stringType;
}

std::string importColumnKindLabel(ImportColumnKind kind) {
    for (const auto& names : kKinds) {
        if (names.kind == kind) return names.label;
    }
    return "String";
}

std::vector<std::string> importColumnSamples(const std::vector<std::vector<std::string>>& rows, std::size_t column) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        if (column >= row.size()) continue;
        std::string cell = config_text::trim(row[column]);
        if (cell.empty()) continue;
        out.push_back(std::move(cell));
        if (out.size() == 80) break;
    }
    return out;
}

std::optional<std::string> renameImportColumn(ColumnChoices<std::string>& renames, const std::vector<std::string>& names,
                                              std::size_t i, const std::string& header, const std::string& typed) {
    if (!renames.has(i) || i >= names.size()) return std::nullopt;
    const std::string wanted = trimmedHeaderName(typed);
    if (wanted.empty()) return "A column name cannot be empty: \"" + names[i] + "\" keeps its name.";
    for (std::size_t j = 0; j < names.size(); ++j) {
        if (j != i && config_text::toLower(names[j]) == config_text::toLower(wanted)) {
            return "Another column is already named \"" + names[j] + "\": choose a name no other column has.";
        }
    }
    if (wanted == header) {
        renames.unchoose(i);
        renames.values[i].clear();
    } else {
        renames.choose(i, wanted);
    }
    return std::nullopt;
}

}  // namespace fernhollow
