#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow::acl_project_rewrite {

enum class LineEnds { between, afterEach };

// One rewrite of a project file by a writer that reads it whole: the file at the written path
// (a final ".ac" turned into ".ACL") is read as strict UTF-8 and cut at LF, `change` rebuilds the
// lines, and they go back in one safe write. A `change` that returns false ends without writing.
// False, with "Error <doing>: <error>" printed, when the file is missing, not UTF-8 or not
// written; the old file is then untouched.
bool rewriteWholeRead(const std::string& projectPath, std::string_view doing,
                      const std::function<bool(std::vector<std::string>&)>& change,
                      LineEnds ends = LineEnds::between);

}  // namespace fernhollow::acl_project_rewrite
