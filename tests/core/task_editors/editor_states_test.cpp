/*
 * Checks the text round trip behind the export, append and stored-choice editors: a stored
 * configuration goes into a state object's constructor, the test changes fields or calls methods,
 * and toConfig writes the text that would be saved. Paths are split and joined by the export_path
 * functions, and the field list lives in an ExportFieldSelection. The expected strings are
 * pipe-separated and positional, so an added, dropped or reordered segment changes them. The tests
 * work on plain values and need no database.
 */
#include <gtest/gtest.h>

#include "core/models/export_delimited_config.h"
#include "core/task_editors/append_editor_state.h"
#include "core/task_editors/export_delimited_editor_state.h"
#include "core/task_editors/export_excel_editor_state.h"
#include "core/task_editors/export_path.h"
#include "core/task_editors/stored_choice.h"

namespace fernhollow {
namespace {

// The order matters: JE_Number comes first and is therefore the group field fallback, and
// selectAll writes the names in this order.
const std::vector<AclField> kEditorInputs = {AclField("JE_Number", "Numeric", 1, 10), AclField("Vendor", "String", 11, 30),
                                       AclField("Posted", "Date", 41, 10)};

TEST(ExportPath, ReadsBothSeparatorsAndWritesSlashes) {
    struct Case {
        std::string stored;
        std::optional<std::string> folder;
        std::string name;
    };
    // The extension stays on the name at this stage and stripExtension takes it off separately,
    // ignoring case. A path ending in a slash has a folder but no name, so the name becomes
    // "export"; blank text gives the same name without a folder.
    for (const Case& c : std::vector<Case>{{"C:/Out/report.XLSX", "C:/Out", "report.XLSX"},
                                           {"C:\\Out\\Sub\\report", "C:/Out/Sub", "report"},
                                           {"/home/a/", "/home/a", "export"},
                                           {"report", std::nullopt, "report"},
                                           {"  ", std::nullopt, "export"}}) {
        SCOPED_TRACE(c.stored);
        auto [folder, name] = export_path::splitStoredPath(c.stored);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(name, c.name);
    }
    EXPECT_EQ(export_path::join(std::string(" /out "), " Q1 "), "/out/Q1");
    EXPECT_EQ(export_path::join(std::nullopt, "Q1"), "Q1");
    EXPECT_EQ(export_path::stripExtension("Q1.XLSX", ".xlsx"), "Q1");
}

TEST(ExportExcelEditorState, NewTaskInOwnModeSavesTheDefaults) {
    ExportExcelEditorState state("", kEditorInputs, true, std::string("/proj"));
    EXPECT_EQ(state.fileName, "");
    EXPECT_EQ(state.saveProblem(), "Enter a filename for the Excel export");
    EXPECT_TRUE(state.fields.includeAll());
    state.fileName = "Q1";
    // Read by position: path, fields, datetime marker and a fourth text, then a six-part layout
    // tail. Including all fields leaves the second part empty.
    EXPECT_EQ(state.toConfig(), "/proj/Q1||||1|1|none||1|1");
    ExportExcelEditorState noFolder("", kEditorInputs, true, std::nullopt);
    noFolder.fileName = "Q1";
    // The missing folder is reported although a name is present. Once the folder is set, a name of
    // spaces counts as no name.
    EXPECT_EQ(noFolder.saveProblem(), "Select a folder for the Excel export");
    noFolder.folder = "/x";
    noFolder.fileName = "  ";
    EXPECT_EQ(noFolder.saveProblem(), "Enter a filename for the Excel export");
}

TEST(ExportExcelEditorState, StoredTextsReadBackAndGainTheLayoutTailInOwnMode) {
    ExportExcelEditorState acl("C:\\Out\\report.XLSX|Vendor,Gone|datetime|sheet1", kEditorInputs, true, std::nullopt);
    EXPECT_EQ(acl.folder, "C:/Out");
    EXPECT_EQ(acl.fileName, "report");
    EXPECT_FALSE(acl.fields.includeAll());
    EXPECT_EQ(ExportFieldSelection::typeOf("Gone", kEditorInputs), "Unknown");
    // The stored text has four parts, so the tail is filled in as 1|0|none||0|0, which differs
    // from the 1|1|none||1|1 of a new task. Gone is kept although no input has that field; its
    // type just reads "Unknown".
    EXPECT_EQ(acl.toConfig(), "C:/Out/report|Vendor,Gone|datetime|sheet1|1|0|none||0|0");
    // With the third argument false the layout tail is read without complaint but dropped on
    // writing, leaving the path and three empty parts.
    ExportExcelEditorState aclMode("/o/r||||1|1|alternating|Vendor|1|1", kEditorInputs, false, std::nullopt);
    EXPECT_EQ(aclMode.toConfig(), "/o/r|||");
}

TEST(ExportExcelEditorState, GroupFieldFallsBackToTheFirstInputField) {
    ExportExcelEditorState state("/o/r||||1|1|alternating|Gone|1|1", kEditorInputs, true, std::nullopt);
    EXPECT_EQ(state.groupField(), "JE_Number");
    EXPECT_EQ(state.toConfig(), "/o/r||||1|1|alternating|JE_Number|1|1");
    // Without any input field there is nothing to fall back to, so the group part is written empty
    // while the grouping itself stays "alternating".
    ExportExcelEditorState noFields("/o/r||||1|1|alternating|Gone|1|1", {}, true, std::nullopt);
    EXPECT_EQ(noFields.toConfig(), "/o/r||||1|1|alternating||1|1");
    state.setGrouping(ExcelExportRowGrouping::none);
    EXPECT_EQ(state.groupField(), "");
}

TEST(ExportFieldSelection, AddRemoveReorderAndSelectAll) {
    ExportFieldSelection selection;
    selection.setIncludeAll(false);
    selection.add("Posted");
    selection.add("Vendor");
    // Adding a name that is already selected changes nothing; Posted keeps its first place.
    selection.add("Posted");
    EXPECT_EQ(selection.segment(), "Posted,Vendor");
    selection.add("JE_Number");
    // The target is a gap counted before the entry is lifted out, so with three entries 3 means
    // behind the last one.
    selection.reorder(0, 3);  // first to the end
    EXPECT_EQ(selection.segment(), "Vendor,JE_Number,Posted");
    EXPECT_EQ(selection.available(kEditorInputs).size(), 0u);
    selection.removeAt(1);
    ASSERT_EQ(selection.available(kEditorInputs).size(), 1u);
    EXPECT_EQ(selection.available(kEditorInputs)[0].type, "Numeric");
    selection.selectAll(kEditorInputs);
    EXPECT_EQ(selection.segment(), "JE_Number,Vendor,Posted");
    selection.setIncludeAll(true);
    // An empty segment stands for all fields, so the names just selected are not written while
    // include-all is on.
    EXPECT_EQ(selection.segment(), "");
}

TEST(ExportDelimitedConfig, APipeDelimiterReadsBack) {
    ExportDelimitedConfig config;
    config.path = "/out/Vendors";
    config.delimiter = "|";
    config.stringIdentifier = "%";
    const std::string text = config.toText();
    // The pipe separates the parts, so it is written as %7C. The percent sign starts such a code
    // and must itself be written as %25, or a literal one could not be told from a code.
    EXPECT_EQ(text, "/out/Vendors|||%7C|%25");
    const ExportDelimitedConfig back = ExportDelimitedConfig::parse(text);
    EXPECT_EQ(back.delimiter, "|");
    EXPECT_EQ(back.stringIdentifier, "%");
    // Older texts read as they stand.
    EXPECT_EQ(ExportDelimitedConfig::parse("C:\\Out\\V|||;|\"").delimiter, ";");
    EXPECT_EQ(ExportDelimitedConfig::parse("a|b|datetime|%|'").delimiter, "%");
    // "a|b|" has three parts, so the delimiter is absent and defaults to a comma. The next text
    // has a fourth, empty part, and that empty delimiter is kept.
    EXPECT_EQ(ExportDelimitedConfig::parse("a|b|").delimiter, ",");
    EXPECT_EQ(ExportDelimitedConfig::parse("a|b||").delimiter, "");
}

TEST(ExportDelimitedEditorState, DefaultsAndChosenFolder) {
    EXPECT_EQ(ExportDelimitedEditorState("", std::string("/proj")).path, "/proj/Filename");
    EXPECT_EQ(ExportDelimitedEditorState("", std::string("/proj/")).path, "/proj/Filename");
    ExportDelimitedEditorState state("", std::nullopt);
    EXPECT_EQ(state.path, "export");
    EXPECT_EQ(state.toConfig(), "export|||,|\"");
    state.path = "C:\\Proj\\Vendors";
    // Choosing a folder replaces the folder part alone; the name Vendors survives even from a path
    // with backslashes.
    state.applyChosenFolder("/out");
    EXPECT_EQ(state.path, "/out/Vendors");
    ExportDelimitedEditorState stored("/o/v|A,B|datetime|;|'", std::nullopt);
    EXPECT_EQ(stored.fields.selected(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(stored.includeDateTime);
    EXPECT_EQ(stored.toConfig(), "/o/v|A,B|datetime|;|'");
}

TEST(AppendEditorState, StoredOrderThenNewInputs) {
    struct Case {
        std::string config;
        std::vector<std::string> inputs;
        std::string saved;
    };
    // Stored ids come first in their stored order, ids that are no longer inputs (X) are dropped,
    // and new inputs (C) go to the end. The marker after the pipe is matched by case: lower-case
    // sourcetable is not recognised and is lost on saving.
    for (const Case& c : std::vector<Case>{{"", {"A", "B"}, "A,B|"},
                                           {"B,A|SOURCETABLE", {"A", "B", "C"}, "B,A,C|SOURCETABLE"},
                                           {"X,B|", {"B"}, "B|"},
                                           {"", {}, "|"},
                                           {"B,A", {"A", "B"}, "B,A|"},
                                           {"B|sourcetable", {"B"}, "B|"}}) {
        SCOPED_TRACE(c.config);
        EXPECT_EQ(AppendEditorState(c.config, c.inputs).toConfig(), c.saved);
    }
    AppendEditorState state("", {"1", "2", "3"});
    state.reorder(0, 3);
    EXPECT_EQ(state.selectedTaskIds, (std::vector<std::string>{"2", "3", "1"}));
}

TEST(StoredChoice, AMissingStoredNameStaysChosenAndIsFlagged) {
    StoredChoice missing("Old", {"A", "B"});
    EXPECT_EQ(missing.selected(), "Old");
    EXPECT_TRUE(missing.selectedIsMissing());
    StoredChoice fresh("", {"A", "B"});
    EXPECT_EQ(fresh.selected(), "A");
    EXPECT_FALSE(fresh.selectedIsMissing());
    // An empty choice is not flagged as missing, even when there is nothing to choose from.
    StoredChoice none("", {});
    EXPECT_FALSE(none.selectedIsMissing());
}

}  // namespace
}  // namespace fernhollow
