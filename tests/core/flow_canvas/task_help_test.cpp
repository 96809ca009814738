/*
 * Checks the help texts of the tasks: that they match the palette, which of them each mode lists
 * and in what order, and how a tooltip is put together. The entries are read from the program's
 * own tables, while the expected names, counts and texts are written out here, so adding or
 * rewording a task means updating both.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/flow_canvas/task_help.h"
#include "core/flow_canvas/task_palette.h"

namespace fernhollow {
namespace {

TEST(TaskHelp, EveryEntryIsAPlaceableTaskWithTextAndExample) {
    std::set<std::string> names;
    for (const auto& entry : taskHelpEntries()) {
        // The insertion fails for a name already in the set, so this line catches duplicates.
        // Together with the loop below, it makes help entries and palette names match one to one.
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_NE(TaskPalette::find(entry.name), nullptr) << entry.name;
        EXPECT_FALSE(std::string(entry.description).empty()) << entry.name;
        EXPECT_FALSE(std::string(entry.example).empty()) << entry.name;
    }
    // Every kind the palette places has its help, Python included.
    for (const auto& palette : TaskPalette::entries()) EXPECT_EQ(names.count(palette.name), 1u) << palette.name;
}

TEST(TaskHelp, EachModeListsItsOwnTasksInRibbonOrder) {
    const auto own = ribbonTaskOrderVisible(AppMode::Fernhollow);
    const auto acl = ribbonTaskOrderVisible(AppMode::ACL_Analytics);
    EXPECT_EQ(own.size(), 30u);
    EXPECT_EQ(acl.size(), 23u);
    // Python has a help text but no place in the ribbon order of either mode.
    for (const auto* list : {&own, &acl}) EXPECT_EQ(std::count(list->begin(), list->end(), "Python"), 0);
    const std::vector<std::string> aclStart{"Do SCRIPT",       "Import Data",         "Open Table", "Extract Data",
                                            "Sort Data",       "Append",              "Join Table", "Export to Excel",
                                            "Export to Delimited", "Duplicates"};
    EXPECT_EQ(std::vector<std::string>(acl.begin(), acl.begin() + 10), aclStart);
    const std::vector<std::string> aclEnd{"Set Variable", "Comments", "Sample", "Benford Analysis"};
    EXPECT_EQ(std::vector<std::string>(acl.end() - 4, acl.end()), aclEnd);
    // These seven names are as many as the gap between the 30 tasks of one mode and the 23 of the
    // other.
    for (const char* ownOnly : {"Export to PNG", "Unpivot", "Unique", "Text to Columns", "Visualization", "Cleanse Fields",
                                "Find and Replace"}) {
        EXPECT_EQ(std::count(acl.begin(), acl.end(), ownOnly), 0) << ownOnly;
        EXPECT_EQ(std::count(own.begin(), own.end(), ownOnly), 1) << ownOnly;
    }
    // A name unknown to the mode lists stays visible, so a task added later is not hidden by
    // accident; Python is hidden even with no mode selected.
    EXPECT_TRUE(isHelpTaskVisibleForMode("Some future task", AppMode::ACL_Analytics));
    EXPECT_FALSE(isHelpTaskVisibleForMode("Python", AppMode::NotSelected));
}

TEST(TaskHelp, TheTooltipCarriesTheModesText) {
    struct Case {
        const char* name;
        AppMode mode;
        std::string tooltip;
    };
    const std::string join = "Combines two tables by matching key fields (inner, left, right, or full join, depending on "
                             "configuration).";
    // A tooltip is the name, a blank line and the mode's text, or the name alone where there is no
    // text, as for Cross Tab. Join Table shows that the text may differ between modes, with the
    // general wording used when none is selected.
    const Case cases[] = {
        {"Cross Tab", AppMode::Fernhollow, "Cross Tab"},
        {"Count", AppMode::Fernhollow,
         "Count\n\nCounts records (optionally with a filter) and stores the result in a session variable for use in later "
         "steps."},
        {"Join Table", AppMode::NotSelected, "Join Table\n\n" + join},
        {"Join Table", AppMode::ACL_Analytics,
         "Join Table\n\nCombines two tables by matching key fields (primary, secondary, depending on configuration). Fuzzy "
         "join is also available."},
        {"Sort Data", AppMode::ACL_Analytics, "Sort Data\n\nOrders records by one or more fields, ascending or descending."},
        {"Do SCRIPT", AppMode::ACL_Analytics,
         "Do SCRIPT\n\nRuns a saved ACL script as a step in your flow. Connect an upstream table when the script expects "
         "input. After a Do SCRIPT, you can connect another Do SCRIPT, Open Table, Import Data, or Set Variable "
         "(organizational / non-table chain)."},
    };
    for (const auto& c : cases) EXPECT_EQ(taskRibbonTooltipMessage(c.name, c.mode), c.tooltip) << c.name;
    // A trailing blank belongs to the text.
    EXPECT_EQ(taskRibbonTooltipMessage("Import Data", AppMode::Fernhollow).back(), ' ');
    EXPECT_NE(taskRibbonTooltipMessage("Export to Excel", AppMode::Fernhollow).find("Format can be specified here"),
              std::string::npos);
    // A result other than the bare name means that a text follows it, although Python is not in
    // the ribbon.
    EXPECT_NE(taskRibbonTooltipMessage("Python", AppMode::Fernhollow), "Python");
}

}  // namespace
}  // namespace fernhollow
