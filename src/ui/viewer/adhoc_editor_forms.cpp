/*
 * Maps a task kind to a function that builds its editor and wraps it in an AdhocForm. The table
 * kOffered is the single source for both questions: offers looks a kind up in it, and make calls
 * the maker found there. The makers differ in what they seed the editor with, and a form reads the
 * editor's values through its capture function only when that is called. A new kind needs a maker
 * and a row in the table.
 */
#include "ui/viewer/adhoc_editor_forms.h"

#include <memory>

#include <QLineEdit>

#include "core/models/benford_analysis_definitions.h"
#include "ui/editors/comments_editor.h"
#include "ui/editors/crosstab_editor.h"
#include "ui/editors/duplicates_editor.h"
#include "ui/editors/filter_editors.h"
#include "ui/editors/numeric_field_editors.h"
#include "ui/editors/sampling_editors.h"
#include "ui/editors/summarize_editor.h"

namespace fernhollow::ui {
namespace {

using Capture = std::map<std::string, std::string>;
using Maker = AdhocForm (*)(const AdhocTaskKind&, const AdhocRunRequest&, const FieldVariableContext&);

// The editor's values, read when Run is pressed.
template <class Editor>
AdhocForm hosted(Editor* editor, bool canRun = true) {
    // The capture holds a bare pointer to the editor, so it must not be called once the editor is
    // deleted. The two trailing members start empty; a maker that needs problem or
    // followOutputName sets it on the returned form.
    return {editor, [editor]() -> Capture { return editor->captureForViewTables(); }, canRun, {}, {}};
}

// Without an active WHERE body the editor starts with an empty filter.
std::string startingFilter(const AdhocRunRequest& base) { return base.activeWhere.value_or(""); }

AdhocForm count(const AdhocTaskKind&, const AdhocRunRequest& base, const FieldVariableContext& context) {
    return hosted(new CountEditor(startingFilter(base), context));
}

AdhocForm total(const AdhocTaskKind&, const AdhocRunRequest& base, const FieldVariableContext& context) {
    return hosted(new TotalEditor("", startingFilter(base), context));
}

// The editor is given the kind's scratch table as its name where there is one, and the kind's own
// name otherwise.
AdhocForm statistics(const AdhocTaskKind& kind, const AdhocRunRequest& base, const FieldVariableContext& context) {
    return hosted(new StatisticsEditor(kind.scratchTable.value_or(kind.name), "", startingFilter(base), context, false));
}

// Starts on the first field that can be analysed. With Name (Text), Amount (Numeric) and Qty
// (Numeric) that is Amount. If no field qualifies, first stays empty and the form is marked as not
// able to run.
AdhocForm benford(const AdhocTaskKind& kind, const AdhocRunRequest& base, const FieldVariableContext& context) {
    std::string first;
    for (const auto& field : base.fields) {
        if (field.type != "Numeric" && !ViewTablesAdhoc::isBenfordNumericType(field.type)) continue;
        first = field.name;
        break;
    }
    auto* editor = new BenfordAnalysisEditor(kind.name, first, 1, "", context, false);
    AdhocForm form = hosted(editor, !first.empty());
    // Call this once the output field holds its suggested name, because the text found there is
    // taken as the first suggestion. The viewed table is copied into the function, as base may be
    // gone by then.
    form.followOutputName = [editor, table = base.viewedTable](QLineEdit* output) {
        // The name follows the field while it is still the one suggested for the previous field.
        auto suggested = std::make_shared<QString>(output->text());
        // The suggestion is shared so that it lasts from one field choice to the next. A name
        // typed by the user no longer matches it and is left alone; typing the last suggestion
        // again makes the name follow once more. With output as the context, the connection ends
        // when either widget goes.
        QObject::connect(editor, &BenfordAnalysisEditor::fieldChosen, output, [output, suggested, table](const QString& field) {
            if (output->text() != *suggested) return;
            *suggested = QString::fromStdString(suggestedBenfordAdhocTableName(table, field.toStdString()));
            output->setText(*suggested);
        });
    };
    return form;
}

AdhocForm duplicates(const AdhocTaskKind&, const AdhocRunRequest& base, const FieldVariableContext&) {
    return hosted(new DuplicatesEditor("", base.fields));
}

AdhocForm summarize(const AdhocTaskKind&, const AdhocRunRequest& base, const FieldVariableContext&) {
    return hosted(new SummarizeEditor("", base.fields));
}

AdhocForm sequence(const AdhocTaskKind&, const AdhocRunRequest& base, const FieldVariableContext&) {
    return hosted(new SequenceEditor("", base.fields, false));
}

AdhocForm crosstab(const AdhocTaskKind& kind, const AdhocRunRequest& base, const FieldVariableContext&) {
    // Own mode: the aggregation methods are encoded in the configuration.
    return hosted(new CrosstabEditor(kind.name, "", base.fields, true, false));
}

AdhocForm comments(const AdhocTaskKind&, const AdhocRunRequest&, const FieldVariableContext& context) {
    auto* editor = new CommentsEditor(QString(), context);
    // This editor captures one text rather than a map, so the map is built here under the key
    // "commentText" instead of through hosted.
    return {editor, [editor]() -> Capture { return {{"commentText", editor->captureForViewTables()}}; }, true, {}, {}};
}

AdhocForm runningTotals(const AdhocTaskKind&, const AdhocRunRequest& base, const FieldVariableContext&) {
    return hosted(new RunningTotalsEditor("", base.fields));
}

AdhocForm sample(const AdhocTaskKind& kind, const AdhocRunRequest&, const FieldVariableContext& context) {
    auto* editor = new SampleEditor(kind.name, "Random Rows|100|", context);
    AdhocForm form = hosted(editor);
    // Asks the editor at the time of the call, so the answer reflects the values then entered.
    form.problem = [editor] { return editor->problem(); };
    return form;
}

// Pairs a task type with its maker. The makers share one signature, which is why some leave
// parameters unnamed.
struct Offered {
    TaskType type;
    Maker make;
};
constexpr Offered kOffered[] = {
    {TaskType::count, &count},          {TaskType::total, &total},         {TaskType::statistics, &statistics},
    {TaskType::benfordAnalysis, &benford}, {TaskType::duplicates, &duplicates}, {TaskType::summarize, &summarize},
    {TaskType::sequence, &sequence},    {TaskType::crosstab, &crosstab},   {TaskType::comments, &comments},
    {TaskType::runningTotals, &runningTotals}, {TaskType::sample, &sample},
};

// Returns a pointer into the constant table, so it stays valid, or null for a type with no row. If
// a type had two rows, the first would win.
const Offered* find(const AdhocTaskKind& kind) {
    for (const auto& entry : kOffered)
        if (entry.type == kind.type) return &entry;
    return nullptr;
}

}  // namespace

bool AdhocEditorForms::offers(const AdhocTaskKind& kind) { return find(kind) != nullptr; }

AdhocForm AdhocEditorForms::make(const AdhocTaskKind& kind, const AdhocRunRequest& base, DatabaseWorker& worker,
                                 const std::string& dbPath) {
    FieldVariableContext context;
    context.fields = base.fields;
    context.projectPath = dbPath;
    context.database = &worker;
    return find(kind)->make(kind, base, context);
}

}  // namespace fernhollow::ui
