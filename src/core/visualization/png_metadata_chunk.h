#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// The keyword of the chart description chunk in exported chart images.
inline constexpr std::string_view kQxjPngMetadataKeyword = "QXJ_Metadata";

// CRC-32 as PNG defines it (reflected 0xEDB88320, start 0xFFFFFFFF, complemented).
uint32_t pngCrc32(const uint8_t* data, size_t size);

// The PNG with one uncompressed iTXt chunk (keyword QXJ_Metadata, the UTF-8 text) inserted right
// before IEND. Not a PNG, or no IEND reached by walking the chunk headers: the input unchanged.
// Never throws; an existing chunk is not replaced.
std::vector<uint8_t> embedPngItXtChunk(const std::vector<uint8_t>& png, std::string_view text);

// The text of the first QXJ_Metadata iTXt chunk whose CRC holds (a compressed text is inflated);
// none for bytes that are no PNG or carry no such chunk. Stops at IEND or at a length that runs
// past the end. Never throws.
std::optional<std::string> readPngItXtChunk(const std::vector<uint8_t>& png);

}  // namespace fernhollow
