/*
 * Holds the wording, highlight region and clip of the guided tour in one constant table and hands
 * out a single row per step. A caller passes a step to the lookup at the end, which turns the enum
 * value straight into a row index, so nothing is searched and the id stored in the row is not
 * compared. That makes the row order part of the contract: it has to follow the declaration order
 * of FtxStepId. The table is built once, on the first lookup, and only read after that.
 */
#include "core/tour/ftx_step_content.h"

#include <array>

namespace fernhollow {
namespace {

using S = FtxStepId;
using T = FtxHighlightTarget;

// The table sits inside a function so that it is built on the first call rather than at program
// start. This lets static initializers in other source files ask for a step without depending on
// the order in which files are initialized, and C++ guarantees that concurrent first calls still
// build it only once. Callers share this one object by const reference, so no lookup copies the
// strings.
const std::array<FtxStepContent, 24>& contents() {
    // Row n must describe the enum member whose value is n: importData has value 1 and is the
    // second row. A step inserted in the middle of the enum needs its row at the same place, or
    // each later step shows its neighbour's text. The compiler rejects a row too many for the 24,
    // but a row too few only leaves a blank last entry. Inside a row, "\n\n" separates paragraphs.
    // The welcome and complete rows carry no success text, region or clip, so readers must test
    // those optionals. The double braces are needed because std::array wraps a plain array.
    static const std::array<FtxStepContent, 24> table{{
        {S::welcome, "Welcome", "", std::nullopt, std::nullopt, std::nullopt},
        {S::importData, "Import sample data",
         "Let's begin by importing a sample employee table.\n\nClick the + next to Tables, choose CSV, and import "
         "Sample_Employees.csv.",
         "Great! You have imported your first table.\n\nA table is a collection of records and fields that can be "
         "analyzed.",
         T::addTable, "assets/ftx/FTX_AddNewTable.mp4"},
        {S::viewTable, "View the table",
         "Double-click your imported table in the sidebar to view the contents.\n\nNotice the rows and columns. Every "
         "analysis starts with one or more tables.",
         "You opened the table preview.", T::tablesList, "assets/ftx/FTX_ViewTable_Sidebar.mp4"},
        {S::tableQuickFilter, "Quick filter",
         "Use the filter bar above the table to narrow rows quickly.\n\nType a condition such as Salary > 80000 and "
         "press Enter.",
         "The table now shows only matching rows.", T::tableQuickFilterBar, "assets/ftx/FTX_Flow_TableFilterView.mp4"},
        {S::tableQuickSort, "Quick sort",
         "Right-click a column header to sort without building a flow.\n\nChoose Quicksort ascending or Quicksort descending on "
         "Salary.",
         "The table is sorted by your chosen column.", T::tableColumnHeaders, "assets/ftx/FTX_Flow_TableQuickSort.mp4"},
        {S::createFlow, "Create a flow",
         "Flows let you automate analysis steps.\n\nClick + next to Flows and name your flow Employee Analysis.",
         "Excellent.\n\nFlows contain tables and tasks.", T::newFlow, "assets/ftx/FTX_CreateFlow.mp4"},
        {S::addTableToFlow, "Add the table to the flow",
         "Drag your employee table from the sidebar onto the flow canvas.\n\nThis creates an Open Table task as the "
         "data source.",
         "Tables provide the source data for tasks.", T::flowCanvas, "assets/ftx/FTX_Flow_DragTableOntoFlow.mp4"},
        {S::addExtractTask, "Add Extract Data",
         "Tasks perform analysis operations.\n\nDrag Extract Data from the task bar onto the flow canvas.",
         "Extract Data is on the canvas.", T::taskPalette, "assets/ftx/FTX_Flow_DragDownExtractTask.mp4"},
        {S::connectExtractTask, "Connect Open Table to Extract Data",
         "Tasks run in order along connectors.\n\nDrag from Open Table's output connector to Extract Data's input.",
         "Open Table now feeds into Extract Data.", T::flowCanvas, "assets/ftx/FTX_Flow_ConnectorJoin.mp4"},
        {S::configureExtractTask, "Configure the filter",
         "Set which rows to keep.\n\nDouble-click Extract Data and add a filter: Salary > 80000.",
         "The filter keeps employees earning more than $80,000.", T::flowCanvas,
         "assets/ftx/FTX_Flow_ExtractTaskFilter.mp4"},
        {S::addSort, "Add a Sort Data task",
         "Now let's sort the results.\n\nDrag Sort Data onto the canvas, connect it after Extract Data, and sort "
         "Salary descending.",
         "Results will sort from highest salary to lowest when you run the flow.", T::taskPalette,
         "assets/ftx/FTX_AddSortTask.mp4"},
        {S::flowAutoLayout, "Auto layout", "Arrange tasks neatly on the canvas.\n\nClick Auto Layout on the toolbar.",
         "Tasks are laid out in a readable order.", T::autoLayoutButton, "assets/ftx/FTX_AutoLayout.mp4"},
        {S::flowUndoRedo, "Undo and redo",
         "Made a mistake? Use Undo and Redo on the toolbar.\n\nTry clicking Undo once, then Redo.",
         "You can always step backward or forward through edits.", T::undoRedoButtons, "assets/ftx/FTX_UndoRedo.mp4"},
        {S::flowSave, "Save your flow", "Save your work so changes are kept in the project.\n\nClick Save on the toolbar.",
         "Your flow is saved to the project.", T::saveFlowButton, "assets/ftx/FTX_SaveFlow.mp4"},
        {S::flowViewSql, "View SQL code", "See the SQL your flow will run.\n\nClick Generate SQL Code on the toolbar.",
         "The generated SQL reflects your flow tasks and connections.", T::generateSqlButton,
         "assets/ftx/FTX_Flow_ViewSQL.mp4"},
        {S::runIndividualTask, "Run your flow",
         "Run the tasks to materialize your analysis.\n\nClick Run SQL Code on the toolbar.",
         "Your flow ran and created output tables.", T::runSqlButton, "assets/ftx/FTX_RunFlow.mp4"},
        {S::viewTaskData, "View task data",
         "Inspect the output from a task.\n\nRight-click a task on the canvas and choose View Data.",
         "You can preview any task output this way.", T::flowCanvas, "assets/ftx/FTX_Flow_ViewData.mp4"},
        {S::viewLog, "View the log",
         "Every action in Fernhollow is recorded in the log.\n\nDouble-click Command Log in the sidebar.",
         "The log shows commands generated by QXJ \u2014 helpful for troubleshooting and scripts.", T::commandLog,
         "assets/ftx/FTX_ViewLog.mp4"},
        {S::createScriptFromLog, "Create a script from the log",
         "Select a log entry, then click Save As New SQL Script.\n\nScripts let you reuse and automate commands.",
         "You saved a command as a reusable script.", T::saveSqlScriptButton, "assets/ftx/FTX_ScriptFromLog.mp4"},
        {S::reopenFlow, "Reopen your flow",
         "Return to the flow to add an export step.\n\nDouble-click your flow under Visual Flows in the sidebar.",
         "Your flow is open and ready to edit.", T::flowsList, "assets/ftx/FTX_ReopenFlow.mp4"},
        {S::exportAddExcel, "Add Export to Excel",
         "Drag Export to Excel from the task palette onto the canvas.\n\nConnect it after your last task.",
         "Export to Excel is on the canvas.", T::taskPalette, "assets/ftx/FTX_Flow_AddExcelExport.mp4"},
        {S::exportConfigureExcel, "Configure the export",
         "Set where the Excel file is written.\n\nDouble-click the Export to Excel task and edit the output file path.",
         "The export path is configured.", T::flowCanvas, "assets/ftx/FTX_ExcelExportSetup.mp4"},
        {S::exportRunFlow, "Run and export", "Run the flow to write the Excel file.\n\nClick Run SQL Code on the toolbar.",
         "Congratulations \u2014 you completed your first analysis and exported the results.", T::runSqlButton,
         "assets/ftx/FTX_Flow_RunFinalFlow.mp4"},
        {S::complete, "Complete", "", std::nullopt, std::nullopt, std::nullopt},
    }};
    // Regions repeat between rows, so a region does not identify a step: flowCanvas serves five of
    // them, taskPalette three and runSqlButton two.
    return table;
}

}  // namespace

// The cast gives the row directly, for example createFlow is 5 and yields the sixth row. The index
// is not range-checked, so the argument must be a declared member; a number read from elsewhere
// has to be validated before it is cast to FtxStepId. The reference points into the static table
// and may be kept while the program runs.
const FtxStepContent& FtxStepContent::of(FtxStepId step) { return contents()[static_cast<size_t>(step)]; }

}  // namespace fernhollow
