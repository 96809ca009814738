/*
 * Supplies the text of the paged walkthrough and the arithmetic that places its outlines. The
 * application mode selects one of two constant page lists, and each page may name a window region.
 * That name is what links a page to its frame: passed to the region lookup together with the
 * window size, it gives the rectangle to outline. Both sides use plain strings, so a name spelled
 * differently in a page gives no rectangle instead of an error. The lists are built on first use
 * and shared by reference, and nothing here remembers which page is current.
 */
#include "core/tour/walkthrough_pages.h"

namespace fernhollow::WalkthroughPages {
namespace {

// Both lists use this text for their Help menu page, so an edit here changes the two modes
// together.
constexpr const char* kHelpMenuText =
    "The Help menu holds the overall help documentation, this walkthrough, and information about the application.";

// The vector's order is the reading order: welcome, menu bar, sidebar from top to bottom,
// variables, main area, status bar. Pages have no identifier besides their position, so inserting
// one shifts the number of all that follow.
const std::vector<WalkthroughPage>& ownPages() {
    // The third value of a page must be one of the four names regionRect compares against, or
    // std::nullopt as on the welcome page, which belongs to no single region. The static vector
    // copies its strings once, on the first call.
    static const std::vector<WalkthroughPage> pages{
        {"Welcome to Fernhollow",
         "This walkthrough will guide you through the main features of Fernhollow mode. Use the Next and Previous "
         "buttons to navigate through the pages.",
         std::nullopt},
        {"Menu Bar - File Menu",
         "The File menu is where you can open and save Fernhollow projects (.qxj), import from other projects, view app "
         "settings, close the project, and exit the application.",
         "menu_bar"},
        {"Menu Bar - Edit Menu",
         "The Edit menu contains functions for tasks and connectors on the flow canvas, Display variables (session "
         "variables for the project), options to stop task monitoring, and clearing task run status.",
         "menu_bar"},
        {"Menu Bar - Fernhollow Tasks",
         "The Fernhollow Tasks menu provides options to generate SQL from your workflow, run the flow against your "
         "tables, and other SQL-side actions for your project.",
         "menu_bar"},
        {"Menu Bar - Help Menu", kHelpMenuText, "menu_bar"},
        {"Menu Bar - Shortcuts",
         "The shortcut icons are context-aware. In flow view they provide quick access to save, generate SQL, run the "
         "workflow, Auto Layout, help, and more. Auto Layout arranges tasks left-to-right with branches on separate rows.",
         "menu_bar"},
        {"Sidebar - Overview",
         "The sidebar lists project assets in four sections, top to bottom: Tables, Visual Flows, SQL Scripts, and Logs "
         "(Command Log).",
         "sidebar"},
        {"Sidebar - Tables",
         "Tables live in your project database (SQL engine). Double-click a table to view its data. Drag tables onto the "
         "flow canvas to create Open Table tasks. Use + next to Tables to import Excel, Google Sheets, CSV, JSON, "
         "print/PDF reports, another project, REST API, and more. Benford result tables show a Benford icon; right-click "
         "them for View Benford Results.",
         "sidebar"},
        {"Sidebar - Flows",
         "Double-click a visual flow to open the workflow on the canvas. Right-click for actions such as run or rename. "
         "Use the + icon next to Visual Flows to create a new flow.",
         "sidebar"},
        {"Sidebar - SQL Scripts",
         "Double-click a SQL script to open and edit it. Drag a script to the canvas to create a Do SCRIPT task. Use the "
         "+ icon next to SQL Scripts to create a new script when available.",
         "sidebar"},
        {"Sidebar - Logs", "Open Command Log to review output from running SQL and workflow steps in Fernhollow mode.",
         "sidebar"},
        {"Variables",
         "Use {{variableName}} to insert variables in filters, paths, and text fields. Session variables (for example "
         "{{vCount}}) are set when you run Count, Total, Statistics, or Set Variable tasks. Flow variables (for example "
         "{{vAvg.Task002}}) come from a specific upstream task in your flow. Press F2 in many editors to pick fields or "
         "variables; use Edit \u2192 Display variables to see session variables only.",
         "main_area"},
        {"Main Edit Area",
         "The main area shows table data, the SQL or script editor, or the visual flow canvas depending on what you have "
         "open.",
         "main_area"},
        {"Status Bar",
         "The status bar shows your Fernhollow project and the name of the table, script, flow, or other item currently "
         "open.",
         "status_bar"},
    };
    return pages;
}

// This list is kept apart from the other one although many titles agree, because the texts
// describe different menus and sidebar actions. It has no Variables page, so from the twelfth page
// on the same index means different pages in the two modes. A position should therefore not be
// carried over when the mode changes.
const std::vector<WalkthroughPage>& aclPages() {
    static const std::vector<WalkthroughPage> pages{
        {"Welcome to Fernhollow",
         "This walkthrough will guide you through the main features of the application. Use the Next and Previous "
         "buttons to navigate through the pages.",
         std::nullopt},
        {"Menu Bar - File Menu",
         "The File menu is where you can load and save projects, view app settings, close ACL projects, and close the "
         "application.",
         "menu_bar"},
        {"Menu Bar - Edit Menu",
         "The Edit menu contains functions for tasks and connectors, Auto Layout (tidy the flow left-to-right), as well "
         "as script monitoring controls.",
         "menu_bar"},
        {"Menu Bar - ACL Analytics Tasks",
         "The ACL Analytics Tasks menu provides options to generate your ACL code, run scripts in ACL, and launch ACL. "
         "Configure ACL compatibility under Tools \u2192 ACL Settings.",
         "menu_bar"},
        {"Menu Bar - Help Menu", kHelpMenuText, "menu_bar"},
        {"Menu Bar - Shortcuts",
         "The shortcut icons are context-aware and change based on the current mode. They provide quick access to common "
         "actions such as save, generate ACL, run, and Auto Layout.",
         "menu_bar"},
        {"Sidebar - Overview",
         "The sidebar displays your ACL project in four sections, top to bottom: Tables, Flows, Scripts, and Logs.",
         "sidebar"},
        {"Sidebar - Tables", "Double-click on any table to view its data. Right-click on a table to see its properties.",
         "sidebar"},
        {"Sidebar - Flows",
         "Double-click on any flow to open and edit it. Right-click on a flow to run, rename, duplicate, or delete it. "
         "Click the + icon next to \"Flows\" to create a new flow.",
         "sidebar"},
        {"Sidebar - Scripts",
         "Double-click on any script to open and edit it. Right-click on a script to run, edit, duplicate, or delete it. "
         "Click the + icon next to \"Scripts\" to create a new script.",
         "sidebar"},
        {"Sidebar - Logs",
         "View one or more logs from ACL. Double-click on a log to open it. You can select lines from the log and save "
         "them as a new script.",
         "sidebar"},
        {"Main Edit Area",
         "The main edit area displays the contents of your project. This is where you view tables, edit scripts and "
         "flows, and work with your data.",
         "main_area"},
        {"Status Bar",
         "The status bar at the bottom shows the name of the ACL project and the name of the current item that is open.",
         "status_bar"},
    };
    return pages;
}

}  // namespace

// The returned reference is to a static list, so it can be held without copying, and repeated
// calls for the same mode give the same object.
const std::vector<WalkthroughPage>& forMode(AppMode mode) {
    // Only the Fernhollow mode is tested for; any mode added to the enum later gets the ACL list
    // until it has a branch of its own.
    return mode == AppMode::Fernhollow ? ownPages() : aclPages();
}

// The four frames tile the window without gap or overlap. At 1000 x 700 the menu bar is 1000 x 44
// at the top, the sidebar 180 x 612 from y 44, the main area 820 x 612 from x 180, and the status
// bar 1000 x 44 from y 656; the heights 44 + 612 + 44 add up to 700. Names are compared exactly,
// including case.
std::optional<WalkthroughRect> regionRect(const std::string& region, int width, int height) {
    // One constant serves as the height of both bars, which is why the middle regions subtract it
    // twice. Results are not clamped, so sizes stay non-negative only for windows at least 88 high
    // and 180 wide.
    constexpr int kBar = 44;
    constexpr int kSidebar = 180;
    if (region == "menu_bar") return WalkthroughRect{0, 0, width, kBar};
    if (region == "sidebar") return WalkthroughRect{0, kBar, kSidebar, height - 2 * kBar};
    if (region == "main_area") return WalkthroughRect{kSidebar, kBar, width - kSidebar, height - 2 * kBar};
    if (region == "status_bar") return WalkthroughRect{0, height - kBar, width, kBar};
    // A caller has to handle this empty result as "draw no outline".
    return std::nullopt;
}

// The index counts from zero and is shown from one, so index 2 of 14 pages reads as the third. It
// is not checked against the count.
std::string counter(size_t index, size_t count) { return std::to_string(index + 1) + " / " + std::to_string(count); }

}  // namespace fernhollow::WalkthroughPages
