#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>

#include "core/visualization/png_metadata_chunk.h"
#include "core/visualization/png_metadata_document.h"
#include "core/visualization/visualization_time.h"

namespace fernhollow {
namespace {

using Bytes = std::vector<uint8_t>;
using Json = nlohmann::ordered_json;

// A 2x2 RGB image written by libpng, optionally with a tEXt chunk of its own.
Bytes writePng(bool withText) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    const uint8_t pixels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr));
    Bytes bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, nullptr));
    bytes.resize(size);
    if (withText) {
        // A tEXt chunk "Author\0me" right before IEND (the last 12 bytes).
        const std::string data = std::string("Author") + '\0' + "me";
        Bytes chunk = {0, 0, 0, static_cast<uint8_t>(data.size()), 't', 'E', 'X', 't'};
        chunk.insert(chunk.end(), data.begin(), data.end());
        const uint32_t crc = pngCrc32(chunk.data() + 4, chunk.size() - 4);
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(crc >> shift));
        bytes.insert(bytes.end() - 12, chunk.begin(), chunk.end());
    }
    return bytes;
}

struct Reader {
    const Bytes* bytes;
    size_t at = 0;
};

// The text chunks as libpng reads them (keyword -> text); libpng drops a chunk whose CRC fails.
// Fails the test when libpng rejects the file.
std::vector<std::pair<std::string, std::string>> libpngTexts(const Bytes& bytes) {
    std::vector<std::pair<std::string, std::string>> texts;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_infop end = png_create_info_struct(png);
    Reader reader{&bytes};
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng rejected the file";
        png_destroy_read_struct(&png, &info, &end);
        return texts;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t n) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        if (r->at + n > r->bytes->size()) png_error(p, "read past the end");
        std::memcpy(out, r->bytes->data() + r->at, n);
        r->at += n;
    });
    png_read_info(png, info);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) png_read_row(png, row.data(), nullptr);
    png_read_end(png, end);
    for (png_infop where : {info, end}) {
        png_textp text = nullptr;
        const int count = png_get_text(png, where, &text, nullptr);
        for (int i = 0; i < count; ++i) texts.emplace_back(text[i].key, std::string(text[i].text, text[i].itxt_length ? text[i].itxt_length : text[i].text_length));
    }
    png_destroy_read_struct(&png, &info, &end);
    return texts;
}

TEST(PngMetadataChunk, IsInsertedBeforeIendAndReadBackByLibpngAndByUs) {
    const std::string text = R"({"title":"Umsätze 東京 ✓"})";
    for (bool withText : {false, true}) {
        const Bytes original = writePng(withText);
        const Bytes embedded = embedPngItXtChunk(original, text);
        const size_t n = 12 + 5 + text.size();
        ASSERT_EQ(embedded.size(), original.size() + 12 + n);
        // Everything before IEND is kept, the chunk follows, IEND ends the file.
        const size_t iend = original.size() - 12;
        EXPECT_TRUE(std::equal(original.begin(), original.begin() + iend, embedded.begin()));
        EXPECT_TRUE(std::equal(original.begin() + iend, original.end(), embedded.end() - 12));
        EXPECT_EQ(std::string(embedded.begin() + iend + 4, embedded.begin() + iend + 8 + 12), "iTXtQXJ_Metadata");
        const uint32_t crc = static_cast<uint32_t>(crc32(0, &embedded[iend + 4], static_cast<uInt>(4 + n)));
        const size_t crcAt = iend + 8 + n;
        EXPECT_EQ((uint32_t(embedded[crcAt]) << 24) | (uint32_t(embedded[crcAt + 1]) << 16) |
                      (uint32_t(embedded[crcAt + 2]) << 8) | embedded[crcAt + 3],
                  crc);

        const auto texts = libpngTexts(embedded);
        ASSERT_EQ(texts.size(), withText ? 2u : 1u);
        EXPECT_EQ(texts.back(), (std::pair<std::string, std::string>{"QXJ_Metadata", text}));
        if (withText) { EXPECT_EQ(texts.front().first, "Author"); }
        EXPECT_EQ(readPngItXtChunk(embedded), text);
        EXPECT_FALSE(readPngItXtChunk(original));
    }
    // An empty text: a data field of the keyword and five zero bytes.
    const Bytes original = writePng(false);
    EXPECT_EQ(embedPngItXtChunk(original, "").size(), original.size() + 12 + 17);
    EXPECT_EQ(readPngItXtChunk(embedPngItXtChunk(original, "")), "");
}

