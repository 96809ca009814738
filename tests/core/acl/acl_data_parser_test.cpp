/*
 * Writes data files byte by byte into a temporary folder, runs AclDataParser::parseDataFile on
 * them and checks the records, totals, printed lines and failures. FixedLayouts takes the place of
 * the project file, so a test sets layouts.fields or layouts.table before it calls parseBytes().
 * The sales helpers build 20-byte records whose contents repeat after three, from which expected
 * codes such as C03 for the third record follow. Whether a file is read as fixed records or line
 * by line depends on its size and layout, so a changed byte count can move a test to the other
 * mode.
 */
#include "core/acl/acl_data_parser.h"

#include <gtest/gtest.h>

#include "core/acl/acl_data_log.h"
#include "support/test_support.h"

using namespace std::string_literals;

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::writeFile;

// A layout as the project file would give it.
class FixedLayouts : public AclDataLayoutSource {
public:
    std::vector<AclField> fields;
    std::optional<AclDataTableDefinition> table;
    // Mutable because the lookups are const. It counts both of them, so that a test can prove the
    // layout source was not asked.
    mutable int calls = 0;

    std::vector<AclField> getTableFields(const std::string&, const std::string&) const override {
        ++calls;
        return fields;
    }
    std::optional<AclDataTableDefinition> getTable(const std::string&, const std::string&) const override {
        ++calls;
        return table;
    }
};

// An absent field gives "<missing>", which keeps it apart from a field that is present but empty.
std::string text(const AclDataRecord& record, const std::string& name) {
    const auto* value = record.find(name);
    return value ? aclDataValueText(*value) : "<missing>";
}

// Name (10 characters), Amount (6), Code (4): 20 bytes.
std::vector<AclField> salesLayout() {
    // Start positions count from 1: Name covers bytes 1 to 10, Amount 11 to 16 and Code 17 to 20.
    return {AclField("Name", "Character", 1, 10, std::nullopt, std::string("ASCII")),
            AclField("Amount", "Numeric", 11, 6, 2, std::string("PRINT")),
            AclField("Code", "Character", 17, 4, std::nullopt, std::string("ASCII"))};
}

std::string padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

// The amounts are six characters wide already, and the accented letters are single Latin-1 bytes,
// so the record stays at 20 bytes. Record 4 repeats record 1: 4 % 3 = 1 gives "B02".
std::string salesRecord(int i) {
    const char* const names[] = {"Anna", "Ren\xE9", "Zo\xEB"};
    const char* const amounts[] = {" 12.50", "   1,5", " -3.25"};
    const char* const codes[] = {"A01", "B02", "C03"};
    return padded(names[i % 3], 10) + amounts[i % 3] + padded(codes[i % 3], 4);
}

// The line end follows the last record too, so three records with CR LF take 3 * 22 = 66 bytes.
std::string salesRecords(const std::string& lineEnd, int count = 3) {
    std::string out;
    for (int i = 0; i < count; ++i) out += salesRecord(i) + lineEnd;
    return out;
}

class AclDataParserTest : public ::testing::Test {
protected:
    void SetUp() override { layouts.fields = salesLayout(); }

    // Each call overwrites the same Sales.fil, so a later look at the file sees the bytes of the
    // last call. Sales.ACL is only a path here; its layout comes from layouts.
    std::optional<AclDataFile> parseBytes(const std::string& bytes, AclDataParseOptions options = {}) {
        const auto file = dir / "Sales.fil";
        writeFile(file, bytes);
        // The fixture's quiet wins over the option: a test that wants the log has to clear quiet
        // itself.
        options.suppressPerRecordLogging = options.suppressPerRecordLogging || quiet;
        return AclDataParser::parseDataFile(file.string(), (dir / "Sales.ACL").string(), "Sales", layouts, options);
    }

    TempDir dir;
    FixedLayouts layouts;
    bool quiet = true;
};

