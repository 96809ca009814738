/*
 * Builds a searchable modal list of insertable names and ties it to a text field through an event
 * filter. The scope's filter reacts to F2 or the double brace, opens a dialog on a copy of its
 * context, and puts the picked text at the caret. In the dialog, typing, arriving session rows and
 * a failed read all lead to rebuild(), which discards the list's widgets and recreates them from
 * context_, session_ and the search text. rebuild() also refills shown_, the flat list of insert
 * texts that pickShown() indexes, so table rows and shown_ must stay in step.
 */
#include "ui/formula/field_variable_picker_dialog.h"
#include "ui/shell/qt_text.h"

#include <algorithm>
#include <map>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/utils/config_text.h"
#include "core/variables/acl_variable_naming.h"
#include "core/variables/flow_variable_names.h"
#include "ui/formula/text_field_access.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {

namespace {


bool containsIgnoringCase(const std::string& text, const QString& query) {
    return q(text).contains(query, Qt::CaseInsensitive);
}

// A present 0 still counts as given: type N gives "N, 0 decimals", and plain "N" when decimals is
// unset.
std::string fieldTypeText(const AclField& field) {
    if (!field.decimals) return field.type;
    return field.type + ", " + std::to_string(*field.decimals) + " decimals";
}

// rows and insertTexts run in parallel: entry i of insertTexts is what a click on row i inserts,
// so append to both together. Each row needs as many cells as there are columns, because the table
// is filled by column index.
struct Section {
    QString title;
    QStringList columns;
    std::vector<QStringList> rows;
    QStringList insertTexts;
};

}  // namespace

FieldVariablePickerDialog::FieldVariablePickerDialog(FieldVariableContext context, bool variablesOnly,
                                                     QWidget* parent)
    : QDialog(parent), context_(std::move(context)), variablesOnly_(variablesOnly) {
    setObjectName("fieldVariablePicker");
    setWindowTitle(variablesOnly ? "Insert variable" : "Insert field or variable");
    // Closing by accept() or reject() also deletes the dialog, so a caller must not keep its
    // pointer beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    resize(context_.sessionPath() ? 660 : 560, 460);

    auto* layout = new QVBoxLayout(this);
    search_ = new QLineEdit;
    search_->setObjectName("pickerSearch");
    search_->setPlaceholderText("Search\u2026");
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    scroll->setWidget(list_);
    layout->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("pickerCancel");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(search_, &QLineEdit::textChanged, this, &FieldVariablePickerDialog::rebuild);
    search_->setFocus();
    if (context_.sessionPath()) {
        loadSession();
    } else {
        rebuild();
    }
}

// Needs sessionPath() to be set, which also guarantees that context_.database is not null.
// loading_ is raised before the first rebuild() so that the spinner is drawn, and each handler
// lowers it before rebuilding.
void FieldVariablePickerDialog::loadSession() {
    loading_ = true;
    rebuild();
    context_.database->postRead<DbRows>(
        [](DuckDbManager& manager) { return manager.query("SELECT * FROM duckdb_variables()"); },
        this,
        [this](DbRows rows) {
            session_ = FormulaAutocompleteSource::splitSessionVariableRows(rows);
            loading_ = false;
            rebuild();
        },
        [this](const DatabaseError& error) {
            // session_ stays empty after a failure, so fields and propagated variables can still
            // be listed and picked.
            sessionError_ = q(error.message);
            loading_ = false;
            rebuild();
        });
}

