#pragma once

#include <string>
#include <string_view>

#include "core/utils/config_text.h"

// Small ASCII text helpers shared by the variable and placeholder code.
namespace fernhollow::variable_text {

using config_text::contains;
using config_text::equalsIgnoreCase;
using config_text::isBlank;
using config_text::replaceAll;
using config_text::startsWithIgnoreCase;
using config_text::toLower;
using config_text::toUpper;
using config_text::trim;

bool endsWithIgnoreCase(std::string_view text, std::string_view suffix);
// A name that DuckDB lists in double quotes ("a""b") loses them, doubled quotes made single.
std::string unquoteListedName(std::string_view trimmedName);

}  // namespace fernhollow::variable_text
