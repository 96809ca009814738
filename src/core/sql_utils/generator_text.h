#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/utils/config_text.h"

// Small text helpers of the SQL generators; the plain ones are the configuration readers' own,
// so both read text the same way.
namespace fernhollow::gentext {

using config_text::isBlank;
using config_text::isBlankChar;
using config_text::join;
using config_text::replaceAll;
using config_text::split;
using config_text::startsWith;
using config_text::toLower;
using config_text::toUpper;
using config_text::trim;

// Every backslash turned into "/".
std::string forwardSlashes(std::string_view path);
// The task's automatic table name: blanks, then every character outside [A-Za-z0-9_], become "_"
// (one "_" per character, not per byte).
std::string autoTaskTableName(std::string_view taskName);

}  // namespace fernhollow::gentext
