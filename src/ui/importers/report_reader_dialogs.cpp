/*
 * Builds the text pane's dialogs that turn the current selection into a line filter or a field.
 * Each one copies the selection, builds its widgets, and opens without blocking, so the work
 * happens later in the accepted handler, which passes the input to the controller. Both clear the
 * pane's selection when they finish, saved or cancelled. The filter list is handed on to its own
 * dialog function.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/print_report/report_field_suggestions.h"
#include "core/utils/config_text.h"
#include "ui/importers/report_field_type_inputs.h"
#include "ui/importers/report_filter_dialogs.h"
#include "ui/importers/report_text_pane.h"
#include "ui/shell/qt_text.h"

namespace fernhollow::ui {

namespace report_reader_dialogs_detail {

QString upperTypeName(LineType type) { return q(lineTypeName(type)).toUpper(); }

// A match type with its radio button label. The position in the table doubles as the button's id,
// and the first entry is the default choice.
struct OfferedMatch {
    MatchType type;
    const char* label;
};
constexpr OfferedMatch kOfferedMatches[] = {{MatchType::exact, "Exact match"},
                                            {MatchType::blank, "Blank"},
                                            {MatchType::notBlank, "Not blank"},
                                            {MatchType::numeric, "Numeric"},
                                            {MatchType::text, "Text"}};

// These texts are compared literally below, both to show the rows that belong to a type and to
// decide what is passed to createField, so a rename must be made there too.
const char* const kFieldTypes[] = {"String", "Number", "Date", "DateTime", "Boolean"};

// The dialog deletes itself when closed, so callers must not keep the pointer. Its layout comes
// back through `layout`, owned by the dialog.
QDialog* newDialog(QWidget* parent, const QString& title, const char* objectName, QVBoxLayout** layout) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(400);
    *layout = new QVBoxLayout(dialog);
    return dialog;
}

// Wires both buttons to the dialog and returns the box without a parent; the caller must add it to
// the dialog's layout, which then takes ownership.
QDialogButtonBox* saveCancel(QDialog* dialog) {
    auto* box = new QDialogButtonBox;
    box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("reportDialogCancel");
    QPushButton* save = box->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName("reportDialogSave");
    save->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    return box;
}

}  // namespace report_reader_dialogs_detail

void ReportTextPane::showRowTypeDialog(LineType type) {
    using namespace report_reader_dialogs_detail;
    if (!selection_) return;
    // A copy, because the pane's selection may change or be cleared while the dialog is open, and
    // Save must use the text and columns it was opened with.
    const ReportTextSelection chosen = *selection_;
    QVBoxLayout* layout = nullptr;
    QDialog* dialog = newDialog(this, "Mark as " + upperTypeName(type), "reportRowTypeDialog", &layout);
    auto* selected = new QLabel("Selected text: \"" + q(chosen.text) + "\"");
    selected->setFont(text_->font());
    layout->addWidget(selected);
    layout->addWidget(new QLabel(QStringLiteral("Position: %1 to %2").arg(chosen.start).arg(chosen.end)));
    layout->addWidget(new QLabel(QStringLiteral("Match type:")));
    // Owned by the dialog, so it is still there when the accepted handler asks for the chosen id.
    auto* group = new QButtonGroup(dialog);
    for (int i = 0; i < static_cast<int>(std::size(kOfferedMatches)); ++i) {
        auto* radio = new QRadioButton(kOfferedMatches[i].label);
        radio->setObjectName(QStringLiteral("reportMatch%1").arg(i));
        radio->setChecked(i == 0);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    layout->addWidget(saveCancel(dialog));
    connect(dialog, &QDialog::accepted, this, [this, type, chosen, group] {
        // checkedId() is -1 when nothing is checked; max turns that into 0, the exact match.
        const MatchType match = kOfferedMatches[std::max(0, group->checkedId())].type;
        controller_.addFilter(LineFilter{type, chosen.start, chosen.text, match});
    });
    // finished follows Save and Cancel alike, so the selection is dropped either way.
    connect(dialog, &QDialog::finished, this, [this] { setSelection(std::nullopt); });
    dialog->open();
}

// Needs a selection and a typed line, else it does nothing. The suggested type, decimals and
// decimal comma only prefill the form; what the user leaves in the widgets is what gets created.
void ReportTextPane::showFieldAssignmentDialog() {
    using namespace report_reader_dialogs_detail;
    const auto type = selectedLineType();
    if (!selection_ || !type) return;
    const ReportTextSelection chosen = *selection_;
    QVBoxLayout* layout = nullptr;
    QDialog* dialog = newDialog(this, QStringLiteral("Assign to Field"), "reportFieldDialog", &layout);
    layout->addWidget(new QLabel("Row type: <b>" + upperTypeName(*type) + "</b>"));
    layout->addWidget(new QLabel(
        QStringLiteral("Start column: <b><tt>%1</tt></b>  End column: <b><tt>%2</tt></b>").arg(chosen.start).arg(chosen.end)));
    auto* form = new QFormLayout;
    auto* name = new QLineEdit;
    name->setObjectName("reportFieldName");
    name->setPlaceholderText("Enter field name");
    form->addRow("Field name", name);
    auto* fieldType = new QComboBox;
    fieldType->setObjectName("reportFieldType");
    for (const char* t : kFieldTypes) fieldType->addItem(t);
    // A heading field takes its value from lines of the test that typed the line it was marked
    // on, so fields marked on different kinds of heading lines keep their own values.
    const std::optional<LineFilter> trap = controller_.typingFilter(chosen.line);
    // The suggestion weighs the selected text together with the values spanValues finds in the
    // same columns, narrowed by the same filter that the new field will carry.
    const std::string suggestion =
        suggestReportFieldType(chosen.text, controller_.spanValues(chosen.start, chosen.end, *type, trap));
    // The combo is not editable, so a suggestion missing from kFieldTypes would leave the first
    // entry, String, selected.
    fieldType->setCurrentText(q(suggestion));
    form->addRow("Field type", fieldType);
    auto* dateFormat = newReportDateFormatCombo(std::nullopt);
    form->addRow("Date format", dateFormat);
    auto* decimals = newReportDecimalsCombo(suggestReportDecimals(chosen.text));
    form->addRow("Decimals", decimals);
    auto* decimalComma = new QCheckBox("Decimal comma (1.234,56)");
    decimalComma->setObjectName("reportFieldDecimalComma");
    decimalComma->setChecked(suggestReportDecimalComma(chosen.text));
    form->addRow("", decimalComma);
    auto* dateTimeFormat = newReportDateTimeFormatCombo(std::nullopt);
    form->addRow("DateTime format", dateTimeFormat);
    layout->addLayout(form);
    if (suggestion != "String") layout->addWidget(new QLabel(q("Suggested: " + suggestion + " (based on selected text)")));
    QDialogButtonBox* buttons = saveCancel(dialog);
    layout->addWidget(buttons);
    // Found by the object name set in saveCancel; if the two differ, this is null and showKind
    // fails on it.
    QPushButton* save = buttons->findChild<QPushButton*>("reportDialogSave");
    // Shows only the rows that fit the chosen type and keeps Save disabled while the trimmed name
    // is empty. One handler serves both signals, so either change refreshes everything.
    const auto showKind = [=] {
        const QString kind = fieldType->currentText();
        form->setRowVisible(dateFormat, kind == "Date");
        form->setRowVisible(decimals, kind == "Number");
        form->setRowVisible(decimalComma, kind == "Number");
        form->setRowVisible(dateTimeFormat, kind == "DateTime");
        save->setEnabled(!name->text().trimmed().isEmpty());
    };
    connect(fieldType, &QComboBox::currentIndexChanged, dialog, showKind);
    connect(name, &QLineEdit::textChanged, dialog, showKind);
    // Neither signal has fired since it was connected, so the first state is set by hand: Save
    // starts disabled because the name is empty.
    showKind();
    connect(dialog, &QDialog::accepted, this, [=, this] {
        const std::string kind = fieldType->currentText().toStdString();
        // Hidden rows still hold values, so each is passed only for its own type. A Date field
        // gets a date format but no datetime format or decimals, and a ticked decimal comma is
        // ignored. For Number the decimals are the combo's index, not its text.
        controller_.createField(name->text().trimmed().toStdString(), chosen.start, chosen.end, *type,
                                kind == "Date" ? std::optional<std::string>(dateFormat->currentData().toString().toStdString())
                                               : std::nullopt,
                                kind == "DateTime"
                                    ? std::optional<std::string>(dateTimeFormat->currentData().toString().toStdString())
                                    : std::nullopt,
                                kind == "Number" ? std::optional<int>(decimals->currentIndex()) : std::nullopt, kind,
                                kind == "Number" && decimalComma->isChecked(), trap);
    });
    connect(dialog, &QDialog::finished, this, [this] { setSelection(std::nullopt); });
    dialog->open();
    // Typing can start at once in the one input that Save depends on.
    name->setFocus();
}

void ReportTextPane::showFilterDialog() { showReportFiltersDialog(this, controller_, text_->font(), std::nullopt); }

}  // namespace fernhollow::ui