TEST(PngMetadataChunk, LeavesBytesThatAreNoSoundPngAsTheyAre) {
    const Bytes png = writePng(false);
    Bytes wrongSignature = png;
    wrongSignature[1] = 'Q';
    Bytes overshooting = png;
    overshooting[8] = 0x7F;  // IHDR length far past the end
    Bytes noIend(png.begin(), png.end() - 12);
    const std::vector<Bytes> cases = {{}, Bytes(png.begin(), png.begin() + 7), wrongSignature, overshooting, noIend};
    for (const Bytes& bytes : cases) {
        EXPECT_EQ(embedPngItXtChunk(bytes, "x"), bytes) << bytes.size() << " bytes";
        EXPECT_FALSE(readPngItXtChunk(bytes));
    }
}

TEST(PngMetadataChunk, ReadingSkipsBrokenChunksAndTakesCompressedText) {
    const Bytes png = writePng(false);
    Bytes broken = embedPngItXtChunk(png, "hello");
    broken[broken.size() - 12 - 5] ^= 0x20;  // a byte of the text: the CRC no longer holds
    EXPECT_FALSE(readPngItXtChunk(broken));
    Bytes truncated = embedPngItXtChunk(png, "hello");
    truncated.resize(truncated.size() - 14);  // cut inside the chunk
    EXPECT_FALSE(readPngItXtChunk(truncated));

    // A compressed iTXt of another writer.
    const std::string text = "compressed ✓";
    uLongf packedSize = compressBound(text.size());
    Bytes packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);
    packed.resize(packedSize);
    Bytes data(kQxjPngMetadataKeyword.begin(), kQxjPngMetadataKeyword.end());
    data.insert(data.end(), {0, 1, 0});
    data.insert(data.end(), {'e', 'n', 0, 0});
    data.insert(data.end(), packed.begin(), packed.end());
    Bytes chunk = {0, 0, 0, static_cast<uint8_t>(data.size()), 'i', 'T', 'X', 't'};
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uint32_t crc = pngCrc32(chunk.data() + 4, chunk.size() - 4);
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(crc >> shift));
    Bytes file = png;
    file.insert(file.end() - 12, chunk.begin(), chunk.end());
    EXPECT_EQ(readPngItXtChunk(file), text);
}

