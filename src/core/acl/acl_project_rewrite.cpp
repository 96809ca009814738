/*
 * Runs one read, change and write cycle on a project file: the lines go to the caller's callback,
 * and text is built and written only once the callback has agreed. Anything derived from
 * std::exception, also when thrown inside the callback, ends here as a printed line and false.
 */
#include "core/acl/acl_project_rewrite.h"

#include <iostream>

#include "core/acl/acl_project_file_writer.h"
#include "core/acl/acl_project_lines.h"

namespace fernhollow::acl_project_rewrite {

bool rewriteWholeRead(const std::string& projectPath, std::string_view doing,
                      const std::function<bool(std::vector<std::string>&)>& change, LineEnds ends) {
    try {
        const std::string path = acl_project_lines::writtenFilePath(projectPath);
        if (acl_project_lines::reportMissing(path, "Error: ACL file does not exist: ")) return false;
        auto lines = acl_project_lines::readWholeLines(path);
        // Nothing is printed on this path, so a callback that finds nothing to change gives a
        // silent false.
        if (!change(lines)) return false;
        const std::string text = ends == LineEnds::between ? acl_project_lines::joinLines(lines)
                                                           : acl_project_lines::joinLinesEachEnded(lines);
        const auto result = AclProjectFileWriter::writeOnce(path, text);
        if (!result.ok()) std::cout << "Error " << doing << ": " << result.error << '\n';
        return result.ok();
    } catch (const std::exception& error) {
        std::cout << "Error " << doing << ": " << error.what() << '\n';
        return false;
    }
}

}  // namespace fernhollow::acl_project_rewrite
