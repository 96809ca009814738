/*
 * Supplies the wording of three help pages and opens them. Each page is a flat list of HelpItem
 * values in reading order, written with the small builders below and passed, with a title and a
 * mode, to openHelpPage, whose dialog is returned to the caller. The SQL and ACL lists are fixed
 * and built once; the welcome list is put together anew for each call because part of it depends
 * on a setting. The help command chooses the welcome page while the start screen is showing, and
 * otherwise the page for the current mode.
 */
#include "ui/help/help_dialogs.h"

#include <QDialog>
#include <QStackedWidget>

#include "core/models/app_settings.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "ui/help/help_text_styles.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/shell/start_screen.h"

namespace fernhollow::ui {

namespace help_dialogs_detail {

using K = HelpItem::Kind;

// The builders fill HelpItem by position: kind, text, lead, size. Text and lead are both strings,
// so swapping them would still compile and only show on the page. The literals hold arrows, dashes
// and bullets as Unicode escapes, which the compiler stores in its execution character set; that
// set has to be UTF-8 for fromUtf8 to read them back correctly.
HelpItem para(const char* text) { return {K::paragraph, QString::fromUtf8(text), {}, 0}; }
// Differs from para in its kind alone. The welcome list uses it for a tip, with the word "Tip:"
// written into the text.
HelpItem italic(const char* text) { return {K::italic, QString::fromUtf8(text), {}, 0}; }
// The size stays 0 unless the caller gives one. Among the section titles here, "Right-Click
// Functionality:" is the one that does, with 18.
HelpItem section(const char* text, int size = 0) { return {K::sectionTitle, QString::fromUtf8(text), {}, size}; }
// Same pattern as section: sub("Tables:", 16) carries 16, while sub("Logs:") carries 0.
HelpItem sub(const char* text, int size = 0) { return {K::subTitle, QString::fromUtf8(text), {}, size}; }
// The arguments come in reading order, lead before text, but are stored the other way round, since
// the text slot comes first in HelpItem. The builder puts nothing between the two, so a text
// brings its own separator: the "Tables" entry starts with a colon, the "F2" entry with a space,
// the welcome entries with a spaced dash. An empty text is allowed where the lead says enough, as
// in "Add print report".
HelpItem bullet(const char* lead, const char* text) { return {K::bullet, QString::fromUtf8(text), QString::fromUtf8(lead), 0}; }
// Carries a kind and no words, so it only marks a place in the list. The SQL and ACL lists each
// hold one such item, and the welcome list holds none.
HelpItem tasks() { return {K::tasks, {}, {}, 0}; }
// The builder adds no prefix of its own; as with italic, the caller writes "Tip:" into the text.
HelpItem tip(const char* text) { return {K::tip, QString::fromUtf8(text), {}, 0}; }

// The list is built on the first call and shared by later ones, so opening the page again creates
// no new strings for it. It is const because every caller sees the same object.
const std::vector<HelpItem>& sqlHelpItems() {
    // Order here is reading order: a section title applies to what follows it until the next
    // title. Adjacent literals are joined with nothing between them, so a piece that breaks inside
    // a sentence must end in a space: "SQL scripts " and "and metadata." would otherwise read
    // "scriptsand". Menu and button names are plain text, not taken from the commands themselves,
    // so renaming a command means changing its mentions here by hand.
    static const std::vector<HelpItem> items{
        para("All the work of a project lives in a single database file (.qxj): its data tables, Visual Flows, SQL scripts "
             "and metadata."),
        section("Projects"),
        para("\u2022 Start the app, choose Fernhollow, then create a project or open an existing .qxj (from the welcome "
             "screen, the recent list, or by double-clicking a .qxj file).\n"
             "\u2022 File \u2192 Close Fernhollow Project closes the project and clears the workspace, first offering to "
             "save unsaved changes.\n"
             "\u2022 File \u2192 App Settings opens the global preferences (paths and other options used by imports and "
             "execution)."),
        section("Left sidebar"),
        para("Sections appear in this order:"),
        bullet("Tables", ": project data tables. Drag one to the canvas to create an Open Table task, double-click to view "
                         "its data, right-click for View Data, View Benford Results (Benford result tables only, shown with a "
                         "Benford icon), Rename, Properties or Delete. + imports data (see Add Table)."),
        bullet("Visual Flows", ": double-click opens the flow on the canvas; right-click for Run, Rename, Properties or "
                               "Delete; + creates a flow."),
        bullet("SQL Scripts", ": double-click opens the SQL editor; drag to the canvas to create a Do SCRIPT task; "
                              "right-click for Run, Rename, Properties or Delete; + creates a script."),
        bullet("Visualizations", ": saved charts; double-click opens one in the visualization editor; right-click for "
                                 "Open, Rename, Duplicate or Delete; + creates a visualization."),
        bullet("Logs", ": the project's Command Log; double-click opens the command and activity log viewer."),
        section("Variables"),
        para("Variables reuse values across tasks, filters, export paths and comments."),
        bullet("Insert syntax", ": wrap a name in double curly braces, for example {{vCount}} or {{vAvg.Task002}}. It is "
                                "replaced by the current value when SQL runs or text is evaluated."),
        bullet("Session variables", ": plain names (vCount, vTotal, vAvg) kept in the SQL engine for the open project "
                                    "session. Count, Total, Statistics and Set Variable create or update them when the flow "
                                    "runs; Edit \u2192 Display variables lists only these."),
        bullet("Flow variables", ": names qualified with the producing task (vAvg.Task002, vRecordCount.Task003) that refer "
                                 "to a specific upstream task; the flow propagates which ones a downstream task can use."),
        para("Using variables in the UI:"),
        bullet("F2", " in many task editors (filters, extract conditions, export paths, Set Variable values, Comments and "
                     "similar) opens Insert field or variable."),
        bullet("The picker", " shows Fields from the task input, Variables (flow-qualified names with live values when "
                             "available) and Session variables (plain session names)."),
        bullet("Export-only fields", " offer session variables only (the Display variables list)."),
        bullet("View Tables mode", ": the ad-hoc task dialogs support F2 where the field hint says so."),
        section("Add Table (+)"),
        para("With a project open, the + next to Tables adds data, in four groups: \"Spreadsheets & data files\" (Excel, "
             "Google Sheets, CSV, JSON), \"Reports\" (Print Report, PDF Report), \"Other sources\" (another QXJ project, ACL "
             "project, or Arbutus tables) and \"Beta\" (REST API; ODBC (Windows)). An Import Data task placed on a flow "
             "configures the same source types."),
        tasks(),
        section("Canvas tasks \u2014 right-click"),
        bullet("Edit Task", " opens the task configuration dialog."),
        bullet("View Data", " is enabled for Open Table tasks or any task that has completed successfully, and opens the "
                            "unified table viewer on that task's result table."),
        bullet("View Results", " opens the Benford results viewer for a completed Benford Analysis task."),
        bullet("Properties", " shows task metadata and a settings summary."),
        section("Unified table viewer"),
        para("The header and the grid scroll horizontally together. Default column widths are estimated from the first rows, "
             "and dragging the dividers between column headers resizes columns. View Tables mode runs many task types ad hoc "
             "on the current table (toolbar or context menu) without changing the saved flow, Benford Analysis included, "
             "which can save a tagged results table that View Benford Results reopens."),
        section("Generate and run SQL"),
        bullet("Generate SQL Code", " (toolbar, Flow view) opens a dialog with the SQL built from the flow and its "
                                    "connections, to review, copy or save."),
        bullet("Run SQL Code", " (toolbar, Flow view) runs the generated pipeline against the open .qxj in task order, "
                               "updates task status on the canvas and can open the command log on errors."),
        bullet("Fernhollow Tasks menu", ": Generate SQL Code, Manual SQL code to run (an ad-hoc SQL dialog against the "
                                        "project) and Refresh Sidebar (reload tables and metadata after outside changes)."),
        bullet("Script view", ": File \u2192 Save Script / Save Script As, and the toolbar's Save and \"Run SQL code\", save "
                              "or run the script open in the inline editor."),
        section("Edit menu (when Flow is visible)"),
        bullet("Display variables", ": view and manage the project's session variables."),
        bullet("Auto Layout, Undo, Redo", ""),
        bullet("Confirm order", ": validate the execution order."),
        bullet("Delete all tasks and connectors", ""),
        bullet("Stop Task Monitoring", ": stop the background polling of run progress."),
        bullet("Clear Task Status", ": reset the status indicators."),
        section("File menu (Fernhollow)"),
        bullet("New", " \u2192 New Workflow, New Script, New ACL Project (entries shared with the other mode; the main "
                      "project is still the .qxj opened from the welcome flow)."),
        bullet("Save Flow / Save Flow As", " store the flow in the .qxj metadata."),
        bullet("Import from another project", ": cross-project import with a project open."),
        bullet("Add print report", ""),
        bullet("App Settings, Close Fernhollow Project, Exit", ""),
        section("AI (Fernhollow)"),
        para("The blue pill at the right of the menu bar holds AI Assistant (side panel) and AI Explorer (analysis view). "
             "Help \u2192 AI Assistant Help explains the assistant and the API keys in App Settings."),
        section("Help menu"),
        bullet("Help", ": this topic, in Fernhollow mode."),
        bullet("First time walkthrough", ": the guided tour, which needs an open project."),
        bullet("AI Assistant Help and About", ""),
    };
    // Returning a reference works because the list is static and lives until the program ends; a
    // plain local would be gone by the time the caller read it.
    return items;
}

// Works like sqlHelpItems, with a static list of its own: the first call for one page does not
// build the other page's texts.
const std::vector<HelpItem>& aclHelpItems() {
    // Two ways of writing bullets are mixed here. A bullet item has a separate lead, while many
    // paragraphs hold several lines in one item, each with its own bullet sign and a newline
    // between them. In such a paragraph the last line has no newline, and a new line added after
    // it needs one put before it. The numbered steps are typed the same way, so inserting a step
    // means renumbering those after it.
    static const std::vector<HelpItem> items{
        section("Left Taskbar - Project Resources:"),
        para("The left sidebar displays four main sections, top to bottom:"),
        bullet("Tables", ": the tables of the ACL project, sorted alphabetically. Drag one onto the workspace to create an "
                         "\"Open Table\" task."),
        bullet("Flows", ": saved visual workflows. Double-click loads one into the workspace; + creates a flow."),
        bullet("Scripts", ": ACL scripts saved in the project file. Drag one onto the workspace to create a \"Do SCRIPT\" "
                          "task; + creates a script."),
        bullet("Logs", ": the log files of the project. Double-click shows a log in the main window."),
        section("Right-Click Functionality:", 18),
        sub("Tables:", 16),
        bullet("View Data", ": opens the table data viewer in the main window, in place of the workspace view."),
        bullet("Properties", ": a dialog with the table name, its file location on disk, record count, field count and "
                             "every field's name, type, position, length, decimals and computed formula."),
        para("\u2022 Double-click a table to open the data viewer directly."),
        sub("ACL Scripts:"),
        para("\u2022 Run: runs the script in ACL in the background and refreshes the sidebar afterwards.\n"
             "\u2022 Edit: opens it in the inline editor; save with the menu bar's Save button.\n"
             "\u2022 Delete: removes it from the project file after confirmation, closing it in the editor if open. This "
             "cannot be undone.\n"
             "\u2022 Double-click a script to open it in the editor."),
        sub("Visual Flows:"),
        para("\u2022 Run: loads the flow into the workspace, then runs it in ACL.\n"
             "\u2022 Rename: renames it in the project file after asking for the new name.\n"
             "\u2022 Properties: shows the name, creation date, task count and other details.\n"
             "\u2022 Delete: removes it after confirmation. This cannot be undone.\n"
             "\u2022 Double-click to load a flow into the workspace."),
        sub("Logs:"),
        para("\u2022 Double-click a log file to show it inline in the main window."),
        section("File Menu:"),
        sub("New Submenu:"),
        para("\u2022 New Workflow: a new empty workflow (save, discard or cancel for unsaved changes; the view switches to "
             "Flow view).\n"
             "\u2022 New Script: asks for a name, creates an empty script in the project file and opens the editor.\n"
             "\u2022 New ACL Project: asks for the location and name of a .ACL file, creates it with the header of ACL "
             "version 18 (@ACL1800), closes the current project and opens the new one."),
        sub("Open & Recent:"),
        para("\u2022 Open ACL Project: a file picker for a .ACL file, offering to save unsaved changes first.\n"
             "\u2022 Recent ACL Projects: a submenu of recently opened projects, which can also clear the list."),
        sub("Save Options:"),
        para("\u2022 Save Workflow / Save Script: saves what the view shows (the label follows the view).\n"
             "\u2022 Save Workflow As... / Save Script As...: saves under a new name (a new flow, or a copy of the script).\n"
             "\u2022 Save Project: saves both the workflow (in Flow view) and the script (in Script view)."),
        sub("Other Options:"),
        para("\u2022 App Settings: application preferences (grid, theme, updates and others); ACL compatibility is under "
             "Tools \u2192 ACL Settings.\n"
             "\u2022 Close ACL Project: clears tasks, connections and project data, offering to save first.\n"
             "\u2022 Exit: closes the application, offering to save first."),
        section("Drag and Drop:"),
        para("\u2022 Drag tables from the sidebar onto the workspace to create \"Open Table\" tasks.\n"
             "\u2022 Drag ACL scripts onto the workspace to create \"Do SCRIPT\" tasks that execute those scripts.\n"
             "\u2022 Drag task types from the task palette (top of sidebar) to create new tasks on the workspace.\n"
             "\u2022 Connect tasks by drawing lines from one task to another to establish data flow."),
        tasks(),
        section("Edit menu (Flow view):"),
        bullet("Auto Layout", " arranges the flow left to right on a grid: the first runnable task at the top-left cell, "
                              "branches from a split on separate rows, Join and Append after the furthest-right input on "
                              "the lowest input row."),
        bullet("Undo / Redo", ": the history of canvas changes."),
        bullet("Confirm order", ": validate the execution order."),
        bullet("Start / Stop File Monitoring", " watches the project files, and Clear Task Status resets the task "
                                               "indicators."),
        section("Viewing ACL Code:"),
        para("To view the generated ACL code for your visual workflow:\n"
             "1. Click the toolbar's \"Generate ACL Code\" button (or the same item under ACL Analytics Tasks in Flow view).\n"
             "2. A dialog shows the whole generated script.\n"
             "3. Copy it, or review it before saving or running."),
        section("Saving as Script:"),
        para("To save your visual workflow as an ACL script:\n"
             "1. Generate the code.\n"
             "2. Click \"Save As...\" in the script viewer dialog.\n"
             "3. Enter a name and an optional description.\n"
             "4. The script is saved into the project file and listed in the \"ACL Scripts\" section of the sidebar."),
        section("Running Scripts and Flows:"),
        para("When you run a script or flow:\n"
             "\u2022 It executes in ACL.\n"
             "\u2022 Afterwards the project panel refreshes to show new tables, scripts or changes.\n"
             "\u2022 So the sidebar always reflects the project."),
        section("Using the AI Engine:"),
        para("The AI engine (chatbot) helps you create and optimize ACL workflows:\n"
             "1. The chatbot icon in the toolbar opens the assistant panel, which slides in from the right.\n"
             "2. Type requests in natural language (e.g. \"Create a workflow to find duplicates\").\n"
             "3. The AI generates a complete workflow to load into the workspace.\n"
             "4. Project context (tables, scripts, flows) can be attached.\n"
             "5. It also helps troubleshoot, optimise and explain ACL concepts."),
        tip("Tip: Use Edit \u2192 Auto Layout after building or importing a flow to tidy the canvas."),
    };
    // The same lifetime rule holds as for the SQL list: the reference stays valid for the rest of
    // the run.
    return items;
}

// Returns a fresh list by value, as its content depends on the argument; a static list would
// freeze whichever variant was asked for first. The list is put together in three steps: a fixed
// opening, the part chosen by the flag, and a fixed ending. With the flag on that makes 9 + 4 + 7
// = 20 items, with it off 9 + 1 + 7 = 17.
std::vector<HelpItem> welcomeHelpItems(bool aclAnalyticsEnabled) {
    // Not const, unlike the other lists, because the rest is appended to it. The title "ACL
    // compatibility" must stay the last entry here: the items pushed by either branch below form
    // its body, so anything added after it would come between the title and its text.
    std::vector<HelpItem> items{
        para("This screen is your starting point each time you launch the app. Pick how you want to work, then the main "
             "workspace opens with your project."),
        section("Fernhollow (recommended)"),
        bullet("New Fernhollow Project", " \u2014 Creates a new .qxj project file. You choose where to save it. A .qxj file "
                                         "holds your tables, visual flows, SQL scripts, and project metadata in one place."),
        bullet("Open Fernhollow Project", " \u2014 Opens an existing .qxj file from disk. Use this when you already have a "
                                          "project or received one from a colleague."),
        para("After a project loads, the left sidebar holds Tables, Visual Flows, SQL Scripts and Visualizations. The + next to Tables "
             "imports Excel, Google Sheets, CSV, Parquet, JSON, print/PDF reports and other sources. Drag items onto the "
             "canvas to build workflows, use the toolbar to generate and run SQL, and Auto Layout to arrange a crowded "
             "flow left to right."),
        section("Recent projects"),
        para("Recently opened projects are listed below the main buttons. Clicking a row opens that file at once, without a "
             "file picker. Each row shows the project name, its folder, the file type (.qxj or .acl) and when it was last "
             "opened."),
        italic("Tip: You can also double-click a .qxj file in your file manager to open it directly in Fernhollow."),
        section("ACL compatibility"),
    };
    // Both branches add at least one item, so the title just before them is not left without a
    // body.
    if (aclAnalyticsEnabled) {
        // These four items are pushed one by one in reading order: what is enabled, the two
        // project buttons, then what the mode needs to run.
        items.push_back(para("ACL Analytics is enabled under Tools \u2192 ACL Settings. The ACL section on this screen lets "
                             "you work with traditional ACL project files alongside Fernhollow."));
        items.push_back(bullet("Open Existing ACL Project", " \u2014 Opens a .acl project file. Use this for legacy ACL "
                                                            "workflows, existing scripts, and tables stored in ACL format."));
        items.push_back(bullet("Create ACL-Compatible Project", " \u2014 Creates a new .acl project file for ACL-based "
                                                                "analytics. You will be prompted for a save location."));
        // The menu path is split across two literals here, so a text search for "ACL Settings"
        // misses this mention. The same path also appears in the first item of this branch, in the
        // other branch and in the ACL help, and all of them have to change together.
        items.push_back(para("ACL mode uses the same visual flow canvas, but generates and runs ACL scripts instead of SQL. "
                             "You need a valid ACL installation path, set in the main window under Tools \u2192 ACL "
                             "Settings."));
    } else {
        // One paragraph covers the whole case: it explains how to turn the option on instead of
        // describing buttons that it says are not shown.
        items.push_back(para("ACL Analytics is not enabled. To show Open / Create ACL project options on this screen, open "
                             "a Fernhollow project, choose Tools \u2192 ACL Settings in the main window, turn on ACL "
                             "compatibility, and set your ACL executable path."));
    }
    // Kept as a separate list because these entries must come after the branch above; put into the
    // opening list, they would land before the ACL text.
    const std::vector<HelpItem> rest{
        section("Footer buttons"),
        bullet("App Settings", " \u2014 Global application preferences (not stored inside a single project)."),
        bullet("Help", " \u2014 This getting-started guide."),
        bullet("About", " \u2014 Version and product information."),
        bullet("Exit", " \u2014 Closes the application."),
        section("After you open a project"),
        para("Use Help \u2192 Help from the menu bar for full documentation on tasks, the sidebar, SQL generation, variables, "
             "table viewing, and (in ACL mode) ACL scripts and execution."),
    };
    // Appending at the end keeps the order of the fixed ending. The items are copied, since the
    // source list is const and is discarded on return.
    items.insert(items.end(), rest.begin(), rest.end());
    // A plain local returned by value, so the caller owns the list and may change it without
    // touching a later call's result.
    return items;
}

}  // namespace help_dialogs_detail

// `closed` is handed on by move and not called here; when it runs is up to openHelpPage. The
// dialog that call returns is passed through unchanged, as in the two other page functions.
QDialog* showSqlHelpDialog(QWidget* context, std::function<void()> closed) {
    return openHelpPage(context,
                        {QStringLiteral("sqlHelpDialog"), QStringLiteral("Fernhollow \u2014 Fernhollow (SQL) Help"), 26, 820,
                         620, AppMode::Fernhollow},
                        help_dialogs_detail::sqlHelpItems(), std::move(closed));
}

// Has the same shape as the SQL page but its own identifier, title, numbers and mode. The mode and
// the list are chosen separately in this call, so a change to one has to be matched by hand in the
// other.
QDialog* showAclHelpDialog(QWidget* context, std::function<void()> closed) {
    return openHelpPage(context,
                        {QStringLiteral("aclHelpDialog"), QStringLiteral("Fernhollow \u2014 ACL Analytics Help"), 28, 800, 620,
                         AppMode::ACL_Analytics},
                        help_dialogs_detail::aclHelpItems(), std::move(closed));
}

// Picks a page by mode alone and forwards the callback. It knows nothing of the welcome page,
// which the help command chooses before coming here.
QDialog* showHelpDialog(QWidget* context, AppMode mode, std::function<void()> closed) {
    if (mode == AppMode::Fernhollow) return showSqlHelpDialog(context, std::move(closed));
    // Every mode other than Fernhollow ends up here, so AppMode::NotSelected would open the ACL
    // page as well. A new mode with its own help needs a test above this line.
    return showAclHelpDialog(context, std::move(closed));
}

// The flag is passed in and not looked up, so the page can be opened without a shell; the caller
// is responsible for giving the current setting.
QDialog* showWelcomeHelpDialog(QWidget* context, bool aclAnalyticsEnabled, std::function<void()> closed) {
    // The mode is NotSelected because this page introduces both ways of working. Unlike the static
    // lists of the other pages, this one is a temporary that ends with the call, so openHelpPage
    // must copy or finish using what it needs before it returns.
    return openHelpPage(context,
                        {QStringLiteral("welcomeHelpDialog"), QStringLiteral("Fernhollow \u2014 Getting Started"), 26, 720, 580,
                         AppMode::NotSelected},
                        help_dialogs_detail::welcomeHelpItems(aclAnalyticsEnabled), std::move(closed));
}

// Registers the handler and opens nothing yet. The handler holds references to both arguments, so
// window and shell must live as long as the command can still be triggered.
void installHelpCommand(MainWindow& window, ShellController& shell) {
    window.actions().setHandler(ShellCommand::help, [&window, &shell] {
        // Decided when the command is triggered, not when it is installed, so one handler serves
        // the whole run. The visible page is tested before the mode, so the start screen gets its
        // own guide whatever the mode is at that time.
        if (window.rootStack()->currentWidget() == window.startScreen()) {
            // The setting is read at this moment, so a change to it shows the next time the guide
            // is opened, without installing the handler again. No callback is given and the
            // returned dialog is not kept.
            showWelcomeHelpDialog(&window, shell.rootState().settings().aclAnalyticsEnabled);
        } else {
            // Reached with any other page on the stack; the mode is also read at the time of the
            // call, so switching projects between modes switches the help page too.
            showHelpDialog(&window, window.pageState().mode());
        }
    });
}

}  // namespace fernhollow::ui
