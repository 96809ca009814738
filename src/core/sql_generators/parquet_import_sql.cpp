#include "core/sql_generators/parquet_import_sql.h"

#include "core/sql_generators/generator_text.h"

namespace fernhollow {

std::string encodeParquetImportTaskInputData(const std::string& path) {
    return "PARQUET|" + gentext::trim(path);
}

std::optional<std::string> decodeParquetImportTaskInputData(const std::optional<std::string>& text) {
    if (!text || !gentext::startsWith(*text, "PARQUET|")) return std::nullopt;
    std::string path = gentext::trim(std::string_view(*text).substr(8));
    if (path.empty()) return std::nullopt;
    return path;
}

bool isParquetImportTaskInputData(const std::optional<std::string>& text) {
    return decodeParquetImportTaskInputData(text).has_value();
}

}  // namespace fernhollow