TEST_F(AclDataParserTest, FixedRecordsBackToBackDecodeEveryField) {
    // 60 bytes divide evenly by the layout's 20, which selects fixed records.
    const auto data = parseBytes(salesRecords(""));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->fileName(), "Sales.fil");
    EXPECT_EQ(data->fieldNames(), (std::vector<std::string>{"Name", "Amount", "Code"}));
    ASSERT_EQ(data->recordCount(), 3u);
    EXPECT_EQ(data->totalRecords(), 3);
    const auto& r = data->records();
    EXPECT_EQ(r[0].toString(), "{Name: Anna, Amount: 12.5, Code: A01}");
    EXPECT_EQ(text(r[1], "Name"), "Ren\xC3\xA9");  // ISO 8859-1 byte 0xE9
    // The comma is dropped, not read as a decimal mark, and the field's decimals make the result a
    // double: "   1,5" becomes 15.0.
    EXPECT_EQ(*r[1].find("Amount"), AclDataValue(15.0));
    EXPECT_EQ(text(r[2], "Name"), "Zo\xC3\xAB");
    EXPECT_EQ(*r[2].find("Amount"), AclDataValue(-3.25));
}

TEST_F(AclDataParserTest, RecordLengthAndModeFollowTheFileSize) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<int64_t> tableLength;
        size_t records;
        const char* lastCode;
    };
    // The sizes decide. With line feeds 63 bytes are 3 * 21; with CR LF 66 bytes divide by neither
    // 20 nor 21, but do by a header length of 22. The truncated file has 72 bytes: three records
    // and 12 bytes left over.
    const Case cases[] = {
        {"one line feed per record: 21-byte records", salesRecords("\n"), std::nullopt, 3, "C03"},
        {"CR LF per record, nothing divides: one record per line", salesRecords("\r\n"), std::nullopt, 3, "C03"},
        {"CR LF, but the layout header's length divides", salesRecords("\r\n"), 22, 3, "C03"},
        // 220 bytes divide by 20: read as 11 fixed records that drift by two bytes each
        {"ten CR LF records", salesRecords("\r\n", 10), std::nullopt, 11, ""},
        {"a truncated last record is dropped", salesRecords("") + "Tail      9.", std::nullopt, 3, "C03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, or the header length of 22 would carry over into the next ones.
        layouts.table.reset();
        if (c.tableLength) layouts.table = AclDataTableDefinition{"Sales", salesLayout(), *c.tableLength};
        const auto data = parseBytes(c.bytes);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->recordCount(), c.records);
        EXPECT_EQ(data->totalRecords(), static_cast<int64_t>(c.records));
        // An empty lastCode skips this check; the drifted records of the 220-byte case end on no
        // usable code.
        if (*c.lastCode) {
            EXPECT_EQ(text(data->records().back(), "Code"), c.lastCode);
        }
        EXPECT_EQ(text(data->records().front(), "Name"), "Anna");
    }
}

TEST_F(AclDataParserTest, BlankLinesAreNoRecordsInLineMode) {
    const auto data = parseBytes("\r\n" + salesRecords("\r\n\r\n") + "   \n");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->recordCount(), 3u);
    EXPECT_EQ(text(data->records()[2], "Code"), "C03");
    // The file on disk has eight line feeds, yet the count is 3, because blank lines are left out
    // here as well.
    EXPECT_EQ(AclDataParser::countPhysicalLinesInFile(dir / "Sales.fil"), 3);

    const auto blank = parseBytes("\n\n  \n\t\n");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->recordCount(), 0u);
    EXPECT_EQ(blank->totalRecords(), 0);
}

TEST_F(AclDataParserTest, DelimitedLinesSplitOnlyWhenTheyHoldEveryField) {
    // The three lines take 41 bytes, which neither 20 nor 21 divides, so the file is read line by
    // line. The separator is then chosen for each line on its own.
    const std::string lines = "Anna, 12.50 ,A01\r\n"       // commas, enough values
                              "\"Smith, J\"\t7\tB02\n"      // a tab wins over the comma inside quotes
                              "Bob,5\n";                    // too few values: read by positions
    const auto data = parseBytes(lines);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->recordCount(), 3u);
    EXPECT_EQ(data->records()[0].toString(), "{Name: Anna, Amount: 12.5, Code: A01}");
    EXPECT_EQ(text(data->records()[1], "Name"), "Smith, J");
    // The value "7" has no decimals of its own; the field's two decimals make it a double, which
    // prints as "7.0".
    EXPECT_EQ(text(data->records()[1], "Amount"), "7.0");
    // Two values cannot fill three fields, so the line is cut by position: all five characters
    // fall into Name's bytes 1 to 10 and nothing is left for Code.
    EXPECT_EQ(text(data->records()[2], "Name"), "Bob,5");
    EXPECT_EQ(text(data->records()[2], "Code"), "");
}

