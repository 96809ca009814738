/*
 * Holds the help texts of the task types and serves them by display name, by mode and as ribbon
 * tooltips. The entries live in one table built on first use; lookups hand out pointers into it,
 * and the list of visible names is a filtered walk over it. Which description appears depends on
 * the AppMode and is settled in textFor, while whether a name appears at all is asked of
 * TaskPalette. The tooltip path runs from taskHelpFor to textFor without asking about visibility,
 * so a caller that must hide a type has to check that itself.
 */
#include "core/flow_canvas/task_help.h"

#include "core/flow_canvas/task_palette.h"

namespace fernhollow {

// Picks one text by mode with the general one as the fallback, so an entry needs mode texts only
// where the wording differs. Sort Data has nullptr for both and reads the same in either mode;
// Join Table speaks of primary and secondary in ACL_Analytics, and of inner, left, right or full
// join in Fernhollow. The result is a std::string copy that the caller may keep or change.
std::string TaskHelpEntry::textFor(AppMode mode) const {
    // The test is on the pointer, not the length: nullptr means fall back, whereas an empty
    // literal would count as a text and show nothing. Building a std::string from nullptr is
    // undefined, so the check must stay ahead of the conversion.
    if (mode == AppMode::Fernhollow && sqlDescription) return sqlDescription;
    // A missing ACL text falls back to the general description, never to the SQL one, so whatever
    // stands in description is what ACL users read when this pointer is null.
    if (mode == AppMode::ACL_Analytics && aclDescription) return aclDescription;
    // Not checked for nullptr, so description is required in every row; the table below meets
    // this.
    return description;
}

// The table is a function-local static: it is built once, on the first call, and the language lets
// only one thread do so. The five members of a row are filled by position and share the type const
// char*, so two swapped texts still compile and only show up on screen. The raw literals with the
// delimiter t let quotes, parentheses and paths such as C:\Reports stand unescaped; a text must
// not contain a closing parenthesis followed directly by t and a quote, which would end it early.
const std::vector<TaskHelpEntry>& taskHelpEntries() {
    // Texts are shown unchanged: quotes inside belong to them and some end with a blank.
    static const std::vector<TaskHelpEntry> entries{
    {R"t(Do SCRIPT)t",
     R"t(Runs a saved ACL script (ACL Analytics) or SQL script (Fernhollow) as a step in your flow. Connect an upstream table when the script expects input. After a Do SCRIPT, you can connect another Do SCRIPT, Open Table, Import Data, or Set Variable (organizational / non-table chain).)t",
     R"t(Runs a saved ACL script as a step in your flow. Connect an upstream table when the script expects input. After a Do SCRIPT, you can connect another Do SCRIPT, Open Table, Import Data, or Set Variable (organizational / non-table chain).)t",
     R"t(Runs a saved SQL script as a step in your flow. Connect an upstream table when the script expects input. After a Do SCRIPT, you can connect another Do SCRIPT, Open Table, Import Data, or Set Variable (organizational / non-table chain).)t",
     R"t(Drag a script from the Scripts sidebar onto the canvas, connect it from an Open Table task, then double-click the Do SCRIPT task to choose which script to run. To set parameters after a script, connect Set Variable next.)t"},
    {R"t(Import Data)t",
     R"t(Brings external data into the project as a new table. In Fernhollow mode this includes Excel, CSV, Parquet, JSON, Google Sheets, print/PDF reports, REST API, ODBC (Windows), and copy-from another QXJ/ACL/Arbutus project. In ACL Analytics mode, common sources are Excel, CSV, print report, and another ACL project.)t",
     R"t(Brings external data into the project as a new table. Common sources are Excel, CSV, and print reports.)t",
     R"t(Brings external data into the project as a new table. This includes Excel, CSV, Parquet, JSON, Google Sheets, print/PDF reports, REST API, ODBC (Windows), and copy-from another QXJ/ACL/Arbutus project. )t",
     R"t(Place Import Data at the start of a flow, double-click it, pick Parquet or CSV, choose the file and columns, and set the output table name (for example Sales_2024). For JSON, choose the records path that points to the array of rows.)t"},
    {R"t(Open Table)t",
     R"t(Opens an existing project table so downstream tasks can use it. Often the first step after data is already in the project.)t",
     nullptr,
     nullptr,
     R"t(Drag the Customers table from the sidebar onto the canvas, or add Open Table and select Customers in the task editor.)t"},
    {R"t(Extract Data)t",
     R"t(Keeps only rows that match filter conditions you define. The list of fields to be extacted can also be defined here.)t",
     nullptr,
     nullptr,
     R"t(Connect Extract Data after Open Table and filter where Region = "East" AND Amount > 1000 to isolate high-value eastern transactions.)t"},
    {R"t(Sort Data)t",
     R"t(Orders records by one or more fields, ascending or descending.)t",
     nullptr,
     nullptr,
     R"t(Sort a payments table by PayDate ascending, then Amount descending, before exporting or summarizing.)t"},
    {R"t(Append)t",
     R"t(Stacks records from two or more tables into one output table.)t",
     nullptr,
     nullptr,
     R"t(Append Q1_Sales and Q2_Sales into Combined_H1_Sales when both tables have matching columns.)t"},
    {R"t(Join Table)t",
     R"t(Combines two tables by matching key fields (inner, left, right, or full join, depending on configuration).)t",
     R"t(Combines two tables by matching key fields (primary, secondary, depending on configuration). Fuzzy join is also available.)t",
     R"t(Combines two tables by matching key fields (inner, left, right, or full join, depending on configuration).)t",
     R"t(Join Orders to Customers on CustomerID to add customer name and address to each order line. fuzzy join is also available.)t"},
    {R"t(Find and Replace)t",
     R"t(Searches a column in the F (main) table using values from the R (lookup) table. Defaults to entire-field match (fast). Advanced options cover beginning / any part, case-insensitive, and whole-word (Fernhollow only).)t",
     nullptr,
     nullptr,
     R"t(Match Keywords exactly in Comment (F), or use Advanced → Any part for substring search.)t"},
    {R"t(Export to Excel)t",
     R"t(Writes the input table to a Microsoft Excel (.xlsx) file.)t",
     R"t(Writes the input table to a Microsoft Excel (.xlsx) file.)t",
     R"t(Writes the input table to a Microsoft Excel (.xlsx) file. Format can be specified here (e.g. columns width, static header row, etc.).)t",
     R"t(After summarizing sales by region, add Export to Excel and set the path to C:\Reports\Regional_Summary.xlsx.)t"},
    {R"t(Export to Delimited)t",
     R"t(Writes the input table to a delimited text file.)t",
     nullptr,
     nullptr,
     R"t(Export a cleaned vendor list to a pipe-delimited file for loading into another system.)t"},
    {R"t(Export to PNG)t",
     R"t(Saves a PNG image from the preceding Visualization or Benford Analysis task Configure the folder and filename. Optionally append the date and time to the filename (same style as Export to Excel) and include a short metadata footer on the image. Full visualization details are always stored in PNG metadata )t",
     nullptr,
     nullptr,
     R"t(Connect Export to PNG after a Visualization, set the path to C:\Reports\Sales_Chart, enable Include date and time in filename, then run the flow.)t"},
    {R"t(Duplicates)t",
     R"t(Finds duplicate records based on the key fields you specify. Output is usually the duplicate rows or a duplicate-key report.)t",
     nullptr,
     nullptr,
     R"t(Flag duplicate invoices by matching InvoiceNo and VendorID before removing or investigating them.)t"},
    {R"t(Summarize)t",
     R"t(Groups records and calculates statistics per group (totals, averages, counts, and similar). Adds a COUNT column for records in each group, matching ACL behavior.)t",
     nullptr,
     nullptr,
     R"t(Summarize sales by Region with SUM(Amount) and COUNT to see total dollars and transaction count per region.)t"},
    {R"t(Sequence)t",
     R"t(Identifies gaps in the sequence of numeric or datefields)t",
     nullptr,
     nullptr,
     R"t(Number each transaction 1, 2, 3… within each AccountID for audit trail sequencing.)t"},
    {R"t(Crosstab)t",
     R"t(Builds a cross-tabulation (pivot-style) table from row fields, column fields, and values to aggregate.)t",
     nullptr,
     nullptr,
     R"t(Crosstab Amount with Product as rows and Month as columns to compare product sales across months.)t"},
    {R"t(Unpivot)t",
     R"t(Converts selected columns into rows (attribute + value), keeping detail fields on each output row. Inverse of Crosstab. DuckDB / Fernhollow mode only.)t",
     nullptr,
     nullptr,
     R"t(Keep Customer and Region as detail, unpivot Jan–Dec into Month + Sales for long-form analysis.)t"},
    {R"t(Unique)t",
     R"t(Keeps all columns and appends UniqueStatus (Unique or Duplicate) based on key fields, using the first row per key by table order. Optionally output all rows, unique rows only, or duplicate rows only. DuckDB / Fernhollow mode only.)t",
     nullptr,
     nullptr,
     R"t(Key on InvoiceNo + VendorID, choose Unique Only to keep one row per invoice–vendor pair.)t"},
    {R"t(Text to Columns)t",
     R"t(Splits a text field into multiple columns using a delimiter (comma, tab, space, semicolon, pipe, colon, or a custom multi-character delimiter). You choose how many columns to create (up to 20). The original field is kept. DuckDB / Fernhollow only.)t",
     nullptr,
     nullptr,
     R"t(Split Address on comma with suffix "_" into 3 columns → Address_1, Address_2, Address_3.)t"},
    {R"t(Count)t",
     R"t(Counts records (optionally with a filter) and stores the result in a session variable for use in later steps.)t",
     nullptr,
     nullptr,
     R"t(Count rows where Status = "Open" and save the result as {{vOpenCount}} for a report comment or filter.)t"},
    {R"t(Total)t",
     R"t(Totals a numeric field and stores the result in a session variable.)t",
     nullptr,
     nullptr,
     R"t(Total the Amount field into {{vGrandTotal}} after filtering to the current audit period.)t"},
    {R"t(Statistics)t",
     R"t(Calculates statistical measures (such as minimum, maximum, mean, and standard deviation) on a field and stores results in variables.)t",
     nullptr,
     nullptr,
     R"t(Run Statistics on Amount to capture average payment size in {{vAvgAmount}} for sampling decisions.)t"},
    {R"t(Running Totals)t",
     R"t(Computes cumulative totals within groups as records are processed in sort order.)t",
     nullptr,
     nullptr,
     R"t(Calculate a running total of Amount by TransactionDate within each AccountID after sorting by date.)t"},
    {R"t(Flatten File)t",
     R"t(Flattens hierarchical or multi-line file layouts into a single-level table structure.)t",
     nullptr,
     nullptr,
     R"t(Flatten a multi-line invoice extract so each detail line becomes its own row with header fields repeated.)t"},
    {R"t(Define Field)t",
     R"t(Creates a new table with the input fields plus a computed field (formulas, character/numeric/date conversions, etc.); the input table is left as it is.)t",
     nullptr,
     nullptr,
     R"t(Define a computed field Profit as Revenue minus Cost, then use Profit in a subsequent Extract or Summarize.)t"},
    {R"t(Cleanse Fields)t",
     R"t(Creates a new table with the same fields in order, optionally renaming columns, converting types, and replacing NULL values.)t",
     nullptr,
     nullptr,
     R"t(Rename Cust_ID to CustomerId, convert Amount to DECIMAL(18,2), and replace NULL Status with "Unknown".)t"},
    {R"t(Python)t",
     R"t(Runs a discovered Python plugin from the Python scripts folder against the incoming table. Stage 1: select a plugin and view incoming fields; execution comes in a later stage.)t",
     nullptr,
     nullptr,
     R"t(Choose Official/Sort Table from the Python Plugin dropdown after placing the task on the flow.)t"},
    {R"t(Set Variable)t",
     R"t(Sets one or more session variables from a field value, expression, or constant for reuse in filters, paths, or comments. )t",
     nullptr,
     nullptr,
     R"t(Set {{vCutoffDate}} from a parameter so downstream Extract tasks can reference the same date. Or place Set Variable after Do SCRIPT to define constants before the next Open Table.)t"},
    {R"t(Comments)t",
     R"t(Inserts documentation comments into generated code. Does not change table data.)t",
     nullptr,
     nullptr,
     R"t(Add a Comments task before export steps with text "=== Month-end close — do not rerun ===" in the generated script.)t"},
    {R"t(Sample)t",
     R"t(Selects a random or systematic sample of records for testing or audit work.)t",
     nullptr,
     nullptr,
     R"t(Sample 100 records at random from a large population table, or take every 10th record for interval testing.)t"},
    {R"t(Benford Analysis)t",
     R"t(Tests whether leading digits of a numeric field follow Benford's Law. Choose 1, 2, or 3 leading significant digits; expected percentages use log10(1 + 1/d). Outputs digit frequencies, deviations, and risk flags. You can also run Benford from View Tables (ad hoc) and open results with View Benford Results on the result table (sidebar tables with a Benford icon).)t",
     nullptr,
     nullptr,
     R"t(Analyze the Amount field with 1 leading digit on invoice lines; after the run, right-click the Benford result table and choose View Benford Results, or use View Results on a completed Benford Analysis flow task.)t"},
    {R"t(Visualization)t",
     R"t(Creates a chart from the connected upstream table. Configure chart type and fields even before the flow has been run, using expected fields from field propagation. This task does not produce an outgoing table. A Visualization Name is required. When you open the task, live data is shown if the upstream step has completed; otherwise previously generated data may appear with a Data is outdated banner. You can connect Export to PNG after this task.)t",
     nullptr,
     nullptr,
     R"t(Connect Visualization after Summarize or Extract, set Visualization Name to "Sales by Region", choose a pie or line chart, map category/value fields from the upstream schema, then run the flow to refresh the chart and save it to the project.)t"},
    };
    // The reference, and pointers to single rows, stay valid until static objects are destroyed at
    // exit, since the vector is const and never grows. Row order is part of the result, because
    // ribbonTaskOrderVisible passes it on.
    return entries;
}

// Searches the 31 rows from the top. The match is exact and case-sensitive: "Sort Data" is found,
// "sort data" or a name with a trailing blank is not. The caller gets a borrowed pointer into the
// static table and must not delete it.
const TaskHelpEntry* taskHelpFor(std::string_view name) {
    // string_view compares characters, not addresses, so a name put together at run time matches
    // the literal. If two rows shared a name, the first would win and the second could not be
    // reached from here.
    for (const auto& entry : taskHelpEntries())
        if (name == entry.name) return &entry;
    // Callers have to test for this; taskRibbonTooltipMessage does so before it calls textFor.
    return nullptr;
}

// Combines two lookups with opposite defaults: a name the palette lacks is shown here but counts
// as hidden in TaskPalette. For a known name the ribbon's answer holds, so a type with ownModeOnly
// set is visible in Fernhollow and drops out in ACL_Analytics.
bool isHelpTaskVisibleForMode(std::string_view name, AppMode mode) {
    // Has to come first. TaskPalette::isRibbonTaskVisibleForMode returns false for an unknown name
    // too, so without this line a help entry that the palette does not list would vanish in every
    // mode, and the caller could not tell that case from a type hidden by its mode.
    if (!TaskPalette::find(name)) return true;
    // A palette type without a ribbon row also comes back false here, whatever the mode.
    return TaskPalette::isRibbonTaskVisibleForMode(name, mode);
}

// Walks the help table once and keeps the names that pass the visibility check, so the order is
// that of the help rows and does not come from the palette's ribbon table. A type without a help
// row cannot appear, even if the ribbon has a tile for it. The names are copies, and the vector is
// built anew on each call.
std::vector<std::string> ribbonTaskOrderVisible(AppMode mode) {
    std::vector<std::string> names;
    // Each row sets off linear searches in the palette, so the work grows with rows times palette
    // entries; keep that in mind before calling this in a loop.
    for (const auto& entry : taskHelpEntries())
        if (isHelpTaskVisibleForMode(entry.name, mode)) names.emplace_back(entry.name);
    return names;
}

// "Sort Data" gives that name, a blank line and "Orders records by one or more fields, ascending
// or descending." The row's worked example is left out. The message is made even for a type the
// mode hides, because only the help table is consulted.
std::string taskRibbonTooltipMessage(std::string_view name, AppMode mode) {
    const TaskHelpEntry* entry = taskHelpFor(name);
    // An unknown name still gives a usable tooltip, and the early return keeps the null pointer
    // away from textFor below. An empty name comes back as an empty string.
    if (!entry) return std::string(name);
    // The name becomes a std::string first because string_view has no operator+ with a literal. A
    // blank at the end of a description, as in the Fernhollow text of Import Data, is carried into
    // the message.
    return std::string(name) + "\n\n" + entry->textFor(mode);
}

}  // namespace fernhollow
