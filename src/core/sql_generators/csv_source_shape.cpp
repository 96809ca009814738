/*
 * Compares the columns a CSV file has now with those an import was saved with, and words the
 * outcome for the user. csvSourceShape reads the file's first lines, takes the header cells and
 * lets checkSourceColumns find the saved columns by name through columnPlacesByName. The result is
 * the place of each saved column, or a message that refuses the import and no places, or neither
 * when nothing could be compared. Columns that only moved or were added do not refuse it, while
 * csvColumnChanges, a comparison of its own, does report them. The functions share no changing
 * state.
 */
#include "core/sql_generators/csv_source_shape.h"

#include <algorithm>
#include <cctype>
#include <set>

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

// A blank header cell as the wizard names it.
std::string shownColumnName(const std::string& text, std::size_t place) {
    return text.empty() ? "Column " + std::to_string(place + 1) : text;
}

}  // namespace

// Matches the name given to a blank cell, such as "Column 3"; "Column " without a number and
// "Column 2a" do not match. The number is not compared with the column's place.
bool isCsvBlankHeaderName(const std::string& name) {
    const std::string head = "Column ";
    if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(head.size()), name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

namespace {

// First exact match, case included, or -1; with duplicate names the later ones are never found.
std::ptrdiff_t placeOf(const std::vector<std::string>& names, const std::string& name) {
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : at - names.begin();
}

}  // namespace

// A header name without the spaces around it, also no-break ones (a spreadsheet's padding), and
// without the byte-order mark a name read from a file's first bytes may begin with.
std::string trimmedHeaderName(const std::string& text) {
    static const std::string noBreakSpace = "\xC2\xA0";
    static const std::string byteOrderMark = "\xEF\xBB\xBF";
    std::size_t begin = text.compare(0, byteOrderMark.size(), byteOrderMark) == 0 ? byteOrderMark.size() : 0;
    std::size_t end = text.size();
    // Goes round until neither kind of space is left, since the two may alternate. A no-break
    // space is two bytes in UTF-8 and has to be taken off whole.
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
    // The front is done first, so text of nothing but spaces has begin equal to end here and comes
    // out empty.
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

// The cells "id", "" and " x " give "id", "Column 2" and "x": a blank cell is named by its place
// counted from 1. Duplicates stay as they are.
std::vector<std::string> csvWizardColumnNames(const std::vector<std::string>& headerCells) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < headerCells.size(); ++i) {
        const std::string name = trimmedHeaderName(headerCells[i]);
        names.push_back(name.empty() ? "Column " + std::to_string(i + 1) : name);
    }
    return names;
}

// Names are compared exactly, so a change of case alone in the same place counts as a rename. From
// {a, b, c} to {a, x, c} the result is the one entry "b" is now "x"; from {a, b} to {a, b, c} it
// is new "c".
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
        // Mirrors the test in the loop before: a new name standing where a saved one went is
        // already listed as renamed and must not be listed as new too.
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

// Exact names are matched before names that differ only in case, so that a loose match cannot take
// a column another saved name fits exactly: {"id", "Id"} against {"Id", "ID"} gives 1, 0. Each
// column is handed out once, and a saved name without one keeps -1.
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

