// The Unpivot editor: the detail fields, the fields to unpivot, the names of the two new
// columns and the options.
#include <algorithm>
#include "ui/shell/qt_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/sql_generators/unpivot_generator.h"
#include "core/task_editors/list_reorder.h"
#include "core/task_editors/unpivot_editor_check.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/field_pick_lists.h"
#include "ui/editors/task_opening.h"
#include "ui/editors/view_editor.h"
#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

namespace {


// Builds a framed message with an icon and hands its label back through `text`, so the caller can
// fill or change the words while showing and hiding the whole box. The style is bound to the
// object name, which keeps the border off the icon and label inside; the name must therefore work
// as a style sheet id.
QWidget* notice(const char* objectName, const QString& icon, QLabel*& text) {
    auto* box = new QWidget;
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QString("#%1 { background: #fff3e0; border: 1px solid #ffb74d; border-radius: 4px; }").arg(objectName));
    auto* row = new QHBoxLayout(box);
    auto* glyph = new QLabel;
    glyph->setPixmap(IconFont::pixmap(icon, QColor("#e65100"), 18));
    row->addWidget(glyph);
    text = new QLabel;
    text->setWordWrap(true);
    text->setObjectName(QString(objectName) + "Text");
    row->addWidget(text, 1);
    return box;
}

// Two choosers share one pool of input fields: a field put in either list disappears from the
// available side of both, so adding cannot make it detail and unpivoted at once. Handlers change
// config_ and call refresh(), which redraws both choosers, the inferred type, the notices and the
// Save button. save() encodes the copy only when the check passes.
class UnpivotView : public RefreshedView {
public:
    UnpivotView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame), taskName_(opening.taskRef().name),
          config_(UnpivotConfig::parse(opening.taskRef().inputData)), fields_(opening.primaryInputFields()) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setMinimumWidth(640);
        layout->addWidget(helpLine("Convert columns into rows. Select fields to keep as detail, fields to unpivot, and "
                                   "name the new attribute and value columns."));
        // The chooser keeps a reference to the config_ list passed here, and its handlers edit
        // that list directly. The same holds for the second chooser.
        detail_ = chooser(layout, "Keep as Detail (stay as columns)", "These fields will be repeated on every output row.",
                          "Selected Detail Fields", "No detail fields selected", config_.detailFields);
        unpivot_ = chooser(layout, "Fields to Unpivot (convert to rows)",
                           "These columns will become attribute + value pairs.", "Selected Unpivot Fields",
                           "No unpivot fields selected", config_.unpivotFields);
        // The label is needed only once, as this text is fixed; refresh() merely shows or hides
        // the box.
        QLabel* mixedText = nullptr;
        mixed_ = notice("mixedTypes", "warning_amber", mixedText);
        mixedText->setText("Selected unpivot fields have mixed data types. The value column will be stored as String.");
        layout->addWidget(mixed_);
        layout->addWidget(boldLabel("New Attribute Column"));
        layout->addWidget(helpLine("This column will contain the names of the unpivoted fields. Type is always String."));
        attribute_ = nameField(layout, "attributeColumn", config_.attributeColumn, "e.g. Month, Employee, Metric");
        layout->addWidget(boldLabel("New Value Column"));
        // Starts empty because its text includes the inferred type, which refresh() works out from
        // the current selection.
        valueHelp_ = helpLine({});
        valueHelp_->setObjectName("valueColumnHelp");
        layout->addWidget(valueHelp_);
        value_ = nameField(layout, "valueColumn", config_.valueColumn, "e.g. Sales, Hours, Value");
        connect(attribute_, &QLineEdit::textChanged, this, [this](const QString& t) {
            config_.attributeColumn = t.toStdString();
            refresh();
        });
        connect(value_, &QLineEdit::textChanged, this, [this](const QString& t) {
            config_.valueColumn = t.toStdString();
            refresh();
        });
        layout->addWidget(boldLabel("Options"));
        option(layout, "skipNulls", "Skip NULL / empty values", "Omit rows where the unpivoted value is null or blank.",
               &UnpivotConfig::skipNulls);
        option(layout, "presort", "Pre-sort by detail fields", "Order output by detail columns, then attribute name.",
               &UnpivotConfig::presort);
        problem_ = notice("unpivotIncomplete", "info_outline", problemText_);
        layout->addWidget(problem_);
        layout->addStretch(1);
        // Must follow the creation of every widget above: refresh() touches both choosers, both
        // notices and the value help, and most of those pointers have no value until then.
        refresh();
    }

    // Uses the same check as refresh(), so the Save button and this guard cannot disagree about
    // what is valid.
    void save() {
        if (!unpivotValidationMessage(config_).empty()) return;
        const std::string text = config_.encode();
        saveConfigAndClose(opening_, frame_, taskName_, text);
    }

