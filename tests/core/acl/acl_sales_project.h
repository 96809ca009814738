#pragma once

#include <string>

#include "core/acl/acl_project_fixture.h"

namespace fernhollow::testing {

// An ACL project with the table Sales (Name 10, Amount 6 with two decimals, Code 4: 20-byte
// records) and, when `records` >= 0, its data file Sales.fil of that many records.
class AclSalesProject {
public:
    explicit AclSalesProject(int records)
        : project_("@ACL1800\n^LAYOUT   Sales 20 D.T,\n"
                   "Name     ASCII  1 10\n"
                   "Amount   PRINT 11  6 2\n"
                   "Code     ASCII 17  4\n"
                   "^FORMAT   Sales Sales \"\" \"Sales.fil\" 0 ASCII\n") {
        if (records >= 0) writeFile(project_ / "Sales.fil", salesRecords(records));
    }

    const std::string& path() const { return project_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return project_ / name; }

    // Record i (from 0): "N<i+1>", "<i mod 900 + 1>.25", "C<i mod 10>".
    static std::string salesRecords(int count) {
        std::string out;
        out.reserve(static_cast<size_t>(count) * 20);
        for (int i = 0; i < count; ++i) {
            std::string name = "N";
            name += std::to_string(i + 1);
            std::string amount = std::to_string(i % 900 + 1) + ".25";
            std::string code = "C";
            code += std::to_string(i % 10);
            out += name + std::string(10 - name.size(), ' ') + std::string(6 - amount.size(), ' ') + amount + code +
                   std::string(4 - code.size(), ' ');
        }
        return out;
    }

private:
    AclProjectFixture project_;
};

}  // namespace fernhollow::testing
