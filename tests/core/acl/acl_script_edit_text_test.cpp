#include <gtest/gtest.h>

#include "core/acl/acl_script_edit_text.h"

namespace fernhollow {
namespace {

TEST(AclScriptEditText, TheFolderLineIsHeldApartAndPutBackOnSave) {
    struct Case {
        const char* stored;
        std::optional<std::string> header;
        const char* body;
        const char* saved;  // what a save of the unchanged editor writes
    };
    const Case cases[] = {
        // The blank line after the header goes, once.
        {"[PARENT_FOLDER_ID] 0\n\nOPEN Sales", "[PARENT_FOLDER_ID] 0", "OPEN Sales", "[PARENT_FOLDER_ID] 0\nOPEN Sales"},
        {"[PARENT_FOLDER_ID] 0\n \n\nCOUNT", "[PARENT_FOLDER_ID] 0", "\nCOUNT", "[PARENT_FOLDER_ID] 0\n\nCOUNT"},
        // Leading blanks are recognised and kept; the CR of a CR LF file is not kept.
        {"  [PARENT_FOLDER_ID] 3\r\nOPEN A\r\n", "  [PARENT_FOLDER_ID] 3", "OPEN A\r\n", "  [PARENT_FOLDER_ID] 3\nOPEN A\r\n"},
        {"[PARENT_FOLDER_ID] 1", "[PARENT_FOLDER_ID] 1", "", "[PARENT_FOLDER_ID] 1\n"},
        {"OPEN Sales\n[PARENT_FOLDER_ID] 0\n", std::nullopt, "OPEN Sales\n[PARENT_FOLDER_ID] 0\n",
         "OPEN Sales\n[PARENT_FOLDER_ID] 0\n"},
        {"", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        const auto text = AclScriptEditText::fromStored(c.stored);
        EXPECT_EQ(text.headerLine, c.header) << c.stored;
        EXPECT_EQ(text.body, c.body) << c.stored;
        EXPECT_EQ(text.toStored(), c.saved) << c.stored;
    }
}

}  // namespace
}  // namespace fernhollow
