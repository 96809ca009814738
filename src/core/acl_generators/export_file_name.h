#pragma once

#include <string>
#include <vector>

#include "core/acl_generators/acl_task_text.h"

namespace fernhollow::acl {

// The two export kinds share the head of their configuration: file name without extension |
// fields (a comma list) | "datetime" to stamp the file name | ...

// The lines that set v_FileName: the file name (default "export") with the extension, stamped
// with the date and time when part 2 is "datetime". None for an empty configuration.
void writeExportFileNameLines(AclTaskText& text, const std::string& configuration,
                              const std::vector<std::string>& parts, const std::string& extension);

// The exported fields: part 1 with its commas turned into blanks, or "ALL".
std::string exportFieldClause(const std::vector<std::string>& parts);

}  // namespace fernhollow::acl
