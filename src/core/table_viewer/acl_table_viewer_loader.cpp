/*
 * Reads record ranges of an ACL table's data file and turns them into viewer rows. load finds the
 * file and its layout with a probe, chooses between the whole table and a first window, and reads
 * the rows through readRange; loadWindow reads further ranges from the dataFilePath that load
 * returned. Both gather values that fail to read in an AclUnreadValues during the read and turn
 * them into notice text afterwards. Nothing is kept between calls, so a notice covers only the
 * records of its own read.
 */
#include "core/table_viewer/acl_table_viewer_loader.h"

#include <algorithm>
#include <memory>

#include "core/acl_data_viewer/acl_cell_text.h"
#include "core/acl_data_viewer/acl_data_file_loader.h"
#include "core/acl_data_viewer/acl_data_range_reader.h"
#include "core/duckdb/import_conversion_check.h"
#include "core/utils/civil_date.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace {

// Fills unread through the callback while the records are read, so take its summary only after
// this returns. An empty result from the reader becomes an exception that names the file.
AclDataFile readRange(const std::string& dataFilePath, const std::string& aclProjectPath, const std::string& table,
                      int64_t start, int64_t end, AclUnreadValues& unread) {
    auto file = AclDataRangeReader(dataFilePath, aclProjectPath, table)
                    .read(start, end, [&unread](int64_t record, const std::string& field, const std::string& text) {
                        unread.add(record, field, text);
                    });
    if (!file) throw FernhollowException("Failed to parse ACL data file " + dataFilePath);
    return std::move(*file);
}

}  // namespace

// Fields keep the order in which their first unread value turned up. The count rises on each call,
// while examples stop at kConversionCheckExamples. record counts from 0 and is stored from 1, so
// record 3 is reported as record 4.
void AclUnreadValues::add(int64_t record, const std::string& field, const std::string& text) {
    auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return f.name == field; });
    // The iterator is taken from insert because growing the vector may move its elements and leave
    // older iterators invalid.
    if (it == fields_.end()) it = fields_.insert(fields_.end(), Field{field, 0, {}});
    ++it->count;
    if (it->examples.size() < static_cast<size_t>(kConversionCheckExamples)) it->examples.emplace_back(record + 1, text);
}

// Adds up the full counts, so the total can be larger than the number of examples kept.
int64_t AclUnreadValues::total() const {
    int64_t total = 0;
    for (const auto& field : fields_) total += field.count;
    return total;
}

// The total only picks the singular or plural sentence; each field then shows its own count and
// its stored examples. A single bad "12a" in the fourth record gives: 1 value did not read as a
// number and shows as 0 or Error in these records: Amount: 1 (record 4 "12a").
std::string AclUnreadValues::summary() const {
    const int64_t n = total();
    if (n == 0) return "";
    std::string text = std::to_string(n) + (n == 1 ? " value did not read as a number and shows as 0 or Error"
                                                   : " values did not read as numbers and show as 0 or Error") +
                       " in these records:";
    for (size_t i = 0; i < fields_.size(); ++i) {
        const Field& field = fields_[i];
        text += (i == 0 ? " " : "; ") + field.name + ": " + std::to_string(field.count) + " (";
        for (size_t e = 0; e < field.examples.size(); ++e) {
            text += (e == 0 ? "" : ", ") + std::string("record ") + std::to_string(field.examples[e].first) + " \"" +
                    field.examples[e].second + "\"";
        }
        text += ")";
    }
    return text;
}

std::string AclTableViewerLoader::columnType(const AclField& field) {
    if (acl_cell_text::isComputedField(field)) return "Computed";
    return field.type + " (" + std::to_string(field.length) + ")";
}

