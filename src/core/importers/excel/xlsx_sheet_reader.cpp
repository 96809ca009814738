#include "core/importers/excel/xlsx_sheet_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/importers/excel/xml_event_reader.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/utils/civil_date.h"

namespace fernhollow {

namespace {

using Attribute = XmlEventReader::Attribute;

// A stored double as the shortest text that reads back as it: workbooks write 17 significant
// digits (3.1019999999999999) where the cell shows 3.102.
void shortenStoredNumber(std::string& text) {
    if (text.size() <= 15 || text.find_first_of("eE") != std::string::npos || text.find('.') == std::string::npos) return;
    const auto number = parseFloatingPointText(text);
    if (!number || !std::isfinite(*number)) return;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, *number, std::chars_format::fixed);
    if (written.ec == std::errc() && static_cast<std::size_t>(written.ptr - buffer) < text.size())
        text.assign(buffer, written.ptr);
}

std::optional<long long> parseIndex(std::string_view raw) {
    // Held as a string: the trimmed text must outlive the loop below.
    const std::string text = config_text::trim(raw);
    if (text.empty() || text.size() > 15) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string excelColumnLetter(int index) {
    std::string out;
    long long m = static_cast<long long>(index) + 1;
    while (m > 0) {
        const long long r = (m - 1) % 26;
        out.insert(out.begin(), static_cast<char>('A' + r));
        m = (m - r) / 26;
    }
    return out;
}

int XlsxSheetReader::columnOfReference(std::string_view reference) {
    long long column = 0;
    std::size_t i = 0;
    for (; i < reference.size(); ++i) {
        char c = reference[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        column = column * 26 + (c - 'A' + 1);
        if (column > 16384) return -1;
    }
    if (i == 0 || i == reference.size()) return -1;
    for (std::size_t k = i; k < reference.size(); ++k) {
        if (reference[k] < '0' || reference[k] > '9') return -1;
    }
    return static_cast<int>(column - 1);
}

std::optional<std::string> XlsxSheetReader::serialToIsoText(double serial, XlsxCellStyles::Kind kind, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 3000000) return std::nullopt;
    // Milliseconds since the system's day 0, rounded as the workbook shows them.
    const long long totalMs = std::llround(serial * 86400000.0);
    const long long days = totalMs / 86400000;
    const long long msOfDay = totalMs % 86400000;
    char time[32];
    const int ms = static_cast<int>(msOfDay % 1000);
    const int seconds = static_cast<int>(msOfDay / 1000);
    if (ms) {
        std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", seconds / 3600, seconds / 60 % 60, seconds % 60, ms);
    } else {
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
    if (kind == XlsxCellStyles::Kind::time) {
        if (serial < 1) return std::string(time);
        // A duration ([h]:mm:ss) of a day or more: its hours, not a date near day 0.
        const long long hours = totalMs / 3600000;
        std::snprintf(time, sizeof time, "%lld:%02d:%02d", hours, seconds / 60 % 60, seconds % 60);
        if (ms) std::snprintf(time + std::strlen(time), sizeof time - std::strlen(time), ".%03d", ms);
        return std::string(time);
    }
    // Day 0 is 1899-12-30 (1904-01-01 in the 1904 system): days before 1970-01-01.
    const long long epochOffset = date1904 ? 24107 : 25569;
    const CivilDate civil = civilFromDays(days - epochOffset);
    char date[24];
    std::snprintf(date, sizeof date, "%04lld-%02u-%02u", static_cast<long long>(civil.year), civil.month, civil.day);
    if (kind == XlsxCellStyles::Kind::date && msOfDay == 0) return std::string(date);
    return std::string(date) + " " + time;
}

void XlsxSheetReader::stream(const XlsxArchive& archive, const std::string& sheetPath, const XlsxCellStyles& styles,
                             bool date1904, const RowSink& onRow) {
    long long currentRow = -1;
    int currentColumn = -1;
    bool inSheetData = false, inCell = false, inValue = false, inInline = false, inInlineText = false;
    std::string cellType;
    int cellStyle = 0;
    std::string text;
    std::vector<XlsxCell> cells;
    XmlEventReader* self = nullptr;
    // A row or cell beyond the largest sheet a workbook can hold: the reading stops there and the
    // part is refused once the parser is out of the way (nothing is thrown through it).
    std::string refusal;
    auto refuse = [&](std::string why) {
        refusal = sheetPath + ": " + std::move(why);
        self->stop();
    };

    auto finishCell = [&] {
        if (currentRow < 0 || currentColumn < 0) return;
        XlsxCell cell;
        cell.column = currentColumn;
        if (cellType == "s") {
            auto index = parseIndex(text);
            if (!index) return;
            cell.sharedIndex = *index;
        } else if (cellType == "b") {
            cell.text = config_text::trim(text) == "1" ? "TRUE" : "FALSE";
            cell.kind = XlsxValueKind::boolean;
        } else if (cellType == "inlineStr" || cellType == "str" || cellType == "e" || cellType == "d") {
            if (text.empty()) return;
            cell.text = std::move(text);
        } else {
            if (text.empty()) return;
            const auto kind = styles.kindOf(cellStyle);
            cell.kind = XlsxValueKind::number;
            if (kind != XlsxCellStyles::Kind::number) {
                if (auto number = parseFloatingPointText(text)) {
                    if (auto iso = serialToIsoText(*number, kind, date1904)) {
                        text = *iso;
                        cell.kind = kind == XlsxCellStyles::Kind::date       ? XlsxValueKind::date
                                    : kind == XlsxCellStyles::Kind::dateTime ? XlsxValueKind::dateTime
                                                                             : XlsxValueKind::time;
                        // A date-time style on a whole day still reads as a date-time.
                        if (cell.kind == XlsxValueKind::date && text.size() > 10) cell.kind = XlsxValueKind::dateTime;
                    }
                }
            } else {
                shortenStoredNumber(text);
            }
            cell.text = std::move(text);
        }
        cells.push_back(std::move(cell));
    };

    XmlEventReader reader(
        {[&](std::string_view name, const Attribute* attrs, std::size_t count) {
             if (!inSheetData) {
                 if (name == "sheetData") inSheetData = true;
                 return;
             }
             if (name == "row") {
                 auto r = XmlEventReader::attribute(attrs, count, "r");
                 auto index = r ? parseIndex(*r) : std::nullopt;
                 currentRow = index && *index >= 1 ? *index - 1 : currentRow + 1;
                 currentColumn = -1;
                 cells.clear();
                 if (currentRow >= kXlsxMaxRows) {
                     refuse("row " + std::to_string(currentRow + 1) + " is past the last row a sheet can have (" +
                            std::to_string(kXlsxMaxRows) + ")");
                 }
             } else if (name == "c") {
                 inCell = true;
                 text.clear();
                 auto t = XmlEventReader::attribute(attrs, count, "t");
                 cellType = t ? std::string(*t) : std::string();
                 auto s = XmlEventReader::attribute(attrs, count, "s");
                 auto style = s ? parseIndex(*s) : std::nullopt;
                 cellStyle = style && *style < std::numeric_limits<int>::max() ? static_cast<int>(*style) : 0;
                 auto ref = XmlEventReader::attribute(attrs, count, "r");
                 const int column = ref ? columnOfReference(*ref) : -1;
                 currentColumn = column >= 0 ? column : currentColumn + 1;
                 if (currentColumn >= kXlsxMaxColumns) {
                     refuse("row " + std::to_string(currentRow + 1) + " has a cell past the last column a sheet can have (" +
                            excelColumnLetter(kXlsxMaxColumns - 1) + ")");
                 }
             } else if (inCell) {
                 if (name == "v") inValue = true;
                 else if (name == "is") inInline = true;
                 else if (name == "t" && inInline) inInlineText = true;
             }
         },
         [&](std::string_view name) {
             if (!inSheetData) return;
             if (name == "sheetData") {
                 inSheetData = false;
                 self->stop();
             } else if (name == "row") {
                 if (!onRow(currentRow, cells)) self->stop();
                 cells.clear();
             } else if (name == "c") {
                 finishCell();
                 inCell = inValue = inInline = inInlineText = false;
                 text.clear();
             } else if (inCell) {
                 if (name == "v") inValue = false;
                 else if (name == "t") inInlineText = false;
                 else if (name == "is") inInline = false;
             }
         },
         [&](std::string_view data) {
             if (!(inValue || inInlineText)) return;
             text.append(data);
             if (text.size() > kXlsxMaxCellText) {
                 refuse("the cell in column " + excelColumnLetter(std::max(currentColumn, 0)) + " of row " +
                        std::to_string(currentRow + 1) + " holds more than " + std::to_string(kXlsxMaxCellText) +
                        " bytes of text");
             }
         }});
    self = &reader;
    reader.partName = sheetPath;
    archive.streamEntry(sheetPath, [&](std::string_view chunk) {
        reader.feed(chunk);
        return !reader.stopped();
    });
    if (!refusal.empty()) throw std::runtime_error(refusal);
    try {
        reader.feed({}, true);
    } catch (const std::exception& error) {
        // The rows before the cut are no table: importing them would be a partial success.
        throw std::runtime_error(std::string("The workbook is cut short or damaged: ") + error.what());
    }
}

}  // namespace fernhollow
