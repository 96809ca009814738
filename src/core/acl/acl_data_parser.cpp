/*
 * Parses a data file in two modes behind one entry point. parseDataFile sets the logging, turns
 * failures into an empty result and lets cancellation through; parse() gets the layout, settles
 * the record length, counts the records and picks fixed records or text lines. A Parse object then
 * does the reading: each record is decoded and given to keep(), which passes it to the caller's
 * callback or stores it. The record length must be settled before the mode, because the mode
 * depends on whether that length divides the file size.
 */
#include "core/acl/acl_data_parser.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>

#include "core/acl/acl_data_field_value.h"
#include "core/acl/acl_data_fixed_content.h"
#include "core/acl/acl_data_lines.h"
#include "core/acl/acl_data_log.h"
#include "core/acl/acl_data_record_decoder.h"
#include "core/utils/app_paths.h"
#include "core/utils/fernhollow_exception.h"
#include "core/utils/local_time.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kProgressEvery = 1000;
// Only this much of the file's start is searched, so a first line end further in leaves the file
// in fixed mode.
constexpr int64_t kNewlineProbeBytes = 8192;

std::string optionalText(const std::optional<int64_t>& value) { return value ? std::to_string(*value) : "null"; }

std::string optionalText(const std::optional<std::string>& value) { return value ? *value : "null"; }

void logLayout(const std::vector<AclField>& fields) {
    aclFilLog("Found " + std::to_string(fields.size()) + " field definitions:");
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto& f = fields[i];
        aclFilLog("  Field " + std::to_string(i) + ": " + f.name + " - start: " + std::to_string(f.startPosition) +
                  ", length: " + std::to_string(f.length) + ", type: " + f.type +
                  ", aclFieldType: " + optionalText(f.aclFieldType));
    }
}

void logProjectFile(const std::string& projectPath) {
    // With an error code, a project file that can't be looked up costs a warning instead of an
    // exception, and the layout source is still asked.
    std::error_code ec;
    const auto modified = fs::last_write_time(projectPath, ec);
    if (ec) {
        aclFilLog("WARNING: ACL project file does not exist!");
        return;
    }
    // File times have a clock of their own, which must be converted before it can become a time_t.
    const auto system = std::chrono::file_clock::to_sys(modified);
    aclFilLog("ACL project file last modified: " + localTimestampText(std::chrono::system_clock::to_time_t(system)));
}

// Which record length fits the file: the fields' sum, that sum plus one (a line end per
// record), the layout header's length, in this order.
int64_t chooseRecordLength(int64_t fromFields, const std::optional<int64_t>& fromTable, int64_t fileSize) {
    const auto C = fromFields;
    const auto S = fileSize;
    aclFilLog("Calculated record length from fields: " + std::to_string(C) + " bytes");
    aclFilLog("Record length from table definition: " + optionalText(fromTable) + " bytes");
    // Tried first, so it wins a tie: with fields of 100 bytes, a file of 10100 bytes is read as
    // 101 records of 100, not 100 records of 101.
    if (C > 0 && S % C == 0) {
        aclFilLog("Using calculated record length: " + std::to_string(C) +
                  " (divides evenly into file size: " + std::to_string(S / C) + " records)");
        return C;
    }
    // Fields of 100 bytes in a file of 1010 give 101, ten records that each carry one extra byte.
    if (C > 0 && S % (C + 1) == 0) {
        aclFilLog("Using calculated record length + 1: " + std::to_string(C + 1) +
                  " (divides evenly into file size: " + std::to_string(S / (C + 1)) + " records)");
        return C + 1;
    }
    if (fromTable) {
        const auto T = *fromTable;
        // Must come before the remainder below, which would divide by zero.
        if (T == 0) throw FernhollowException("The table definition has a record length of 0");
        if (S % T == 0) {
            aclFilLog("Using table definition record length: " + std::to_string(T) +
                      " (divides evenly into file size: " + std::to_string(S / T) + " records)");
            return T;
        }
    }
    // The fields give no usable length. Without a table either, the value returned is below 1 and
    // parse() refuses it.
    if (C < 1) {
        const auto L = fromTable.value_or(C);
        aclFilLog("Using table definition record length: " + std::to_string(L) + " (fallback)");
        return L;
    }
    // Nothing fits, so a remainder is left over; that remainder is one of the conditions for line
    // mode in parse().
    aclFilLog("Using calculated record length: " + std::to_string(C) + " (neither divides evenly, using calculated)");
    return C;
}