TEST(PngMetadataDocument, DescribesTheChartWithAndWithoutARecord) {
    const auto pie = VisualizationConfig("Sales").copyWith(
        {.subtitle = "FY", .categoryField = "Region", .valueField = "Amount", .excludeBlankCategories = false});
    QxjPngMetadataInputs bare{pie};
    bare.exportMoment = *parseVisualizationTime("2026-01-02T03:04:05.678Z");
    bare.query = queryForConfig(pie);
    bare.recordCount = 4;
    bare.sourceTable = " Sales ";
    const Json doc = buildQxjPngMetadataJson(bare);
    std::vector<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"qxjVersion", "application", "exportDateTime", "visualizationName",
                                              "title", "subtitle", "visualizationType", "visualizationTypeDisplay",
                                              "visualizationId", "settings", "sourceTable", "sourceTableId",
                                              "sourceFlow", "query", "selectedFields", "filters", "sorting",
                                              "recordCount", "createdDate", "modifiedDate"}));
    EXPECT_EQ(doc["application"], "Fernhollow");
    EXPECT_EQ(doc["exportDateTime"], "2026-01-02T03:04:05.678Z");
    EXPECT_EQ(doc["visualizationName"], "Amount by Region");
    EXPECT_EQ(doc["visualizationTypeDisplay"], "Pie");
    EXPECT_EQ(doc["visualizationId"], "");
    EXPECT_EQ(doc["settings"], pie.toJson());
    EXPECT_EQ(doc["sourceTable"], " Sales ");
    EXPECT_EQ(doc["sourceFlow"].dump(),
              R"({"flowId":null,"flowName":null,"taskId":null,"taskName":null,"creationSourceType":null})");
    EXPECT_EQ(doc["query"], *bare.query);
    EXPECT_EQ(doc["filters"]["excludeBlankCategories"], false);
    EXPECT_EQ(doc["recordCount"], 4);
    EXPECT_TRUE(doc["createdDate"].is_null());
    EXPECT_NE(qxjPngMetadataText(doc).find("\"subtitle\":\"FY\""), std::string::npos);

    // A record whose source has an empty task id: it wins over the id handed in.
    VisualizationCreationSource source;
    source.type = VisualizationCreationSourceType::flow;
    source.flowName = "  Nightly ";
    source.taskId = "";
    QxjPngMetadataInputs withRecord = bare;
    withRecord.record = VisualizationRecord::fromConfig(pie, "v1", " tbl ", "Sales", source,
                                                        parseVisualizationTime("2025-05-05T00:00:00Z"));
    withRecord.sourceTaskId = "t9";
    withRecord.sourceTaskName = " Chart task ";
    const Json recorded = buildQxjPngMetadataJson(withRecord);
    EXPECT_EQ(recorded["visualizationId"], "v1");
    EXPECT_EQ(recorded["sourceTableId"], "tbl");
    EXPECT_EQ(recorded["sourceFlow"].dump(),
              R"({"flowId":null,"flowName":"Nightly","taskId":null,"taskName":"Chart task","creationSourceType":"flow"})");
    EXPECT_EQ(recorded["createdDate"], "2025-05-05T00:00:00.000Z");
    withRecord.visualizationName = "";
    EXPECT_EQ(buildQxjPngMetadataJson(withRecord)["visualizationName"], "");
}

TEST(PngMetadataDocument, QueriesAndSelectedFields) {
    const auto noValue = VisualizationConfig("T").copyWith({.categoryField = "Region", .groupField = "  "});
    EXPECT_FALSE(queryForConfig(noValue));
    EXPECT_EQ(selectedFieldsForConfig(noValue), std::vector<std::string>{"Region"});

    const auto line = VisualizationConfig("T").copyWith({.chartType = VisualizationChartType::bar,
                                                         .categoryField = "C",
                                                         .valueField = "V",
                                                         .secondaryValueField = "K",
                                                         .groupField = "G"});
    EXPECT_EQ(selectedFieldsForConfig(line), (std::vector<std::string>{"C", "V", "G", "K"}));

    const auto bubble = VisualizationConfig("T").copyWith({.chartType = VisualizationChartType::scatter,
                                                           .xAxisField = "X",
                                                           .yAxisField = "Y",
                                                           .pointLabelField = "L",
                                                           .tooltipFields = std::vector<std::string>{"A", "B", "X"},
                                                           .pointStyle = ScatterPointStyle::sizeByField,
                                                           .bubbleSizeField = "S"});
    EXPECT_EQ(selectedFieldsForConfig(bubble), (std::vector<std::string>{"X", "Y", "L", "S", "A", "B", "X"}));
    const auto query = queryForConfig(bubble);
    ASSERT_TRUE(query);
    EXPECT_TRUE(query->ends_with("LIMIT 50000")) << *query;
    EXPECT_FALSE(queryForConfig(bubble.copyWith({.bubbleSizeField = ""})));
}

}  // namespace
}  // namespace fernhollow