// Only renamed and missing columns fill changes. With saved and seen both {id, name, city}, a file
// of {id, title, city} gives "name" is now "title", while {city, id, name, zip} gives the places
// 1, 2, 0, zip as added and no change at all.
SourceColumnCheck checkSourceColumns(const std::vector<std::string>& saved,
                                     const std::optional<std::vector<std::string>>& seen,
                                     const std::vector<std::string>& now, const std::vector<std::size_t>& savedPlaces,
                                     std::size_t savedWidth, const std::vector<std::string>& readPast) {
    SourceColumnCheck out;
    out.places = columnPlacesByName(saved, now);
    std::vector<bool> taken(now.size(), false);
    for (const std::ptrdiff_t at : out.places) {
        if (at >= 0) taken[static_cast<std::size_t>(at)] = true;
    }
    std::set<std::string> known;
    // Without seen only the saved names are known, and added stays empty, because nothing then
    // tells a new column from one the task left out.
    for (const std::string& name : seen ? *seen : saved) known.insert(config_text::toLower(name));
    const auto isKnown = [&](std::size_t j) { return known.count(config_text::toLower(now[j])) > 0; };
    std::set<std::string> readBefore;
    for (const std::string& name : readPast) readBefore.insert(config_text::toLower(name));
    const auto wasReadPast = [&](std::size_t j) {
        return readBefore.count(config_text::toLower(shownColumnName(now[j], j))) > 0;
    };
    // In a narrower file columns may have moved up, so standing in the same place proves no rename
    // and a column not found is reported missing. A savedWidth of 0 stands for the number of saved
    // columns.
    const bool asWide = now.size() >= (savedWidth ? savedWidth : saved.size());
    std::vector<std::string> gone, renamed;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (out.places[i] >= 0) continue;
        const std::size_t at = i < savedPlaces.size() ? savedPlaces[i] : i;
        // A column the task never knew, in the place of one gone, is that column renamed; one an
        // earlier run read past was there before this one went.
        if (asWide && at < now.size() && !taken[at] && !isKnown(at) && !wasReadPast(at)) {
            renamed.push_back(quotedName(shownColumnName(saved[i], at)) + " is now " +
                              quotedName(shownColumnName(now[at], at)));
            // Keeps the renamed column out of the added ones; its entry in places stays -1.
            taken[at] = true;
        } else {
            gone.push_back(shownColumnName(saved[i], at));
        }
    }
    if (seen) {
        for (std::size_t j = 0; j < now.size(); ++j) {
            if (!taken[j] && !isKnown(j)) out.added.push_back(shownColumnName(now[j], j));
        }
    }
    if (gone.empty() && renamed.empty()) return out;
    if (!gone.empty()) out.changes.push_back("missing " + joinedNames(gone));
    if (!out.added.empty()) out.changes.push_back("new " + joinedNames(out.added));
    for (const std::string& rename : renamed) out.changes.push_back(rename);
    return out;
}

// The unnamed columns follow the quoted names without quotes; with both lists empty the note is
// empty.
std::string newColumnsNote(const std::string& source, const std::vector<std::string>& added, bool imported,
                           const std::vector<std::string>& unnamed) {
    if (added.empty() && unnamed.empty()) return "";
    std::string names = joinedNames(added);
    for (const std::string& column : unnamed) names += (names.empty() ? "" : ", ") + column;
    return "New columns in " + source + (imported ? ", imported: " : ", not imported: ") + names + ".";
}

std::string importColumnsChangedMessageFor(const std::string& message, const std::string& logSource) {
    const std::string task = kImportTaskAdvice;
    if (logSource == "Visual Flow" || logSource == "Flow") return message;
    // The length is tested first, as the subtraction would wrap round for a message shorter than
    // the advice.
    if (message.size() < task.size() || message.compare(message.size() - task.size(), task.size(), task) != 0) return message;
    return message.substr(0, message.size() - task.size()) + kImportAgainAdvice;
}

// The widest of the lines read sets the width, so a column without a header still counts: a header
// a,b over a row 1,2,3 gives a, b and a blank third cell.
std::vector<std::string> csvHeadColumnCells(const std::vector<std::string>& lines, std::size_t skip,
                                            const std::string& delimiter, char quote) {
    if (lines.size() <= skip) return {};
    std::vector<std::string> cells = parseDelimitedCsvLine(lines[skip], delimiter, quote);
    std::size_t width = cells.size();
    for (std::size_t i = skip + 1; i < lines.size(); ++i) width = std::max(width, parseDelimitedCsvLine(lines[i], delimiter, quote).size());
    cells.resize(width);
    return cells;
}

// True only for fields at positions 1, 2, 3 and so on whose file was exactly that wide. Two fields
// with a sourceWidth of 3 give false, as a third column was left out.
bool fieldsListEveryColumnSeen(const std::vector<AclField>& fields) {
    if (fields.empty()) return false;
    const int width = static_cast<int>(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].startPosition != static_cast<int>(i) + 1 || fields[i].sourceWidth != width) return false;
    }
    return true;
}

std::string importColumnsChangedMessage(const std::string& source, const std::string& details,
                                        const std::string& tableName, const char* advice) {
    return "The columns of " + source + " no longer match the import settings: " + details + ". The table " +
           quotedName(tableName) + " was kept as it was. " + advice;
}

std::vector<std::string> csvHeaderNamesNotInItsEncoding(const CsvFileHead& head, std::size_t line,
                                                        const std::string& delimiter, char quote) {
    std::vector<std::string> names;
    if (!head.invalidText || head.lines.size() <= line) return names;
    for (const std::string& name : parseDelimitedCsvLine(head.lines[line], delimiter, quote)) {
        if (name.find("\uFFFD") != std::string::npos) names.push_back(config_text::trim(name));
    }
    return names;
}