TEST_F(AclDataParserTest, ShortFileIsOneRecordAndFieldsPastItsEndAreEmpty) {
    std::string record = salesRecord(0);
    // Cuts just the blank after "A01". The code itself is still in bytes 17 to 19, but the field
    // ends at byte 20, so its value comes out empty rather than shortened.
    record.resize(19);
    quiet = true;
    ::testing::internal::CaptureStderr();
    const auto data = parseBytes(record);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->recordCount(), 1u);
    EXPECT_EQ(text(data->records()[0], "Amount"), "12.5");
    EXPECT_EQ(text(data->records()[0], "Code"), "");
    // printed even though the parse is quiet
    EXPECT_NE(printed.find("Warning: Field Code extends beyond content length (endPos: 20, content length: 19)"),
              std::string::npos);

    // An empty file is a valid result with no records, unlike the failures that return nothing.
    const auto empty = parseBytes("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->recordCount(), 0u);
    EXPECT_EQ(empty->totalRecords(), 0);
}

TEST_F(AclDataParserTest, RangesLoadOnlyTheirRecordsAndKeepTheTotal) {
    for (const std::string lineEnd : {"", "\r\n"}) {
        SCOPED_TRACE(lineEnd.empty() ? "fixed" : "lines");
        const std::string bytes = salesRecords(lineEnd, 7);  // 140 or 154 bytes: fixed or line mode
        AclDataParseOptions range;
        // The range counts from 0 and leaves out its end: 4 to 6 loads records 4 and 5, whose
        // codes are B02 (4 % 3 = 1) and C03 (5 % 3 = 2).
        range.startRecord = 4;
        range.endRecord = 6;
        auto data = parseBytes(bytes, range);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->totalRecords(), 7);
        ASSERT_EQ(data->recordCount(), 2u);
        EXPECT_EQ(text(data->records()[0], "Code"), "B02");
        EXPECT_EQ(text(data->records()[1], "Code"), "C03");

        range.startRecord = 0;
        // An end beyond the file is cut to what is there, here 5 records, and is no error.
        range.endRecord = 10;
        data = parseBytes(salesRecords(lineEnd, 5), range);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->recordCount(), 5u);
        EXPECT_EQ(data->totalRecords(), 5);
    }
}

TEST_F(AclDataParserTest, ByteEncodedFieldsKeepFixedModeAndUseTheirDecoders) {
    // Name (4), Amount as ACL packed (3 bytes, 2 decimals), Qty ARBUTUS (3), Flag PACKED (1): 11 bytes
    layouts.fields = {AclField("Name", "Character", 1, 4, std::nullopt, std::string("ASCII")),
                      AclField("Amount", "ACL", 5, 3, 2, std::string("ACL")),
                      AclField("Qty", "Numeric", 8, 3, std::nullopt, std::string("ARBUTUS")),
                      AclField("Flag", "Numeric", 11, 1, std::nullopt, std::string("PACKED"))};
    // The first record ends in a line feed that belongs to Flag. Line mode would split there;
    // fixed mode reads 33 bytes as 3 * 11.
    const std::string bytes = "Anna"s + "\x00\x12\x3D"s + "12\0"s + "\n"  // a line feed byte as PACKED data
                              + "Bob "s + "\x2C\x12\x34"s + "7  " + "5"       //
                              + "Cy  "s + "\x01\xA2\x3C"s + "\0\0\0"s + "x";
    const auto data = parseBytes(bytes);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->recordCount(), 3u);
    // Amount's digits 00123 with the packed minus sign D and two decimals give -1.23.
    EXPECT_EQ(data->records()[0].toString(), "{Name: Anna, Amount: -1.23, Qty: 2, Flag: 0}");
    EXPECT_EQ(data->records()[1].toString(), "{Name: Bob, Amount: -12.34, Qty: 0, Flag: 5}");
    // Bytes the decoder does not recognise give this text as the value, and the record itself is
    // kept.
    EXPECT_EQ(text(data->records()[2], "Amount"), "Unknown Format");
}

