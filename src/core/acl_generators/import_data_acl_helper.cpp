/*
 * Turns delimiters, paths and names into the literals that the ACL import commands expect. Paths
 * go through the same quoting as other tokens once their slashes are changed.
 */
#include "core/acl_generators/import_data_acl_helper.h"

#include <array>

#include "core/sql_generators/sql_comment.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

struct NamedSeparator {
    std::string_view delimiter;
    const char* clause;
};

// Delimiters that the general quoted form does not cover; the last one gives SEPARATOR """".
constexpr std::array<NamedSeparator, 3> kNamedSeparators = {{
    {"\t", "SEPARATOR TAB"},
    {" ", "SEPARATOR SPACE"},
    {"\"", "SEPARATOR \"\"\"\""},
}};

}  // namespace

std::string aclSeparatorClause(std::string_view delimiter) {
    for (const NamedSeparator& row : kNamedSeparators) {
        if (delimiter == row.delimiter) return row.clause;
    }
    return "SEPARATOR \"" + std::string(delimiter) + "\"";
}

std::string aclQuotedPath(std::string_view path) {
    // C:\data\a.csv becomes "C:/data/a.csv".
    return aclQuotedToken(config_text::replaceAll(path, "\\", "/"));
}

std::string aclQuotedToken(std::string_view text) {
    // A quoted token stands on one command line.
    std::string token = "\"";
    // a"b becomes "a""b", so the inner quote does not end the token.
    token += config_text::replaceAll(withoutLineBreaks(text), "\"", "\"\"");
    token += '"';
    return token;
}

}  // namespace fernhollow::acl