// A field that ends past `limit` bytes (`what` names the limit) cannot be in the file: records back
// to back would read the bytes of the next record as the field's own, and no line of a text file
// is longer than the file. The layout and the file do not belong together.
void refuseFieldsPast(const std::string& dataFilePath, const std::vector<AclField>& fields, int64_t limit,
                      const std::string& what) {
    for (const auto& field : fields) {
        // Computed fields and fields without a length are not held to the limit.
        if (isComputedAclField(field) || field.length <= 0) continue;
        // Positions count from 1: a field at 5 with length 3 ends at 5 - 1 + 3 = 7, the last byte
        // it takes. An end equal to the limit still fits.
        const int64_t end = int64_t{field.startPosition} - 1 + field.length;
        if (end <= limit) continue;
        throw FernhollowException(app_paths::fileName(dataFilePath) + ": field " + field.name + " (bytes " +
                                  std::to_string(field.startPosition) + " to " + std::to_string(end) + ") ends past " +
                                  what + " of " + std::to_string(limit) + " bytes; the layout does not fit the data file");
    }
}

bool fileContainsNewlines(std::ifstream& in, int64_t fileSize) {
    // A file smaller than the probe is read whole; an empty one gives an empty head and the answer
    // false.
    std::string head(static_cast<size_t>(std::min(kNewlineProbeBytes, fileSize)), '\0');
    in.seekg(0);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (in.gcount() != static_cast<std::streamsize>(head.size())) throw FernhollowException("Cannot read the data file");
    // A lone carriage return counts here, although the line reader does not end a line at it.
    return head.find('\n') != std::string::npos || head.find('\r') != std::string::npos;
}

// One parse: the layout, the file and the options it was called with.
class Parse {
public:
    Parse(const std::string& dataFilePath, const std::vector<AclField>& fields, int64_t recordLength,
          const AclDataParseOptions& options)
        : path_(dataFilePath), L_(recordLength), options_(options), decoder_(fields, recordLength) {
        if (options_.onUnreadValue) {
            // The decoder knows the field and its bytes but not the record number, so the sink
            // takes it from record_; both read methods must set that before they decode.
            decoder_.setUnreadValueSink([this](const AclField& field, std::string_view bytes) {
                options_.onUnreadValue(record_, field.name, latin1ToUtf8(cleanFixedWidthValue(bytes)));
            });
        }
    }
    // The sink captures `this`, and a copy would leave it pointing at the first object.
    Parse(const Parse&) = delete;
    Parse& operator=(const Parse&) = delete;

    void progress(int64_t done, int64_t toDo) {
        if (options_.onParseProgress) options_.onParseProgress(done, toDo);
    }
    void checkCanceled() const { throwIfAclImportCanceled(options_.cancelToken); }

    // With a callback nothing is stored, so the finished AclDataFile has no records though its
    // total is set. parsed_ counts in both cases.
    void keep(AclDataRecord&& record) {
        if (options_.onRecord) {
            options_.onRecord(std::move(record));
        } else {
            records_.push_back(std::move(record));
        }
        ++parsed_;
    }

    // The records of the range [first, last) as fixed-record parsing limits it.
    struct Span {
        int64_t first = 0;
        int64_t count = 0;
    };
    Span limited(int64_t total) const {
        // Needed before the clamps, whose upper bound would fall below the lower one for an empty
        // file.
        if (total <= 0) return {};
        const int64_t first = std::clamp<int64_t>(options_.startRecord.value_or(0), 0, total - 1);
        // The end is kept above the start, so a file with records yields at least one: with a
        // total of 10, the range 20 to 30 becomes record 9 alone.
        const int64_t last = std::clamp<int64_t>(options_.endRecord.value_or(total), first + 1, total);
        return {first, last - first};
    }