TEST_F(AclDataParserTest, AclCategoryDecodesInLineModeAndAFieldPastTheRecordIsAnError) {
    // No byte-encoded raw type, so the file is read line by line; the ACL category still decodes.
    // Tail starts inside the 8-byte record but would end past it.
    layouts.fields = {AclField("Name", "Character", 1, 4), AclField("Amount", "ACL", 5, 2, 0),
                      AclField("Tail", "ACL", 8, 2, 0)};
    // The short third line is needed: it brings the file to 19 bytes, which neither 8 nor 9
    // divides. The first two lines alone are 16 bytes, which the 8-byte record would divide.
    const auto data = parseBytes("Anna\x12\x3C\r\n"s + "Bob \x45\x6C\r\n"s + "x\r\n");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->recordCount(), 3u);
    EXPECT_EQ(data->records()[0].toString(), "{Name: Anna, Amount: 123, Tail: Error}");
    EXPECT_EQ(data->records()[1].toString(), "{Name: Bob, Amount: 456, Tail: Error}");
}

TEST_F(AclDataParserTest, ComputedAndRepeatedFieldsShapeTheRecord) {
    // A computed field takes no bytes, so the record is the two Names, 4 + 4 = 8 bytes. Its
    // expression is not evaluated and the value is null.
    layouts.fields = {AclField("Name", "Character", 1, 4), AclField("Tax", "Numeric", 0, 0, 2, std::string("COMPUTED"),
                                                                      std::string("Amount * 0.07")),
                      AclField("Name", "Character", 5, 4)};
    const auto data = parseBytes("AnnaBerg");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->recordCount(), 1u);
    // one Name entry, at the first Name's place, with the last Name's value
    EXPECT_EQ(data->records()[0].toString(), "{Name: Berg, Tax: null}");
    // The field list still holds both Names; they are merged only in the record.
    EXPECT_EQ(data->fields().size(), 3u);
}

TEST_F(AclDataParserTest, OverrideLayoutAndItsRecordLengthReplaceTheProject) {
    AclDataParseOptions options;
    options.fieldDefinitionsOverride = {AclField("Id", "Numeric", 1, 3), AclField("City", "Character", 4, 5)};
    options.recordLengthOverride = 10;  // 20 bytes: neither 8 nor 9 divides, the override's 10 does
    const auto data = parseBytes("001Paris  002Rome   ", options);
    ASSERT_TRUE(data);
    // With an override neither the fields nor the table are looked up in the project.
    EXPECT_EQ(layouts.calls, 0);
    ASSERT_EQ(data->recordCount(), 2u);
    EXPECT_EQ(data->records()[1].toString(), "{Id: 2, City: Rome}");
}

TEST_F(AclDataParserTest, FailuresGiveNoResult) {
    // Overridden fields need a record length override beside them; without one the parse gives up,
    // although the bytes and the layout would fit.
    AclDataParseOptions noLength;
    noLength.fieldDefinitionsOverride = salesLayout();
    EXPECT_FALSE(parseBytes(salesRecords(""), noLength));

    AclDataParseOptions noEnd;
    // A range needs both ends: a start without an end is refused, not read as "to the end of the
    // file".
    noEnd.startRecord = 0;
    EXPECT_FALSE(parseBytes(salesRecords(""), noEnd));

    EXPECT_FALSE(AclDataParser::parseDataFile((dir / "missing.fil").string(), "p.ACL", "Sales", layouts));

    layouts.fields.clear();
    EXPECT_FALSE(parseBytes(salesRecords("")));

    // A layout of computed fields alone adds up to a record length of 0, by which no file size can
    // be divided.
    layouts.fields = {AclField("Tax", "Numeric", 0, 0, std::nullopt, std::string("COMPUTED"))};
    EXPECT_FALSE(parseBytes("abc"));  // no bytes per record
}

