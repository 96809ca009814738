#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace fernhollow {

// The word or "{{" variable reference being typed before the cursor. The cursor is a byte
// offset into the UTF-8 text; identifier characters are ASCII (A-Z a-z 0-9 _ .), so the
// tokens never split a multi-byte character.

std::optional<std::string> formulaVariableBraceTokenBeforeCursor(const std::string& text, size_t cursor);

std::optional<std::string> formulaTokenBeforeCursor(const std::string& text, size_t cursor);

std::optional<size_t> formulaTokenStartBeforeCursor(const std::string& text, size_t cursor);

}  // namespace fernhollow
