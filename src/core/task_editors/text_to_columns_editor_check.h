#pragma once

#include <string>
#include <string_view>

#include "core/models/text_to_columns_config.h"

namespace fernhollow {

// Whether a field of this type can be split: blank and text types can, number, date and logical
// types cannot, anything else can.
bool isTextLikeFieldType(std::string_view type);

// Why a Text to Columns configuration cannot be saved yet; the empty text when it can.
std::string textToColumnsValidationMessage(const TextToColumnsConfig& config);

// "Addr_1, Addr_2, Addr_3", or "Addr_1, Addr_2, Addr_3, … Addr_20" from five names on; the empty
// text without a source field. The suffix is shown as typed, placeholders included.
std::string textToColumnsPreview(const TextToColumnsConfig& config);

}  // namespace fernhollow