// A layout whose field lies past the record length would read each record's field from the next
// record; the file is refused, naming the file and the field, and no record is handed over.
TEST_F(AclDataParserTest, AFieldPastTheRecordLengthRefusesTheFile) {
    layouts.fields = salesLayout();
    layouts.fields.push_back(AclField("Extra", "Character", 30, 4, std::nullopt, std::string("ASCII")));
    // The header's 20 divides the 60 bytes, so the file would be read as fixed records, with Extra
    // far outside each of them.
    layouts.table = AclDataTableDefinition{"Sales", layouts.fields, 20};
    ::testing::internal::CaptureStderr();
    const auto data = parseBytes(salesRecords(""));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(data);
    EXPECT_NE(printed.find("Sales.fil: field Extra (bytes 30 to 33) ends past the record length of 20 bytes"),
              std::string::npos)
        << printed;
}

// Text lines: no line is longer than the file, so a field that ends past the file's end is refused
// before any line is read (padded out to it, every line would cost that field's whole length).
TEST_F(AclDataParserTest, InLineModeAFieldPastTheEndOfTheFileRefusesTheFile) {
    struct Case {
        const char* what;
        AclField field;
        const char* error;
    };
    // The last byte is start + length - 1: 21 + 67,000,000 - 1 = 67,000,020, and 200 + 3 - 1 =
    // 202. The file has 3 * 22 = 66 bytes.
    const Case cases[] = {
        {"a field of 67 million bytes", AclField("Memo", "Character", 21, 67'000'000, std::nullopt, std::string("ASCII")),
         "Sales.fil: field Memo (bytes 21 to 67000020) ends past the end of the file of 66 bytes"},
        {"a short field starting past the end", AclField("Late", "Numeric", 200, 3, 0, std::string("PRINT")),
         "Sales.fil: field Late (bytes 200 to 202) ends past the end of the file of 66 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layouts.fields = salesLayout();
        layouts.fields.push_back(c.field);
        ::testing::internal::CaptureStderr();
        const auto data = parseBytes(salesRecords("\r\n"));
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(data);
        EXPECT_NE(printed.find(c.error), std::string::npos) << printed;
    }
    // Fields that overlap add up to a record far longer than any line: the lines read as before.
    layouts.fields = salesLayout();
    // The lengths now add up to 60, but no field ends past byte 20. The check looks at where a
    // field ends, not at the sum.
    layouts.fields.push_back(AclField("Whole", "Character", 1, 20, std::nullopt, std::string("ASCII")));
    layouts.fields.push_back(AclField("Again", "Character", 1, 20, std::nullopt, std::string("ASCII")));
    const auto data = parseBytes(salesRecords("\r\n"));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->recordCount(), 3u);
    EXPECT_EQ(text(data->records()[2], "Code"), "C03");
    // Six blanks of Name's padding and one before the amount make the seven; the blank after A01
    // is trimmed.
    EXPECT_EQ(text(data->records()[0], "Whole"), "Anna" + std::string(7, ' ') + "12.50A01");
    EXPECT_EQ(text(data->records()[1], "Again"), "Ren\xC3\xA9" + std::string(9, ' ') + "1,5B02");
}

