#pragma once

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace fernhollow::testing {

// An ACL project "Audit.ACL" in a folder of its own: Vendors with three records in Vendors.fil
// (a quote in a name, a negative amount, a record of blanks), Loose with a layout and no data
// file, Empty with an empty data file, the script Clean and the flow "Year end".
class AclImportFixture {
public:
    static constexpr const char* kVendorsLayout =
        "^LAYOUT   Vendors                                                                  36 D.T,\n"
        "Vendor               ASCII           1   10\n"
        "Amount               PRINT          11   10 2\n"
        "Count                NUMERIC        21    5\n"
        "Posted               DATETIME       26   10   PICTURE \"YYYY-MM-DD\"\n"
        "Active               LOGICAL        36    1\n";

    static std::string vendorRecord(const std::string& vendor, const std::string& amount, const std::string& count,
                                    const std::string& posted, const std::string& active) {
        const auto pad = [](std::string text, size_t width, bool right) {
            while (text.size() < width) text = right ? " " + text : text + " ";
            return text;
        };
        return pad(vendor, 10, false) + pad(amount, 10, true) + pad(count, 5, true) + pad(posted, 10, false) +
               pad(active, 1, false);
    }
    static std::string vendorRecords() {
        return vendorRecord("O'Brien", "123.45", "42", "2024-01-15", "T") +
               vendorRecord("Zeta", "-7.50", "0", "1999-12-31", "F") + vendorRecord("Blank", "", "", "", "");
    }

    AclImportFixture() : path_((dir_ / "Audit.ACL").string()) {
        writeFile(path_, std::string("@ACL1800\n") + kVendorsLayout +
                             "^FORMAT   Vendors Vendors \"\" \"Vendors.fil\" 0 ASCII\n"
                             "^LAYOUT   Loose                                                                    10 D.T,\n"
                             "Code                 ASCII           1   10\n"
                             "^LAYOUT   Empty                                                                    10 D.T,\n"
                             "Code                 ASCII           1   10\n"
                             "^FORMAT   Empty Empty \"\" \"Empty.fil\" 0 ASCII\n"
                             "^BATCH Clean\nOPEN Vendors\n"
                             "^FLOW     Year end\n[PARENT_FOLDER_ID] 0\n\\n{\"tasks\":[]}\n");
        writeFile(dir_ / "Vendors.fil", vendorRecords());
        writeFile(dir_ / "Empty.fil", "");
    }

    const std::string& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

private:
    TempDir dir_;
    std::string path_;
};

}  // namespace fernhollow::testing
