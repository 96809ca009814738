/*
 * Turns paths and task names into forms that generated SQL can use.
 */
#include "core/sql_utils/generator_text.h"

#include <cctype>

#include "core/utils/config_text.h"

namespace fernhollow::gentext {

std::string forwardSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

std::string autoTaskTableName(std::string_view taskName) {
    std::string out;
    for (char c : taskName) {
        const auto byte = static_cast<unsigned char>(c);
        // The lead byte has already written the "_", so "Café 1" becomes Caf__1: one mark for the
        // é and one for the blank.
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte of a character already replaced
        out += (std::isalnum(byte) != 0 && byte < 0x80) || c == '_' ? c : '_';
    }
    return out;
}

}  // namespace fernhollow::gentext