// An empty source gives the short form, which asks for an encoding and uses neither tableName nor
// advice.
std::string csvHeaderEncodingRefusal(const std::vector<std::string>& names, const std::string& source,
                                     const std::string& tableName, const std::string& advice) {
    const bool one = names.size() == 1;
    const std::string whose = source.empty() ? "" : " of " + source;
    std::string text = std::to_string(names.size()) + (one ? " column name" : " column names") + whose +
                       (one ? " holds" : " hold") + " bytes that are not UTF-8, shown as \uFFFD (" + joinedNames(names) +
                       "): nothing was imported.";
    if (source.empty()) return text + " Choose the file's encoding.";
    return text + " The table " + quotedName(tableName) + " was kept as it was. " + advice;
}

// A shape with neither places nor message means that nothing was compared: no saved fields, a file
// that cannot be read, or no line after the skipped ones.
CsvSourceShape csvSourceShape(const std::string& path, const ImportDataInput& csv, const std::vector<AclField>& saved,
                              const std::string& tableName, const std::vector<std::string>& readPast) {
    CsvSourceShape shape;
    if (saved.empty()) return shape;
    const std::size_t skip = static_cast<std::size_t>(std::max(0, csv.linesToSkip));
    CsvFileHead head;
    try {
        head = readCsvFileHead(path, skip + kCsvSampleLines, csv.shape);
    } catch (const CsvFileReadError&) {
        return shape;
    }
    if (head.lines.size() <= skip) return shape;
    const std::string delimiter = normalizeCsvDelimiterForSql(csv.delimiter);
    // Names a chosen UTF-8 cannot read would be matched, and imported, as U+FFFD.
    if (csv.header && csv.shape.encoding == TextEncoding::utf8) {
        const auto unreadable = csvHeaderNamesNotInItsEncoding(head, skip, delimiter, csv.shape.quote);
        if (!unreadable.empty()) {
            shape.message = csvHeaderEncodingRefusal(unreadable, path, tableName, kCsvTaskEncodingAdvice);
            return shape;
        }
    }
    const std::vector<std::string> cells = csvHeadColumnCells(head.lines, skip, delimiter, csv.shape.quote);
    std::string details;
    shape.width = cells.size();
    if (csv.header) {
        // Columns are the header's own text, a blank cell too; a renamed field is the column of its header.
        std::vector<std::string> now;
        for (const std::string& cell : cells) now.push_back(trimmedHeaderName(cell));
        std::vector<std::string> savedTexts;
        for (const AclField& field : saved) {
            std::string text = trimmedHeaderName(field.sourceName.value_or(field.name));
            const auto sameText = [&](const std::string& cell) { return config_text::toLower(cell) == config_text::toLower(text); };
            // A field saved as "Column 2" stands for a blank cell and is matched as one, unless
            // the file has a column really headed so or the field holds its own sourceName.
            if (!field.sourceName && isCsvBlankHeaderName(text) && std::none_of(now.begin(), now.end(), sameText)) text.clear();
            savedTexts.push_back(std::move(text));
        }
        // Only fields that cover the whole file tell which columns are new; for others no seen
        // list is passed. No saved places are passed either, so a renamed column is sought at the
        // field's index.
        const SourceColumnCheck check = checkSourceColumns(
            savedTexts, fieldsListEveryColumnSeen(saved) ? std::optional(savedTexts) : std::nullopt, now, {}, 0, readPast);
        shape.places = check.places;
        shape.added = check.added;
        details = config_text::join(check.changes, "; ");
    } else {
        // Without a header there are no names to match: only the count is compared, and each field
        // keeps its own place.
        if (cells.size() != saved.size()) {
            details = "it has " + std::to_string(cells.size()) + " columns where the task was saved with " +
                      std::to_string(saved.size());
        }
        for (std::size_t i = 0; i < saved.size(); ++i) shape.places.push_back(static_cast<std::ptrdiff_t>(i));
    }
    if (!details.empty()) {
        shape.message = importColumnsChangedMessage(path, details, tableName);
        // A refused file must not be read by places found for only some of its columns.
        shape.places.clear();
    }
    return shape;
}

}  // namespace fernhollow
