/*
 * Checks that quickScanCsvFile, which may decline a file by returning no value, never contradicts
 * a slower reading built from the sniffer, the line-end scanner and the line-length watch. A table
 * of texts is written to a temporary file one at a time, and each is scanned with several chunk
 * and range sizes, so that line ends, quotes and multi-byte characters fall across boundaries. The
 * last test goes through csvFileForReader and checks what callers get for files the quick reading
 * declines, and for a plain one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sql_generators/csv_reader_file.h"
#include "core/sql_generators/csv_reader_file_scan.h"
#include "core/utils/text_encoding.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::writeFile;

// The careful reading byte by byte, piece by piece: valid UTF-8, one kind of line end, lines that fit.
struct CarefulReading {
    bool utf8 = true;
    bool mixed = false;
    bool linesFit = true;
};
// Feeds the same pieces to every scanner, then calls finish before reading the results, because a
// lone CR or a cut character at the very end can only be judged once no more bytes can come.
CarefulReading readCarefully(const std::string& text, std::size_t piece) {
    TextEncodingSniffer sniffer;
    CsvLineEndScanner quick;
    CsvLineEndScanner byteByByte;
    CsvLineLengthWatch lines;
    std::string ignored;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::string_view bytes = std::string_view(text).substr(at, piece);
        sniffer.feed(bytes);
        quick.feed(bytes, nullptr);
        // The same scanner class runs with and without an output string; both ways must agree on
        // mixed line ends.
        byteByByte.feed(bytes, &ignored);
        lines.feed(bytes);
    }
    sniffer.finish();
    quick.finish();
    byteByByte.finish();
    EXPECT_EQ(quick.mixed(), byteByByte.mixed()) << "pieces of " << piece;
    // UTF-8 counts as valid only if the sniffer is still undecided after finish.
    return {!sniffer.decided(), byteByByte.mixed(), lines.fits()};
}

struct ScanCase {
    const char* name;
    std::string text;
    bool quick;  // the quick reading decides it
};

std::string repeated(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

TEST(CsvReaderFileScan, TheQuickReadingAgreesWithTheCarefulOneAtEveryBoundary) {
    // One byte over the limit. Both cases that use it expect the quick reading to decide, so a
    // long line shows up in linesFit and not as a declined file.
    const std::string longLine(kCsvReaderLongestLine + 1, 'x');
    const std::vector<ScanCase> cases = {
        {"LF lines with quotes", "a,b\n" + repeated("1,\"x,y\"\n", 40), true},
        {"CR LF lines, a quoted CR LF", "a,b\r\n" + repeated("1,\"p\r\nq\"\r\n", 40), true},
        {"characters of two, three and four bytes", "a\n" + repeated("\u00e9t\u00e9,\u20ac5,\U0001F600\n", 60), true},
        {"no line end at all", "a,b,c", true},
        {"an LF file with one quoted CR LF", repeated("1,x\n", 30) + "2,\"p\r\nq\"\n" + repeated("3,z\n", 30), false},
        {"mixed line ends", repeated("1,x\r\n", 30) + repeated("2,y\n", 30), false},
        {"a lone CR at the end", repeated("1,x\n", 30) + "2,y\r", false},
        {"Windows-1252 past the start", repeated("1,x\n", 50) + "2,caf\xe9\n", false},
        {"a character cut by the end", repeated("1,x\n", 50) + "2,\xe2\x82", false},
        {"a stray continuation byte", repeated("1,x\n", 50) + "\x82,y\n", false},
        {"a line longer than the reader reads", "a\n" + longLine + "\nb\n", true},
        {"a last line longer than the reader reads", "a\n" + longLine, true},
    };
    TempDir dir;
    const auto path = (dir.path() / "scan.csv").string();
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.text);
        const bool big = c.text.size() > 100000;
        const CarefulReading careful = readCarefully(c.text, big ? 65536 : 5);
        // Pieces of 5 over the 4-byte line "1,x\n" cut it at offsets 1, 2, 3 and 0 in turn, and
        // chunks of 1 cut between every two bytes. Texts above 100000 bytes get larger sizes to
        // keep the number of pieces down.
        for (const CsvQuickScanSizes sizes : std::vector<CsvQuickScanSizes>{
                 {1 << 20, 32 << 20}, {big ? 4093u : 5u, big ? 300000u : 23u}, {big ? 65536u : 1u, big ? 1000000u : 7u}}) {
            const auto quick = quickScanCsvFile(path, sizes);
            ASSERT_EQ(quick.has_value(), c.quick) << "chunks of " << sizes.chunk << ", ranges of " << sizes.rangeAtLeast;
            if (!quick) continue;
            EXPECT_TRUE(careful.utf8);
            EXPECT_FALSE(careful.mixed);
            EXPECT_EQ(quick->linesFit, careful.linesFit);
        }
    }
}

TEST(CsvReaderFileScan, AFileTheQuickReadingLeavesIsStillReadCarefully) {
    TempDir dir;
    const auto mixed = (dir.path() / "mixed.csv").string();
    // The header ends in CR LF and the next line in LF, which is enough to make the file mixed.
    writeFile(mixed, "a,b\r\n1,x\n2,y\r\n");
    EXPECT_TRUE(csvFileForReader(mixed).copied);
    const auto latin = (dir.path() / "latin.csv").string();
    writeFile(latin, "a,b\n1,caf\xe9\n");
    EXPECT_EQ(csvFileForReader(latin).encoding, TextEncoding::windows1252);
    const auto plain = (dir.path() / "plain.csv").string();
    writeFile(plain, "a,b\n1,caf\u00e9\n");
    const CsvReaderFile file = csvFileForReader(plain);
    EXPECT_FALSE(file.copied);
    EXPECT_EQ(file.path, plain);
    EXPECT_TRUE(file.linesFit);
}

}  // namespace
}  // namespace fernhollow
