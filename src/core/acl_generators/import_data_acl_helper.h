#pragma once

#include <string>
#include <string_view>

namespace fernhollow::acl {

// The quoting of the ACL import commands.

// The SEPARATOR clause of a delimited import: TAB and SPACE by name, a double quote doubled
// inside double quotes, any other delimiter in double quotes.
std::string aclSeparatorClause(std::string_view delimiter);
// A file path as an ACL file-name literal: backslashes become "/", double quotes are doubled,
// and the whole is put in double quotes.
std::string aclQuotedPath(std::string_view path);
// The text in double quotes with inner double quotes doubled (line breaks become blanks).
std::string aclQuotedToken(std::string_view text);

}  // namespace fernhollow::acl
