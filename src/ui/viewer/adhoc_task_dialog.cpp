#include "ui/viewer/adhoc_task_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/models/benford_analysis_definitions.h"
#include "core/utils/config_text.h"
#include "ui/editors/comments_editor.h"
#include "ui/editors/task_edit_popup_header.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

bool isNumeric(const AclField& field) {
    return field.type == "Numeric" || ViewTablesAdhoc::isBenfordNumericType(field.type);
}

// The filter of the counting kinds: one WHERE condition, starting with the viewer's filter.
QLineEdit* addFilterField(QFormLayout& form, const AdhocRunRequest& base, QWidget* parent) {
    auto* filter = new QLineEdit(qs(base.activeWhere.value_or("")), parent);
    filter->setObjectName(QStringLiteral("adhocFilter"));
    filter->setPlaceholderText(QStringLiteral("WHERE condition, e.g. amount > 100 (empty: all records)"));
    form.addRow(QStringLiteral("Filter"), filter);
    return filter;
}

QComboBox* numericFieldChooser(const AdhocRunRequest& base, const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const auto& field : base.fields)
        if (isNumeric(field)) box->addItem(qs(field.toString()), qs(field.name));
    return box;
}

}  // namespace

AdhocTaskDialog::AdhocTaskDialog(const AdhocTaskKind& kind, AdhocRunRequest base, AdhocForm form,
                                 std::optional<std::string> defaultOutputName, QWidget* parent)
    : QDialog(parent), request_(std::move(base)), form_(std::move(form)) {
    setObjectName(QStringLiteral("adhocTaskDialog"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(qs(kind.name));
    auto* layout = new QVBoxLayout(this);
    std::string title = kind.title;
    if (const auto at = title.find("<table>"); at != std::string::npos) title.replace(at, 7, request_.viewedTable);
    layout->addWidget(new TaskEditPopupHeader(kind.type, qs(title), this));
    if (kind.type != TaskType::comments) {
        auto* source = new QLabel(QStringLiteral("Source table: ") + qs(request_.viewedTable), this);
        source->setObjectName(QStringLiteral("adhocSourceTable"));
        layout->addWidget(source);
    }
    if (!kind.note.empty()) {
        auto* note = new QLabel(qs(kind.note), this);
        note->setObjectName(QStringLiteral("adhocNote"));
        note->setWordWrap(true);
        note->setFont(Theme::font(TextStyle::bodySmall));
        note->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant))));
        layout->addWidget(note);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form_.widget);
    layout->addWidget(scroll, 1);
    if (defaultOutputName) {
        auto* row = new QFormLayout;
        output_ = new QLineEdit(qs(*defaultOutputName), this);
        output_->setObjectName(QStringLiteral("adhocOutputName"));
        row->addRow(QStringLiteral("Output table name"), output_);
        layout->addLayout(row);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("adhocCancel"));
    run_ = new QPushButton(QStringLiteral("Run"), this);
    run_->setObjectName(QStringLiteral("adhocRun"));
    run_->setDefault(true);
    run_->setEnabled(form_.canRun);
    buttons->addWidget(cancel);
    buttons->addWidget(run_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(run_, &QPushButton::clicked, this, &AdhocTaskDialog::tryRun);

    const QRect screen = parent && parent->screen() ? parent->screen()->availableGeometry()
                                                    : QGuiApplication::primaryScreen()->availableGeometry();
    setMaximumSize(kind.maxWidth, static_cast<int>(screen.height() * kind.heightFraction));
    resize(kind.maxWidth, std::min(sizeHint().height() + 40, maximumHeight()));
}

void AdhocTaskDialog::tryRun() {
    AdhocRunRequest next = request_;
    const auto checkOutput = [this, &next]() -> std::optional<std::string> {
        if (!output_) return std::nullopt;
        next.outputTable = trimmed(output_->text());
        next.name = next.outputTable;
        if (next.outputTable.empty()) return std::string("Enter an output table name");
        return std::nullopt;
    };
    const auto checkForm = [this, &next] { return form_.capture ? form_.capture(next) : std::nullopt; };
    // Benford names its field before its output; the other kinds the other way round.
    const bool fieldFirst = next.kind->type == TaskType::benfordAnalysis;
    std::optional<std::string> refused = fieldFirst ? checkForm() : checkOutput();
    if (!refused) refused = fieldFirst ? checkOutput() : checkForm();
    if (refused) {
        MessageBar::show(parentWidget() ? parentWidget()->window() : this, qs(*refused), MessageBar::Kind::warning, 4000);
        return;
    }
    request_ = std::move(next);
    emit runRequested();
}

