#include "core/importers/import_column_choices.h"

#include <utility>

#include "core/importers/import_cell_values.h"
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

bool importCellReadsAs(ImportColumnKind kind, const std::string& text) {
    switch (kind) {
        case ImportColumnKind::numeric:
            return decimalCellValue(text, kMostCsvDecimals).has_value();
        case ImportColumnKind::date:
            return dateCellValue(text, "").has_value();
        case ImportColumnKind::dateTime:
            return timestampCellValue(text, "").has_value();
        default:
            return true;
    }
}

ImportColumnKind proposedImportColumnKind(const std::vector<std::string>& samples) {
    const auto everyReadsAs = [&samples](ImportColumnKind kind) {
        return std::all_of(samples.begin(), samples.end(), [kind](const std::string& s) { return importCellReadsAs(kind, s); });
    };
    // "007", "094001": a code whose zeros a number would drop stays text.
    const bool codes = std::any_of(samples.begin(), samples.end(), [](const std::string& s) {
        const std::string t = config_text::trim(s);
        return t.size() > 1 && t[0] == '0' && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
    const ImportColumnKind looks = inferImportColumnKind(samples);
    if (looks == ImportColumnKind::numeric && codes) return ImportColumnKind::stringType;
    if (looks != ImportColumnKind::stringType && everyReadsAs(looks)) return looks;
    // Amounts as people write them ("(45.00)", "$1,200.50") are numbers where every one reads so.
    return !samples.empty() && !codes && everyReadsAs(ImportColumnKind::numeric) ? ImportColumnKind::numeric
                                                                                 : ImportColumnKind::stringType;
}

namespace {

// A code's shape: every digit 9, every letter a (one per character, "Ä" as "A"), anything else
// itself ("AB-12" is "aa-99").
std::string codeShape(const std::string& text) {
    std::string shape;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte < 0xC0) continue;  // the rest of a character begun before
        if (byte >= '0' && byte <= '9') shape += '9';
        else if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte >= 0xC0) shape += 'a';
        else shape += c;
    }
    return shape;
}

}  // namespace

std::optional<bool> textColumnSaysFirstRowIsData(const std::string& first, const std::vector<std::string>& below) {
    if (below.size() < 2) return std::nullopt;
    const std::string shape = codeShape(below.front());
    for (const std::string& value : below) {
        if (codeShape(value) != shape) return std::nullopt;
    }
    return codeShape(first) == shape;
}

bool firstSheetRowIsData(const std::vector<std::vector<std::string>>& rows) {
    const auto blank = [](const std::vector<std::string>& row) {
        return std::all_of(row.begin(), row.end(), [](const std::string& cell) { return config_text::isBlank(cell); });
    };
    if (rows.empty() || blank(rows.front())) return false;
    const std::vector<std::vector<std::string>> below(rows.begin() + 1, rows.end());
    if (std::all_of(below.begin(), below.end(), blank)) return true;
    std::size_t data = 0;
    const std::vector<std::string>& first = rows.front();
    for (std::size_t i = 0; i < first.size(); ++i) {
        const std::string cell = config_text::trim(first[i]);
        const std::vector<std::string> samples = importColumnSamples(below, i);
        if (cell.empty() || samples.empty()) continue;
        const ImportColumnKind kind = inferImportColumnKind(samples);
        std::optional<bool> says;
        if (kind == ImportColumnKind::stringType) says = textColumnSaysFirstRowIsData(cell, samples);
        else says = importCellReadsAs(kind, cell);
        if (says == false) return false;
        if (says) ++data;
    }
    return data > 0;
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
