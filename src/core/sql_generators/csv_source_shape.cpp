#include "core/sql_generators/csv_source_shape.h"

#include <algorithm>
#include <cctype>

#include "core/sql_generators/csv_file_head.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

std::string quotedName(const std::string& name) { return "\"" + name + "\""; }

std::string joinedNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + quotedName(name);
    return out;
}

std::ptrdiff_t placeOf(const std::vector<std::string>& names, const std::string& name) {
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : at - names.begin();
}

}  // namespace

// A header name without the spaces around it, also no-break ones (a spreadsheet's padding).
std::string trimmedHeaderName(const std::string& text) {
    static const std::string noBreakSpace = "\xC2\xA0";
    std::size_t begin = 0;
    std::size_t end = text.size();
    for (bool moved = true; moved && begin < end;) {
        moved = false;
        if (std::isspace(static_cast<unsigned char>(text[begin]))) {
            ++begin;
            moved = true;
        } else if (text.compare(begin, noBreakSpace.size(), noBreakSpace) == 0) {
            begin += noBreakSpace.size();
            moved = true;
        }
    }
    for (bool moved = true; moved && end > begin;) {
        moved = false;
        if (std::isspace(static_cast<unsigned char>(text[end - 1]))) {
            --end;
            moved = true;
        } else if (end - begin >= noBreakSpace.size() &&
                   text.compare(end - noBreakSpace.size(), noBreakSpace.size(), noBreakSpace) == 0) {
            end -= noBreakSpace.size();
            moved = true;
        }
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string> csvWizardColumnNames(const std::vector<std::string>& headerCells) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < headerCells.size(); ++i) {
        const std::string name = trimmedHeaderName(headerCells[i]);
        names.push_back(name.empty() ? "Column " + std::to_string(i + 1) : name);
    }
    return names;
}

std::vector<std::string> csvColumnChanges(const std::vector<std::string>& saved, const std::vector<std::string>& now) {
    if (saved == now) return {};
    std::vector<std::string> gone, added, renamed;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (placeOf(now, saved[i]) >= 0) continue;
        // A new name in the same place is the column renamed.
        if (i < now.size() && placeOf(saved, now[i]) < 0) {
            renamed.push_back(quotedName(saved[i]) + " is now " + quotedName(now[i]));
        } else {
            gone.push_back(saved[i]);
        }
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
        const bool renamedHere = i < saved.size() && placeOf(now, saved[i]) < 0;
        if (placeOf(saved, now[i]) < 0 && !renamedHere) added.push_back(now[i]);
    }
    // Columns both have, in another order than the saved one.
    std::vector<std::string> keptSaved, keptNow;
    for (const std::string& name : saved) {
        if (placeOf(now, name) >= 0) keptSaved.push_back(name);
    }
    for (const std::string& name : now) {
        if (placeOf(saved, name) >= 0) keptNow.push_back(name);
    }
    std::vector<std::string> moved;
    if (keptSaved != keptNow) {
        for (std::size_t i = 0; i < keptSaved.size(); ++i) {
            if (keptSaved[i] != keptNow[i]) moved.push_back(keptSaved[i]);
        }
    }
    std::vector<std::string> changes;
    if (!gone.empty()) changes.push_back("missing " + joinedNames(gone));
    if (!added.empty()) changes.push_back("new " + joinedNames(added));
    for (const std::string& rename : renamed) changes.push_back(rename);
    if (!moved.empty()) changes.push_back("moved " + joinedNames(moved));
    return changes;
}

std::vector<std::ptrdiff_t> columnPlacesByName(const std::vector<std::string>& saved, const std::vector<std::string>& now) {
    std::vector<std::ptrdiff_t> places(saved.size(), -1);
    std::vector<bool> taken(now.size(), false);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const std::ptrdiff_t at = placeOf(now, saved[i]);
        if (at >= 0 && !taken[static_cast<std::size_t>(at)]) {
            places[i] = at;
            taken[static_cast<std::size_t>(at)] = true;
        }
    }
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (places[i] >= 0) continue;
        const std::string wanted = config_text::toLower(saved[i]);
        for (std::size_t j = 0; j < now.size(); ++j) {
            if (taken[j] || config_text::toLower(now[j]) != wanted) continue;
            places[i] = static_cast<std::ptrdiff_t>(j);
            taken[j] = true;
            break;
        }
    }
    return places;
}

std::vector<std::string> sourceColumnChanges(const std::vector<std::string>& saved, const std::vector<std::string>& now) {
    const std::vector<std::ptrdiff_t> places = columnPlacesByName(saved, now);
    const bool allFound = std::all_of(places.begin(), places.end(), [](std::ptrdiff_t at) { return at >= 0; });
    if (allFound && saved.size() == now.size()) return {};
    // A name found in another letter case is the saved column: only the rest is told.
    std::vector<std::string> aligned = now;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (places[i] >= 0) aligned[static_cast<std::size_t>(places[i])] = saved[i];
    }
    return csvColumnChanges(saved, aligned);
}

std::string importColumnsChangedMessage(const std::string& source, const std::string& details,
                                        const std::string& tableName, const char* advice) {
    return "The columns of " + source + " no longer match the import settings: " + details + ". The table " +
           quotedName(tableName) + " was kept as it was. " + advice;
}

CsvSourceShape csvSourceShape(const std::string& path, const ImportDataInput& csv, const std::vector<AclField>& saved,
                              const std::string& tableName) {
    CsvSourceShape shape;
    if (saved.empty()) return shape;
    const std::size_t skip = static_cast<std::size_t>(std::max(0, csv.linesToSkip));
    CsvFileHead head;
    try {
        head = readCsvFileHead(path, skip + 1, csv.shape);
    } catch (const CsvFileReadError&) {
        return shape;
    }
    if (head.lines.size() <= skip) return shape;
    const std::vector<std::string> cells =
        parseDelimitedCsvLine(head.lines[skip], normalizeCsvDelimiterForSql(csv.delimiter), csv.shape.quote);
    std::string details;
    if (csv.header) {
        // A renamed field is the file's column of its header.
        std::vector<std::string> savedNames;
        for (const AclField& field : saved) savedNames.push_back(config_text::trim(field.sourceName.value_or(field.name)));
        const std::vector<std::string> now = csvWizardColumnNames(cells);
        const std::vector<std::ptrdiff_t> places = columnPlacesByName(savedNames, now);
        shape.samePlaces = savedNames.size() == now.size();
        for (std::size_t i = 0; i < places.size(); ++i) shape.samePlaces &= places[i] == static_cast<std::ptrdiff_t>(i);
        // Read by name, a file whose columns only moved still reads right; one that lost a column,
        // or gained one the task would leave out unsaid, does not.
        details = config_text::join(sourceColumnChanges(savedNames, now), "; ");
    } else {
        shape.samePlaces = cells.size() == saved.size();
        if (!shape.samePlaces) {
            details = "it has " + std::to_string(cells.size()) + " columns where the task was saved with " +
                      std::to_string(saved.size());
        }
    }
    if (!details.empty()) {
        shape.message = importColumnsChangedMessage(path, details, tableName);
    }
    return shape;
}

}  // namespace fernhollow