AdhocForm makeCountForm(const AdhocRunRequest& base, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* form = new QFormLayout(widget);
    QLineEdit* filter = addFilterField(*form, base, widget);
    return {widget, [filter](AdhocRunRequest& run) -> std::optional<std::string> {
                run.filter = trimmed(filter->text());
                return std::nullopt;
            }};
}

AdhocForm makeTotalForm(const AdhocRunRequest& base, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* form = new QFormLayout(widget);
    auto* list = new QListWidget(widget);
    list->setObjectName(QStringLiteral("adhocTotalFields"));
    for (const auto& field : base.fields) {
        if (!isNumeric(field)) continue;
        auto* item = new QListWidgetItem(qs(field.toString()), list);
        item->setData(Qt::UserRole, qs(field.name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    form->addRow(QStringLiteral("Fields to total"), list);
    QLineEdit* filter = addFilterField(*form, base, widget);
    return {widget, [list, filter](AdhocRunRequest& run) -> std::optional<std::string> {
                QStringList chosen;
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->checkState() == Qt::Checked) chosen << list->item(i)->data(Qt::UserRole).toString();
                if (chosen.isEmpty()) return "Select at least one numeric field to total";
                run.inputData = chosen.join(QLatin1Char(',')).toStdString();
                run.filter = trimmed(filter->text());
                return std::nullopt;
            }};
}

AdhocForm makeStatisticsForm(const AdhocRunRequest& base, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* form = new QFormLayout(widget);
    QComboBox* field = numericFieldChooser(base, "adhocStatisticsField", widget);
    field->insertItem(0, QStringLiteral("Select a field"), QString());
    field->setCurrentIndex(0);
    form->addRow(QStringLiteral("Field"), field);
    QLineEdit* filter = addFilterField(*form, base, widget);
    return {widget, [field, filter](AdhocRunRequest& run) -> std::optional<std::string> {
                const std::string name = trimmed(field->currentData().toString());
                if (name.empty()) return "Select a numeric field for statistics";
                run.inputData = name;
                run.filter = trimmed(filter->text());
                return std::nullopt;
            }};
}

AdhocForm makeBenfordForm(const AdhocRunRequest& base, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* form = new QFormLayout(widget);
    QComboBox* field = numericFieldChooser(base, "adhocBenfordField", widget);
    form->addRow(QStringLiteral("Field to analyze"), field);
    auto* digits = new QSpinBox(widget);
    digits->setObjectName(QStringLiteral("adhocBenfordDigits"));
    digits->setRange(1, 3);
    form->addRow(QStringLiteral("Leading digits"), digits);
    const bool numeric = field->count() > 0;
    if (!numeric) form->addRow(new QLabel(QStringLiteral("This table has no numeric field to analyze."), widget));
    return {widget,
            [field, digits](AdhocRunRequest& run) -> std::optional<std::string> {
                const std::string name = trimmed(field->currentData().toString());
                if (name.empty()) return "Select a numeric field to analyze";
                run.inputData = encodeBenfordInputData(name, digits->value());
                return std::nullopt;
            },
            numeric};
}

AdhocForm makeCommentsForm(const AdhocRunRequest& base, DatabaseWorker& worker, const std::string& dbPath,
                           QWidget* parent) {
    FieldVariableContext context;
    context.fields = base.fields;
    context.projectPath = dbPath;
    context.database = &worker;
    auto* editor = new CommentsEditor(QString(), context, parent);
    return {editor, [editor](AdhocRunRequest& run) -> std::optional<std::string> {
                const std::string text = editor->text().toStdString();
                if (config_text::trim(text).empty()) return "Enter at least one line of comment text";
                run.inputData = text;
                return std::nullopt;
            }};
}

}  // namespace fernhollow::ui