    void readFixed(int64_t fileSize, int64_t total) {
        std::ifstream in(path_, std::ios::binary);
        if (!in) throw FernhollowException("Cannot open " + path_);
        int64_t from = 0;
        int64_t length = fileSize;
        bool reported = false;
        if (options_.startRecord) {
            // A range loads only its own bytes, from its first record on. Offsets into `content`
            // count from here, not from the start of the file.
            from = std::clamp<int64_t>(*options_.startRecord * L_, 0, fileSize);
            // A field that reaches past its record reads on into the next bytes, as it does when
            // the whole file is read: the range takes them too.
            const int64_t reach = std::max<int64_t>(0, decoder_.furthestFieldEnd() - L_);
            // With records of 100 bytes, the range 2 to 5 and a field reaching to byte 104, this
            // covers bytes 200 to 504, cut off at the end of the file.
            const int64_t to = std::clamp<int64_t>(*options_.endRecord * L_ + reach, from, fileSize);
            length = to - from;
            aclFilLog("Reading bytes " + std::to_string(from) + " to " + std::to_string(to) + " (" +
                      std::to_string(length) + " bytes) for records " + std::to_string(*options_.startRecord) +
                      " to " + std::to_string(*options_.endRecord));
            aclFilLog("Read " + std::to_string(length) + " characters for display");
        } else {
            // A whole-file read reports zero before any loading; `reported` keeps the later report
            // from repeating it.
            if (options_.onParseProgress) progress(0, total), reported = true;
            checkCanceled();
            aclFilLog("Data file content length: " + std::to_string(fileSize) + " characters");
        }
        AclFixedContent content(in, from, length);
        checkCanceled();

        const Span span = limited(total);
        aclFilLog("=== PARSING RECORDS WITH RANGE ===");
        aclFilLog("startRecord: " + optionalText(options_.startRecord) + ", endRecord: " +
                  optionalText(options_.endRecord) + ", totalRecords: " + std::to_string(total) +
                  ", recordLength: " + std::to_string(L_));
        aclFilLog("Parsing records " + std::to_string(span.first) + " to " + std::to_string(span.first + span.count - 1) +
                  " (" + std::to_string(span.count) + " records)");
        if (!reported && span.count > 0) progress(0, span.count);
        for (int64_t k = 0; k < span.count; ++k) {
            checkCanceled();
            aclFilLogLazy([&] {
                return "=== PARSING RECORD " + std::to_string(span.first + k) + " (" + std::to_string(k + 1) + " of " +
                       std::to_string(span.count) + ") ===";
            });
            // Counted from the start of the stretch, so `k` is used here and the file-wide number
            // only for record_.
            const int64_t offset = k * L_;
            // Offsets only grow, so once this record's turn comes nothing before its lowest field
            // is needed. Releasing happens before decoding, while no slice of this record is in
            // use.
            content.release(offset + decoder_.lowestFieldOffset());
            record_ = span.first + k;
            keep(decoder_.decodeFixed(content, offset));
            // The last record reports too, so progress ends at the full count even when that is no
            // multiple of the interval.
            if ((k + 1) % kProgressEvery == 0 || k + 1 == span.count) progress(k + 1, span.count);
        }
        aclFilLog("Parsed " + std::to_string(parsed_) + " records for display (total records in file: " +
                  std::to_string(total) + ")");
    }

    void readLines(int64_t total) {
        // A range parses the lines [start, end) of the file; without one, all of them.
        int64_t first = 0;
        int64_t count = total;
        bool reported = false;
        if (options_.startRecord) {
            first = std::max<int64_t>(0, *options_.startRecord);
            // Unlike limited(), this may leave nothing: with 10 lines, the range 20 to 30 gives
            // min(30, 10) - 20 = -10, hence 0.
            count = std::max<int64_t>(0, std::min(*options_.endRecord, total) - first);
            aclFilLog("Reading physical lines " + std::to_string(*options_.startRecord) + " to " +
                      std::to_string(*options_.endRecord - 1) + " of " + std::to_string(total));
        } else {
            if (options_.onParseProgress) progress(0, total), reported = true;
            // An endRecord given alone still cuts the count here.
            const Span span = limited(total);
            first = span.first;
            count = span.count;
        }
        checkCanceled();
        if (!reported && count > 0) progress(0, count);
        int64_t k = 0;
        // The visitor checks the count only after decoding a line, so a count of zero must not
        // start the walk.
        if (count > 0) {
            forEachNonBlankAclLine(path_, [&](int64_t index, std::string_view line) {
                // Where a line starts is known only by reading up to it, so earlier lines are
                // walked over without decoding.
                if (index < first) return true;
                checkCanceled();
                record_ = index;
                keep(decoder_.decodeLine(line));
                ++k;
                if (k % kProgressEvery == 0 || k == count) progress(k, count);
                // Ends the walk at the last wanted line, leaving the rest of the file unread.
                return k < count;
            });
        }
        // A cancel that arrives during the last record still throws instead of giving a result.
        checkCanceled();
    }