private:
    // `list` must be a member of config_, not a temporary or a local: the handlers capture it by
    // reference and run long after this method has returned.
    FieldPickLists* chooser(QVBoxLayout* layout, const QString& title, const QString& help, const QString& chosenTitle,
                            const QString& empty, std::vector<std::string>& list) {
        layout->addWidget(boldLabel(title));
        layout->addWidget(helpLine(help));
        FieldPickLists::Options pick;
        pick.availableTitle = "Available Fields";
        pick.chosenTitle = chosenTitle;
        pick.emptyChosen = empty;
        pick.addTooltip = "Add field";
        pick.removeTooltip = "Remove field";
        pick.height = 180;
        auto* lists = new FieldPickLists(pick);
        // Compares addresses, not contents, so the two lists are told apart even when both are
        // empty.
        lists->setObjectName(&list == &config_.detailFields ? "detailChooser" : "unpivotChooser");
        layout->addWidget(lists);
        // The available names are worked out again at the click instead of being stored. They
        // match the rows on screen because each handler that changes a list ends with refresh(). A
        // row outside the list adds nothing.
        connect(lists, &FieldPickLists::addClicked, this, [this, &list](int row) {
            const auto available = availableNames();
            if (row >= 0 && row < int(available.size())) list.push_back(available[std::size_t(row)]);
            refresh();
        });
        // The row is a position in the chosen list. Once erased, the field is offered again in
        // both choosers, provided the input still has it.
        connect(lists, &FieldPickLists::removeClicked, this, [this, &list](int row) {
            if (row >= 0 && row < int(list.size())) list.erase(list.begin() + row);
            refresh();
        });
        connect(lists, &FieldPickLists::moved, this, [this, &list](int from, int to) {
            moveListEntry(list, std::size_t(from), std::size_t(to));
            refresh();
        });
        return lists;
    }

    // Leaves textChanged unconnected; the constructor connects it once the field exists, so the
    // stored name set here triggers no refresh.
    QLineEdit* nameField(QVBoxLayout* layout, const char* objectName, const std::string& text, const QString& hint) {
        layout->addWidget(new QLabel("Column name"));
        auto* field = new QLineEdit(q(text));
        field->setObjectName(objectName);
        field->setPlaceholderText(hint);
        layout->addWidget(field);
        return field;
    }

    // The pointer to member names the flag to edit, so one method serves both options: it reads
    // the flag for the initial state and writes it on a toggle. The connection comes after
    // setChecked, so showing the stored value does not run refresh() early.
    void option(QVBoxLayout* layout, const char* objectName, const QString& title, const QString& subtitle,
                bool UnpivotConfig::*flag) {
        auto* box = new QCheckBox(title);
        box->setObjectName(objectName);
        box->setChecked(config_.*flag);
        layout->addWidget(box);
        auto* note = helpLine(subtitle);
        note->setContentsMargins(24, 0, 0, 4);
        layout->addWidget(note);
        connect(box, &QCheckBox::toggled, this, [this, flag](bool on) {
            config_.*flag = on;
            refresh();
        });
    }

    // The input fields in neither list, in input order.
    std::vector<std::string> availableNames() const {
        // With the inputs Region, Jan and Feb, Region kept as detail and Jan unpivoted, only Feb
        // is returned. fill() and the add handler both rely on this order, which makes a row
        // number mean the same field in each.
        std::vector<std::string> names;
        for (const AclField& field : fields_) {
            const bool used = std::find(config_.detailFields.begin(), config_.detailFields.end(), field.name) !=
                                  config_.detailFields.end() ||
                              std::find(config_.unpivotFields.begin(), config_.unpivotFields.end(), field.name) !=
                                  config_.unpivotFields.end();
            if (!used) names.push_back(field.name);
        }
        return names;
    }

    // Returns the first match, or an empty string for a name the input no longer has; such a field
    // stays in its chosen list with a blank type.
    QString typeOf(const std::string& name) const {
        for (const AclField& field : fields_) {
            if (field.name == name) return q(field.type);
        }
        return {};
    }

    // Both choosers get the same available rows; only the chosen side differs.
    void fill(FieldPickLists* lists, const std::vector<std::string>& chosen) {
        std::vector<FieldPickLists::AvailableRow> available;
        for (const std::string& name : availableNames()) available.push_back({q(name), typeOf(name), true});
        std::vector<FieldPickLists::ChosenRow> rows;
        for (const std::string& name : chosen) rows.push_back({q(name), typeOf(name), {}, {}});
        lists->setRows(available, rows);
    }

    // Both choosers are filled again on every change, because a pick in one alters what the other
    // may offer.
    void refresh() override {
        fill(detail_, config_.detailFields);
        fill(unpivot_, config_.unpivotFields);
        // Mixed types only bring up a notice. They do not affect Save, which depends on the
        // validation message below.
        mixed_->setVisible(unpivotFieldsHaveMixedTypes(config_.unpivotFields, fields_));
        // The type is resolved anew each time, as adding or removing an unpivoted field can change
        // it.
        valueHelp_->setText("This column will contain the values from the unpivoted fields. Inferred type: " +
                            q(config_.resolveValueField(fields_).type));
        const std::string message = unpivotValidationMessage(config_);
        problemText_->setText(q(message));
        problem_->setVisible(!message.empty());
        frame_->saveButton()->setEnabled(message.empty());
    }

    TaskOpening& opening_;
    EditorFrame* frame_;
    std::string taskName_;
    // The choosers' handlers hold references to its two field lists, so it has to live as long as
    // they do; being a member of the view ensures that.
    UnpivotConfig config_;
    FieldList fields_;
    FieldPickLists* detail_;
    FieldPickLists* unpivot_;
    QWidget* mixed_;
    QLabel* valueHelp_;
    QLineEdit* attribute_;
    QLineEdit* value_;
    QWidget* problem_;
    // Set by notice() through its reference parameter, not by a direct assignment in the
    // constructor.
    QLabel* problemText_ = nullptr;
};

}  // namespace

// Delete takes effect at once, with no question, and closes the editor.
QDialog* openUnpivotEditor(TaskOpening& opening) {
    return openViewEditor<UnpivotView>(opening, TaskType::unpivot, 820, DeleteKind::immediateCloses, 0.9);
}

}  // namespace fernhollow::ui
