/*
 * Copies the rows into a grid of cells holding the file's text, then casts the typed columns
 * together in one SELECT over a VALUES list. The results are written back into the grid by row and
 * column index, so every early return hands back a complete grid of file text.
 */
#include "core/importers/csv/csv_preview_cells.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"

namespace fernhollow {

std::vector<std::vector<CsvPreviewCell>> csvPreviewCells(const CsvImportPreviewModel& model,
                                                         const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::vector<CsvPreviewCell>> cells;
    for (const auto& row : rows) {
        std::vector<CsvPreviewCell> line;
        for (std::size_t i = 0; i < model.headers().size(); ++i) {
            // A row shorter than the header is filled with empty cells, so the indexing by column
            // below stays in range.
            const std::string text = i < row.size() ? row[i] : "";
            line.push_back({text, text});
        }
        cells.push_back(std::move(line));
    }
    // The typed columns, by their place in the file.
    std::vector<std::size_t> typed;
    std::string select;
    for (const CsvColumnImportSpec& spec : model.buildColumnImportSpecs()) {
        if (spec.typeKey != "numeric" && spec.typeKey != "date" && spec.typeKey != "datetime") continue;
        // Positions count from 1 and grid columns from 0: position 3 becomes place 2, read as c2.
        const std::size_t place = static_cast<std::size_t>(*spec.position - 1);
        select += std::string(typed.empty() ? "" : ", ") + csvColumnCastExpr("c" + std::to_string(place), spec);
        typed.push_back(place);
    }
    if (typed.empty() || rows.empty()) return cells;
    std::string values;
    for (std::size_t r = 0; r < cells.size(); ++r) {
        // The row number leads each tuple so that ORDER BY can return results in grid order, which
        // the write-back relies on.
        values += (r ? ", (" : "(") + std::to_string(r);
        for (const std::size_t place : typed) values += ", " + duckDbSqlStringLiteral(cells[r][place].fileText);
        values += ")";
    }
    std::string names = "fh_row";
    for (const std::size_t place : typed) names += ", c" + std::to_string(place);
    DbRows read;
    try {
        read = DuckDbManager::queryEphemeral("SELECT " + select + " FROM (VALUES " + values + ") AS v(" + names +
                                             ") ORDER BY fh_row");
    } catch (const std::exception&) {
        return cells;
    }
    for (std::size_t r = 0; r < cells.size() && r < read.size(); ++r) {
        for (std::size_t k = 0; k < typed.size() && k < read[r].size(); ++k) {
            CsvPreviewCell& cell = cells[r][typed[k]];
            // Result column k belongs to grid column typed[k], because the select list and typed
            // grew together.
            const DbValue& value = read[r].value(k);
            // A blank cell that gives NULL has lost nothing.
            cell.lost = isNull(value) && !config_text::trim(cell.fileText).empty();
            cell.text = dbValueText(value);
        }
    }
    return cells;
}

}  // namespace fernhollow