    // Empties records_, so it can be called once, after reading.
    std::vector<AclDataRecord> takeRecords() { return std::move(records_); }
    int64_t parsed() const { return parsed_; }

private:
    std::string path_;
    int64_t L_;
    const AclDataParseOptions& options_;
    AclDataRecordDecoder decoder_;
    std::vector<AclDataRecord> records_;
    int64_t parsed_ = 0;
    int64_t record_ = 0;  // the record being decoded, for unread values
};

// Gives none when the layout or the data file is missing and throws for everything else it can't
// handle; parseDataFile logs those exceptions.
std::optional<AclDataFile> parse(const std::string& dataFilePath, const std::string& projectPath,
                                 const std::string& tableName, const AclDataLayoutSource& layouts,
                                 const AclDataParseOptions& options) {
    // The range code reads endRecord unchecked whenever startRecord is set, so this must come
    // first.
    if (options.startRecord && !options.endRecord) throw FernhollowException("endRecord must be given with startRecord");

    // 1. The layout.
    std::vector<AclField> fields;
    std::optional<AclDataTableDefinition> table;
    if (!options.fieldDefinitionsOverride.empty()) {
        if (!options.recordLengthOverride) {
            throw FernhollowException("recordLengthOverride must be given with fieldDefinitionsOverride");
        }
        fields = options.fieldDefinitionsOverride;
        // An override below 1 makes no table, so the layout source is asked for one further down.
        if (*options.recordLengthOverride >= 1) table = AclDataTableDefinition{tableName, fields, *options.recordLengthOverride};
    } else {
        logProjectFile(projectPath);
        aclFilLog("Reloading field definitions from ACL project...");
        aclFilLog("Calling getTableFields for table: " + tableName + " from path: " + projectPath);
        fields = layouts.getTableFields(projectPath, tableName);
        if (fields.empty()) {
            aclFilLog("No field definitions found for table: " + tableName);
            return std::nullopt;
        }
    }
    logLayout(fields);

    // 2. The data file.
    std::error_code ec;
    // Asked with an error code so that a missing file answers false and ends as none, not as an
    // exception.
    if (!fs::is_regular_file(dataFilePath, ec)) {
        aclFilLog("Data file does not exist: " + dataFilePath);
        return std::nullopt;
    }
    if (!table) {
        table = layouts.getTable(projectPath, tableName);
        aclFilLog(table ? "DEBUG: getTable() returned: Table " + table->tableName + " with " +
                              std::to_string(table->fields.size()) +
                              " fields, recordLength=" + std::to_string(table->recordLength)
                        : std::string("DEBUG: getTable() returned: null"));
    }
    const auto fileSize = static_cast<int64_t>(fs::file_size(dataFilePath));
    aclFilLog("Data file size: " + std::to_string(fileSize) + " bytes");

    // 3. The record length.
    int64_t fromFields = 0;
    // Gaps between fields are not counted and overlapping fields count twice, so the sum is only a
    // candidate that chooseRecordLength tests against the file size.
    for (const auto& field : fields) fromFields += field.length;
    int64_t L = chooseRecordLength(fromFields, table ? std::optional(table->recordLength) : std::nullopt, fileSize);
    if (L <= 0) throw FernhollowException("Invalid record length: " + std::to_string(L));

    // 4. Record count and mode.
    int64_t records = fileSize / L;
    // A length of 101 for a file of 100 bytes would give no record; it is read as one record of
    // 100, which then divides evenly and stays in fixed mode.
    if (records == 0 && fileSize > 0 && L == fileSize + 1) {
        aclFilLog("File size is 1 byte less than record length, assuming 1 record");
        records = 1;
        L = fileSize;
    }
    std::ifstream probe(dataFilePath, std::ios::binary);
    if (!probe) throw FernhollowException("Cannot open " + dataFilePath);
    const bool newlines = fileContainsNewlines(probe, fileSize);
    probe.close();
    const bool even = fileSize % L == 0;
    const bool byteEncoded = std::any_of(fields.begin(), fields.end(), isByteEncodedAclField);
    // All three must hold. Ten lines of 100 bytes with a line feed make 1010 bytes: the length
    // becomes 101, it divides evenly and fixed mode reads them. With two-byte line ends the 1020
    // bytes fit neither 100 nor 101, so lines are read unless the table's length fits.
    // Byte-encoded fields rule lines out, since their bytes can equal a line end.
    const bool lineMode = newlines && !even && !byteEncoded;

    // A single record has no next one whose bytes a long field could take.
    if (!lineMode && records > 1) refuseFieldsPast(dataFilePath, fields, L, "the record length");

    Parse run(dataFilePath, fields, L, options);
    int64_t total = records;
    if (lineMode) {
        // Walks the file once just to count, so that the range limits and progress know the total
        // before decoding starts.
        total = AclDataParser::countPhysicalLinesInFile(dataFilePath);
        if (total > 0) refuseFieldsPast(dataFilePath, fields, fileSize, "the end of the file");
        // Only words the log line; the mode is already chosen.
        const bool lineEndings = fileSize % (L + 1) == 0 || fileSize % (L + 2) == 0;
        aclFilLog("Line-based .fil: " + std::to_string(total) + " records (layout record length " + std::to_string(L) +
                  (lineEndings ? ", +1/+2 byte line ending per record" : "") + ")");
        run.readLines(total);
    } else {
        aclFilLog("Total records in file: " + std::to_string(total));
        run.readFixed(fileSize, total);
    }

    // 10. The result.
    const int64_t n = run.parsed();
    if (!options.startRecord) {
        aclFilLog(n < total ? "Parsed " + std::to_string(n) + " records (showing first " + std::to_string(n) + " of " +
                                  std::to_string(total) + " total)"
                            : "Parsed " + std::to_string(n) + " records (all " + std::to_string(total) + " records)");
    } else {
        aclFilLog("Parsed " + std::to_string(n) + " records (showing records " + std::to_string(*options.startRecord + 1) +
                  " to " + std::to_string(*options.endRecord) + " of " + std::to_string(total) + " total)");
    }
    aclFilLog("DEBUG PARSER: Field definitions before creating AclDataFile:");
    for (const auto& field : fields) {
        aclFilLog("  " + field.name + ": aclFieldType=" + optionalText(field.aclFieldType) + ", type=" + field.type);
    }
    // `total` is the count for the whole file, even when a range or a callback leaves fewer
    // records in the result.
    return AclDataFile(app_paths::fileName(dataFilePath), fields, run.takeRecords(), total);
}

}  // namespace