TEST_F(AclDataParserTest, ProgressEveryThousandRecordsAndCancellation) {
    const std::string bytes = salesRecords("", 2500);
    std::vector<std::pair<int64_t, int64_t>> calls;
    AclDataParseOptions options;
    options.onParseProgress = [&](int64_t done, int64_t toDo) { calls.emplace_back(done, toDo); };
    ASSERT_TRUE(parseBytes(bytes, options));
    // Progress comes once before the first record, after each full thousand and once at the end,
    // so 2500 records give four calls.
    EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{{0, 2500}, {1000, 2500}, {2000, 2500}, {2500, 2500}}));

    AclImportCancelToken before;
    before.requestCancel();
    options.cancelToken = &before;
    // The progress callback still adds to this list, so it has to be empty for the check below to
    // mean anything.
    calls.clear();
    EXPECT_THROW(parseBytes(bytes, options), AclImportCanceledException);
    // A token cancelled beforehand stops the parse even before the first progress call with 0.
    EXPECT_TRUE(calls.empty());

    AclImportCancelToken during;
    options.cancelToken = &during;
    options.suppressPerRecordLogging = true;
    int kept = 0;
    options.onRecord = [&](AclDataRecord&&) { ++kept; };
    options.onParseProgress = [&](int64_t done, int64_t) {
        // The request comes from inside the parse, at the second progress call.
        if (done == 1000) during.requestCancel();
    };
    try {
        parseBytes(bytes, options);
        FAIL() << "not canceled";
    } catch (const AclImportCanceledException& e) {
        EXPECT_STREQ(e.what(), "Import canceled by user");
    }
    // The 1000 records before the request have already reached the sink and stay there. A caller
    // that stores them has to undo that itself.
    EXPECT_EQ(kept, 1000);
    // The parse was left by an exception, so logging must be switched back on along that path too.
    EXPECT_TRUE(aclFilLogEnabled());  // the quiet setting ended with the call
}

TEST_F(AclDataParserTest, RecordSinkTakesTheRecordsInOrder) {
    std::vector<std::string> codes;
    AclDataParseOptions options;
    options.onRecord = [&](AclDataRecord&& record) { codes.push_back(text(record, "Code")); };
    const auto data = parseBytes(salesRecords("\r\n", 4), options);
    ASSERT_TRUE(data);
    // Records given to the sink are not kept in the result as well, while totalRecords() still
    // counts them.
    EXPECT_EQ(data->recordCount(), 0u);
    EXPECT_EQ(data->totalRecords(), 4);
    EXPECT_EQ(codes, (std::vector<std::string>{"A01", "B02", "C03", "A01"}));
}

TEST_F(AclDataParserTest, QuietParsePrintsNothingButItsErrors) {
    // Both switches have to be off for the log to appear, since parseBytes() combines them with
    // "or".
    quiet = false;
    ::testing::internal::CaptureStderr();
    parseBytes(salesRecords(""));
    const std::string loud = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(loud.find("=== PARSING ACL DATA FILE (RELOADING FIELD DEFINITIONS) ==="), std::string::npos);
    EXPECT_NE(loud.find("Using calculated record length: 20 (divides evenly into file size: 3 records)"),
              std::string::npos);
    // The two numbers count differently: RECORD 2 counts from 0, "3 of 3" from 1.
    EXPECT_NE(loud.find("=== PARSING RECORD 2 (3 of 3) ==="), std::string::npos);

    quiet = true;
    ::testing::internal::CaptureStderr();
    parseBytes(salesRecords(""));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Records and lines that straddle the reader's 1 MiB chunks come out whole.
TEST_F(AclDataParserTest, RecordsAcrossReadChunksStayWhole) {
    layouts.fields = {AclField("Id", "Numeric", 1, 7)};
    // The third ending puts a blank line after every record, so blank lines cross chunks too
    // without being counted.
    for (const std::string lineEnd : {"", "\r\n", "\n\n"}) {
        SCOPED_TRACE(lineEnd.size());
        std::string bytes;
        const int count = 200'001;  // 1.4 to 1.8 MB; with two-byte line ends neither 7 nor 8 divides the size
        for (int i = 0; i < count; ++i) {
            std::string id = std::to_string(i);
            bytes += std::string(7 - id.size(), ' ') + id + lineEnd;
        }
        int64_t expected = 0;
        bool inOrder = true;
        AclDataParseOptions options;
        options.onRecord = [&](AclDataRecord&& record) {
            // Gathered in one flag, so that a single slip does not print a failure for every
            // record after it.
            inOrder = inOrder && *record.find("Id") == AclDataValue(expected);
            ++expected;
        };
        const auto data = parseBytes(bytes, options);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->totalRecords(), count);
        EXPECT_EQ(expected, count);
        EXPECT_TRUE(inOrder);
    }
}

}  // namespace
}  // namespace fernhollow