void FieldVariablePickerDialog::rebuild() {
    // takeAt() hands over the layout item but not the widget it holds, so both are deleted. The
    // trailing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Cleared before the loading return, so pickShown() ignores any index while the spinner is up.
    shown_.clear();
    // Typing during the load only redraws the spinner; the search text takes effect in the rebuild
    // that follows the load.
    if (loading_) {
        listLayout_->addWidget(new BusySpinner(36), 0, Qt::AlignCenter);
        return;
    }
    const QString query = search_->text().trimmed();
    const bool acl = context_.aclMode;
    std::vector<Section> sections;

    if (!variablesOnly_) {
        std::vector<AclField> fields;
        for (const AclField& field : context_.fields) {
            if (query.isEmpty() || containsIgnoringCase(field.name, query) || containsIgnoringCase(field.type, query))
                fields.push_back(field);
        }
        // The comparison is case-sensitive, so "Zip" sorts before "amount"; fields with equal
        // names keep their order from the context.
        std::stable_sort(fields.begin(), fields.end(), [](const AclField& a, const AclField& b) { return a.name < b.name; });
        Section section{"Fields", {"Field", "Data Type"}, {}, {}};
        for (const AclField& field : fields) {
            section.rows.push_back({q(field.name), q(fieldTypeText(field))});
            section.insertTexts << q(field.name);
        }
        sections.push_back(std::move(section));
    }

    std::vector<std::string> flowNames;
    std::map<std::string, std::string> flowTypes;
    std::map<std::string, std::string> values;
    for (const auto& row : session_.flow) {
        flowNames.push_back(row.name);
        // Rows with a blank type are left out of flowTypes, so the merge below gets no empty type
        // for them.
        if (!config_text::trim(row.type).empty())
            flowTypes[config_text::toLower(config_text::trim(row.name))] = config_text::trim(row.type);
    }
    // emplace() keeps the first value for a key and the flow rows go in first, so a flow value
    // wins over a global one whose name differs only in case.
    for (const auto* rows : {&session_.flow, &session_.global}) {
        for (const auto& row : *rows) values.emplace(config_text::toLower(row.name), row.value);
    }
    // Tries the qualified name, then the base name, both in lower case like the keys of values. An
    // empty value counts as not found: if vavg.task002 is stored empty, the value of vavg is used,
    // and the dash appears when that has none either.
    auto previewOf = [&](const TaskScalarVariable& variable) -> std::string {
        if (values.empty()) return "\u2014";
        for (const std::string& key : {variable.qualifiedName, variable.baseVariableName}) {
            const std::string lowered = config_text::toLower(config_text::trim(key));
            if (lowered.empty()) continue;
            if (auto found = values.find(lowered); found != values.end() && !found->second.empty()) return found->second;
        }
        return "\u2014";
    };
    // Without the Value column in ACL mode, the rows pushed below must have two cells instead of
    // three.
    Section variables{"Variables", acl ? QStringList{"Variable", "Data Type"} : QStringList{"Variable", "Value", "Data Type"},
                      {}, {}};
    for (const TaskScalarVariable& variable :
         mergePropagatedWithLiveFlowVariableNames(context_.variables, flowNames, flowTypes)) {
        const std::string insert = AclSetVariableNaming::insertTextForVariable(acl, variable.qualifiedName);
        const std::string preview = previewOf(variable);
        bool hit = query.isEmpty();
        // The search also covers text the row does not show, such as the base name and source
        // column, so a hit need not be visible. In ACL mode the word "variable" replaces the
        // source hint, so typing "vari" keeps every row of this section, and the hidden value is
        // not searched.
        for (const std::string& text : {variable.qualifiedName, variable.dataType, variable.baseVariableName,
                                        variable.displayLabel(), variable.sourceColumnName,
                                        acl ? std::string("variable") : variable.sqlSourceHint(),
                                        acl ? std::string() : preview, insert}) {
            hit = hit || containsIgnoringCase(text, query);
        }
        if (!hit) continue;
        if (acl) {
            variables.rows.push_back({q(variable.qualifiedName), q(variable.dataType)});
        } else {
            variables.rows.push_back({q(variable.qualifiedName), q(preview), q(variable.dataType)});
        }
        variables.insertTexts << q(insert);
    }
    sections.push_back(std::move(variables));

    Section sessionSection{"Session variables", {"Variable", "Value", "Data Type"}, {}, {}};
    for (const auto& row : session_.global) {
        bool hit = query.isEmpty();
        // The braces are part of the searched text, so typing "{{" keeps every session variable,
        // in ACL mode too.
        for (const std::string& text : {row.name, row.type, row.value, "{{" + row.name + "}}"})
            hit = hit || containsIgnoringCase(text, query);
        if (!hit) continue;
        sessionSection.rows.push_back({q(row.name), q(row.value), q(row.type)});
        sessionSection.insertTexts << q(AclSetVariableNaming::insertTextForVariable(acl, row.name));
    }
    sections.push_back(std::move(sessionSection));

    bool any = false;
    for (Section& section : sections) {
        if (section.rows.empty()) continue;
        any = true;
        auto* title = new QLabel(section.title);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        listLayout_->addWidget(title);
        auto* table = new QTableWidget(static_cast<int>(section.rows.size()), static_cast<int>(section.columns.size()));
        // The object name drops the spaces of the title: "Session variables" becomes
        // pickerSectionSessionvariables. Renaming a title therefore changes the name by which the
        // table is found.
        table->setObjectName("pickerSection" + QString(section.title).remove(' '));
        table->setHorizontalHeaderLabels(section.columns);
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setWordWrap(true);
        table->horizontalHeader()->setStretchLastSection(true);
        for (int r = 0; r < table->rowCount(); ++r) {
            for (int c = 0; c < table->columnCount(); ++c) {
                auto* item = new QTableWidgetItem(section.rows[static_cast<size_t>(r)][c]);
                if (c == 0) item->setToolTip("Insert at cursor");
                table->setItem(r, c, item);
            }
        }
        const QStringList inserts = section.insertTexts;
        // Taken before this section's texts are appended, so it is the index of its first row in
        // shown_. With 3 fields listed first, the variables start at 3, and a click on their row 1
        // calls pickShown(4).
        const int offset = static_cast<int>(shown_.size());
        shown_ << inserts;
        connect(table, &QTableWidget::cellClicked, this, [this, offset](int r, int) { pickShown(offset + r); });
        table->resizeRowsToContents();
        // The header and row heights add up to a fixed table height, and the table's own vertical
        // bar is turned off, which leaves scrolling to the surrounding area.
        int height = table->horizontalHeader()->sizeHint().height() + 4;
        for (int r = 0; r < table->rowCount(); ++r) height += table->rowHeight(r);
        table->setFixedHeight(height);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // At a dialog width of 660 this gives 600, so the weights 32 and 46 become 192 and 276
        // pixels. The last weight is not applied, because the last column stretches over the rest.
        const int width = std::max(400, this->width() - 60);
        const std::vector<int> weights = section.columns.size() == 2 ? std::vector<int>{42, 58}
                                                                     : std::vector<int>{32, 46, 22};
        for (int c = 0; c + 1 < table->columnCount(); ++c) table->setColumnWidth(c, width * weights[static_cast<size_t>(c)] / 100);
        listLayout_->addWidget(table);
    }
    if (!any) {
        QString message;
        // The load error takes precedence over "No matches." even when a search text is typed, but
        // it appears only if no section has a row.
        if (!sessionError_.isEmpty()) {
            message = "Could not load session variables:\n" + sessionError_;
        } else if (!query.isEmpty()) {
            message = "No matches.";
        } else {
            message = variablesOnly_ ? "No variables." : "No fields or variables.";
        }
        auto* empty = new QLabel(message);
        empty->setObjectName("pickerEmpty");
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet("color: gray;");
        listLayout_->addWidget(empty, 1);
    }
    listLayout_->addStretch(1);
}