std::optional<AclDataFile> AclDataParser::parseDataFile(const std::string& dataFilePath, const std::string& projectPath,
                                                        const std::string& tableName,
                                                        const AclDataLayoutSource& layouts,
                                                        const AclDataParseOptions& options) {
    // Comes before the first log line and lasts until return, so the previous setting is restored
    // on an exception too.
    const AclFilLogQuietScope quiet(options.suppressPerRecordLogging);
    aclFilLog("=== PARSING ACL DATA FILE (RELOADING FIELD DEFINITIONS) ===");
    aclFilLog("Data file: " + dataFilePath);
    aclFilLog("Table definition: " + tableName + " from project: " + projectPath);
    aclFilLog("Timestamp: " + localTimestampText(std::time(nullptr)));
    aclFilLog("DEBUG: AclDataParser.parseDataFile called with startRecord: " + optionalText(options.startRecord) +
              ", endRecord: " + optionalText(options.endRecord));
    try {
        throwIfAclImportCanceled(options.cancelToken);
        return parse(dataFilePath, projectPath, tableName, layouts, options);
    } catch (const AclImportCanceledException&) {
        // Passed on so that the caller can tell a cancel from a failed parse; the handler below
        // would turn it into an empty result if it were caught there.
        throw;
    } catch (const std::exception& e) {
        // Printed even in a quiet parse, because the caller gets no reason with the empty result.
        aclFilAlwaysLog(std::string("Error parsing ACL data file: ") + e.what());
        return std::nullopt;
    }
}

// Uses the same walk as readLines, so the count agrees with the indexes there and leaves out blank
// lines. Failures to open or read are thrown to the caller.
int64_t AclDataParser::countPhysicalLinesInFile(const fs::path& file) {
    int64_t count = 0;
    forEachNonBlankAclLine(file, [&](int64_t, std::string_view) { return ++count, true; });
    return count;
}

}  // namespace fernhollow