// Tries the possible types one by one; a value that holds none of the four becomes null.
DbValue AclTableViewerLoader::dbValueOf(const AclDataValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* integer = std::get_if<int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* when = std::get_if<AclDateTime>(&value)) {
        // The wall-clock time as read: the viewer shows timestamps without moving them to a zone.
        constexpr int64_t kMicrosPerSecond = 1000000;
        const int64_t days = daysFromCivil(when->year, when->month, when->day);
        // With days = 1 and a time of 01:01:01 plus 500 microseconds this is 86400 + 3600 + 60 + 1
        // = 90061 seconds, and the result is 90061000500. days is 64-bit, which keeps the sum and
        // the product in 64 bits too.
        const int64_t seconds = days * 86400 + when->hour * 3600 + when->minute * 60 + when->second;
        return DbTimestamp{seconds * kMicrosPerSecond + when->microsecond};
    }
    return std::monostate{};
}

DbRows AclTableViewerLoader::rowsOf(const AclDataFile& file, const std::vector<std::string>& columnNames) {
    DbRows rows;
    rows.reserve(file.records().size());
    // One list of names shared by all the rows, so a row doesn't carry a copy of its own.
    const DbRow::Columns columns = std::make_shared<const std::vector<std::string>>(columnNames);
    for (const auto& record : file.records()) {
        std::vector<DbValue> values;
        values.reserve(columnNames.size());
        for (const auto& name : columnNames) {
            // Looked up by name, so the order of fields in a record doesn't matter. A missing one
            // still pushes a null, which keeps the values lined up with columnNames.
            const AclDataValue* value = record.find(name);
            values.push_back(value ? dbValueOf(*value) : DbValue(std::monostate{}));
        }
        rows.emplace_back(columns, std::move(values));
    }
    return rows;
}

AclTableViewerSnapshot AclTableViewerLoader::load(const std::string& aclProjectPath, const std::string& table) {
    // The probe: the table's data file through the project, its layout and its first records.
    auto probe = AclDataFileLoader::loadDataFileDirectly(table, aclProjectPath);
    if (!probe.ok()) throw FernhollowException(probe.error.value_or("Failed to parse ACL data file"));
    // A reference into probe, which therefore has to stay alive and unmoved until the snapshot is
    // filled.
    const AclDataFile& first = *probe.dataFile;

    AclTableViewerSnapshot snapshot;
    snapshot.dataFilePath = probe.dataFilePath;
    snapshot.fields = first.fields();
    auto& data = snapshot.data;
    for (const auto& field : first.fields()) {
        data.columnNames.push_back(field.name);
        data.columnTypes.push_back(columnType(field));
    }
    data.totalRowCount = first.totalRecords();
    data.unfilteredRowCount = data.totalRowCount;
    // A table with exactly kSmallTableLimit records is already windowed; one record fewer and it
    // is read whole.
    data.isWindowed = data.totalRowCount >= TableViewerLoader::kSmallTableLimit;
    const int64_t wanted = data.isWindowed ? TableViewerLoader::kFirstWindowRows : data.totalRowCount;
    // An empty table skips the second read and comes back with its columns, no rows and an empty
    // notice.
    if (wanted > 0) {
        // Read again (not the probe's records) so that values which do not read are counted.
        AclUnreadValues unread;
        data.rows = rowsOf(readRange(snapshot.dataFilePath, aclProjectPath, table, 0, wanted, unread), data.columnNames);
        snapshot.unreadNotice = unread.summary();
    }
    return snapshot;
}

AclTableViewerWindow AclTableViewerLoader::loadWindow(const std::string& dataFilePath, const std::string& aclProjectPath,
                                                      const std::string& table, int64_t start, int64_t end) {
    AclUnreadValues unread;
    const auto file = readRange(dataFilePath, aclProjectPath, table, start, end, unread);
    // The column names come from the layout read together with this range, so rows and names match
    // without needing the snapshot from load.
    std::vector<std::string> names;
    for (const auto& field : file.fields()) names.push_back(field.name);
    return {rowsOf(file, names), unread.summary()};
}

}  // namespace fernhollow