QStringList FieldVariablePickerDialog::shownInsertTexts() const {
    return shown_;
}

// An index outside shown_ is ignored and leaves the dialog open. The text is copied first, so the
// reference given to the slots stays valid even if shown_ is refilled meanwhile.
void FieldVariablePickerDialog::pickShown(int index) {
    if (index < 0 || index >= shown_.size()) return;
    const QString text = shown_.at(index);
    emit picked(text);
    accept();
}

// The field must not be null. It becomes the parent and so deletes this scope with itself; callers
// need not keep or free it.
FieldVariableF2Scope::FieldVariableF2Scope(QWidget* field, FieldVariableContext context, bool f2VariablesOnly,
                                           bool doubleBraceTrigger)
    : QObject(field),
      field_(field),
      context_(std::move(context)),
      f2VariablesOnly_(f2VariablesOnly),
      doubleBraceTrigger_(doubleBraceTrigger) {
    field->installEventFilter(this);
}

// The dialog gets a copy of context_, so a later setContext() affects only pickers opened after
// it. open() returns at once, and the choice arrives through the signal.
FieldVariablePickerDialog* FieldVariableF2Scope::openPicker(bool variablesOnly) {
    auto* picker = new FieldVariablePickerDialog(context_, variablesOnly, field_->window());
    // Turns null if the field is destroyed while the picker is open, and the slot then does
    // nothing.
    QPointer<QWidget> field = field_;
    connect(picker, &FieldVariablePickerDialog::picked, this, [this, field](const QString& text) {
        if (!field || text.isEmpty()) return;
        insertAtCursor(TextFieldAccess(field), text);
        field->setFocus();
        // Sent after the insertion, so a listener that reads the field finds the new text in it.
        emit inserted(text);
    });
    picker->open();
    return picker;
}

bool FieldVariableF2Scope::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Holding F2 sends repeats, which are swallowed here so that they do not open more pickers.
    // Repeats of other keys go on to the field without reaching the brace check.
    if (key->isAutoRepeat()) return key->key() == Qt::Key_F2;
    if (key->key() == Qt::Key_F2) {
        openPicker(f2VariablesOnly_);
        return true;
    }
    // The brace check runs only on scopes that asked for it, and its picker is limited to
    // variables whatever f2VariablesOnly_ says.
    if (doubleBraceTrigger_ && consumeOpeningVariableBraceTrigger(TextFieldAccess(field_), key)) {
        openPicker(true);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace fernhollow::ui
