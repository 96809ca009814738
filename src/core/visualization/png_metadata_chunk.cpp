/*
 * Adds a text chunk to PNG bytes and reads it back without decoding the image. Both directions
 * check the signature and then use walkChunks, which hops from one chunk header to the next and
 * calls a visitor for each. Embedding uses the walk to find IEND and copies the image around a
 * freshly built chunk; reading checks the bounds and CRC of an iTXt chunk before metadataText
 * takes its fields apart.
 */
#include "core/visualization/png_metadata_chunk.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace fernhollow {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr char kItxt[] = "iTXt";

bool hasSignature(const std::vector<uint8_t>& png) {
    return png.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), png.begin());
}

uint32_t readBigEndian(const uint8_t* at) {
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// One chunk header: where its data starts and how long it is.
struct ChunkHeader {
    size_t offset;
    uint32_t length;
    // Points into the PNG bytes, so it is valid only while that vector lives unchanged.
    std::string_view type;
};

// Walks the chunk headers from the first chunk; `visit` returns true to stop. Returns whether the
// walk stopped at IEND (which `visit` sees too).
template <class Visit>
bool walkChunks(const std::vector<uint8_t>& png, Visit visit) {
    size_t offset = kSignature.size();
    // Eight bytes hold the length and type fields; a shorter rest ends the walk. Only the header
    // is bounds-checked here, so a visitor that reads data must check the length itself.
    while (offset + 8 <= png.size()) {
        const ChunkHeader header{offset, readBigEndian(&png[offset]),
                                 std::string_view(reinterpret_cast<const char*>(&png[offset + 4]), 4)};
        // A true result comes from visit alone; passing IEND or running out of bytes gives false.
        if (visit(header)) return true;
        if (header.type == "IEND") return false;
        // The 12 bytes are length, type and CRC, which the length field does not count.
        offset += size_t(header.length) + 12;
    }
    return false;
}

std::optional<std::string> inflateText(const uint8_t* data, size_t size) {
    std::string out;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    std::array<char, 16384> buffer;
    // Each pass adds at most 16384 bytes. Input that ends early makes inflate report Z_BUF_ERROR
    // once it can make no progress, which ends the loop like any other error.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = buffer.size();
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    // Only a complete stream counts; text inflated before an error is dropped.
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

// The text of an iTXt data field with the metadata keyword; none for any other.
std::optional<std::string> metadataText(const uint8_t* data, size_t size) {
    const size_t k = kQxjPngMetadataKeyword.size();
    // The three extra bytes are the keyword's terminator, the compression flag and the method.
    // Testing the terminator rejects a longer keyword that merely starts the same.
    if (size < k + 3 || std::string_view(reinterpret_cast<const char*>(data), k) != kQxjPngMetadataKeyword ||
        data[k] != 0) {
        return std::nullopt;
    }
    const uint8_t compressed = data[k + 1];
    const uint8_t method = data[k + 2];
    size_t at = k + 3;
    for (int skipped = 0; skipped < 2; ++skipped) {  // language tag, translated keyword
        const auto end = std::find(data + at, data + size, uint8_t(0));
        if (end == data + size) return std::nullopt;
        at = size_t(end - data) + 1;
    }
    if (compressed == 0) return std::string(reinterpret_cast<const char*>(data + at), size - at);
    if (compressed == 1 && method == 0) return inflateText(data + at, size - at);
    return std::nullopt;
}

}  // namespace

uint32_t pngCrc32(const uint8_t* data, size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        // zlib takes the count as a uInt, so larger buffers are fed in parts of at most 1 GiB,
        // each continuing the running CRC.
        const uInt part = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        crc = crc32(crc, data, part);
        data += part;
        size -= part;
    }
    return static_cast<uint32_t>(crc);
}

std::vector<uint8_t> embedPngItXtChunk(const std::vector<uint8_t>& png, std::string_view text) {
    if (!hasSignature(png)) return png;
    std::vector<uint8_t> chunk;
    // Keyword, five zero bytes and text: three bytes of text give 12 + 5 + 3 = 20.
    appendBigEndian(chunk, static_cast<uint32_t>(kQxjPngMetadataKeyword.size() + 5 + text.size()));
    chunk.insert(chunk.end(), kItxt, kItxt + 4);
    chunk.insert(chunk.end(), kQxjPngMetadataKeyword.begin(), kQxjPngMetadataKeyword.end());
    // In order: the keyword's terminator, compression flag 0, method 0, and the terminators of an
    // empty language tag and an empty translated keyword.
    chunk.insert(chunk.end(), 5, uint8_t(0));
    chunk.insert(chunk.end(), text.begin(), text.end());
    // The CRC covers type and data but not the length field, hence the 4 bytes skipped.
    appendBigEndian(chunk, pngCrc32(chunk.data() + 4, chunk.size() - 4));

    std::optional<size_t> iend;
    walkChunks(png, [&](const ChunkHeader& header) {
        if (header.type != "IEND") return false;
        iend = header.offset;
        return true;
    });
    if (!iend) return png;
    std::vector<uint8_t> out;
    out.reserve(png.size() + chunk.size());
    out.insert(out.end(), png.begin(), png.begin() + static_cast<std::ptrdiff_t>(*iend));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(*iend), png.end());
    return out;
}

std::optional<std::string> readPngItXtChunk(const std::vector<uint8_t>& png) {
    if (!hasSignature(png)) return std::nullopt;
    std::optional<std::string> found;
    walkChunks(png, [&](const ChunkHeader& header) {
        if (header.type != kItxt) return false;
        const size_t dataStart = header.offset + 8;
        // The first test bounds the length before it enters the sum; the added 4 is the CRC behind
        // the data.
        if (header.length > png.size() || dataStart + header.length + 4 > png.size()) return true;  // runs past the end
        const uint8_t* data = &png[dataStart];
        const uint32_t stored = readBigEndian(data + header.length);
        // A chunk with a wrong CRC is passed over and the walk goes on, so a later intact one can
        // still be found.
        if (stored != pngCrc32(&png[header.offset + 4], size_t(header.length) + 4)) return false;
        found = metadataText(data, header.length);
        return found.has_value();
    });
    return found;
}

}  // namespace fernhollow
