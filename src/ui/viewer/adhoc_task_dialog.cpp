/*
 * Builds the modal window in which one ad-hoc task is set up for the viewed table, from a kind
 * that supplies texts and size limits and a form that supplies the editor. The two free functions
 * make the rows above and below the form. The constructor lays everything out and keeps the
 * request; Run then leads to tryRun, which gathers the output name and the form's captured values,
 * checks them and stores the finished request before it signals. The dialog neither runs the task
 * nor closes itself after Run, so both are left to whoever receives the signal.
 */
#include "ui/viewer/adhoc_task_dialog.h"
#include "ui/shell/qt_text.h"

#include <algorithm>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/editors/task_edit_popup_header.h"
#include "ui/formula/field_variable_picker_dialog.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {


}  // namespace

QWidget* adhocSourceAndNote(const AdhocTaskKind& kind, const std::string& table) {
    auto* lines = new QWidget;
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    if (kind.type != TaskType::comments && !kind.title.empty()) {
        auto* source = new QLabel(QStringLiteral("Source table: ") + qs(table));
        source->setObjectName(QStringLiteral("adhocSourceTable"));
        column->addWidget(source);
    }
    if (!kind.note.empty()) {
        auto* note = new QLabel(qs(kind.note));
        note->setObjectName(QStringLiteral("adhocNote"));
        note->setWordWrap(true);
        note->setFont(Theme::font(TextStyle::bodySmall));
        note->setStyleSheet(
            QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant))));
        column->addWidget(note);
    }
    // The layout's count tells whether a label was added. A returned widget has no parent yet, so
    // the caller must place it in a layout or own it; the unused one is deleted here because
    // nothing else would free it.
    if (column->count() > 0) return lines;
    delete lines;
    return nullptr;
}

QWidget* adhocOutputNameRow(const AdhocTaskKind& kind, const std::string& table, QLineEdit* field,
                            const FieldVariableContext& variables) {
    auto* row = new QWidget;
    auto* form = new QFormLayout(row);
    form->setContentsMargins(0, 0, 0, 0);
    field->setObjectName(QStringLiteral("adhocOutputName"));
    field->setPlaceholderText(qs(kind.outputHintFor(table)));
    field->setToolTip(qs(kind.outputHintFor(table)));
    new FieldVariableF2Scope(field, variables, true, false);
    form->addRow(qs(kind.outputLabel), field);
    return row;
}

AdhocTaskDialog::AdhocTaskDialog(const AdhocTaskKind& kind, AdhocRunRequest base, AdhocForm form,
                                 std::optional<std::string> defaultOutputName, FieldVariableContext variables,
                                 QWidget* parent)
    : QDialog(parent), request_(std::move(base)), form_(std::move(form)) {
    setObjectName(QStringLiteral("adhocTaskDialog"));
    setModal(true);
    // Closing destroys the dialog, so a caller has to take what it needs from request() before
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(qs(kind.name));
    auto* layout = new QVBoxLayout(this);
    const std::string title = kind.titleFor(request_.viewedTable);
    // A kind without a title (Sample) brings its own header and no "Source table" line.
    if (!title.empty()) layout->addWidget(new TaskEditPopupHeader(kind.type, qs(title), this));
    if (QWidget* lines = adhocSourceAndNote(kind, request_.viewedTable)) layout->addWidget(lines);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form_.widget);
    layout->addWidget(scroll, 1);
    // An absent default name means the task asks for no output name: output_ stays null and tryRun
    // passes nullopt on. An empty string still creates the field.
    if (defaultOutputName) {
        output_ = new QLineEdit(qs(*defaultOutputName));
        layout->addWidget(adhocOutputNameRow(kind, request_.viewedTable, output_, variables));
        if (form_.followOutputName) form_.followOutputName(output_);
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

    // Within the window it opens over (the screen when it has none); the scroll area takes the rest.
    const QSize room =
        parent ? parent->window()->size() : QGuiApplication::primaryScreen()->availableGeometry().size();
    // With a 1000 by 800 parent window, a maxWidth of 1200 and a heightFraction of 0.75, the cap
    // is 968 by 600.
    setMaximumSize(std::min(kind.maxWidth, room.width() - 32), static_cast<int>(room.height() * kind.heightFraction));
    // As tall as the editor wants, up to the cap; the scroll area takes what does not fit.
    const int wanted = sizeHint().height() - scroll->sizeHint().height() + form_.widget->sizeHint().height() + 16;
    // The scroll area's own hint is swapped for the form's, so the height follows the content.
    // With hints of 400 for the dialog, 200 for the scroll area and 500 for the form, 716 is
    // wanted, and a cap of 600 wins.
    resize(maximumWidth(), std::min(wanted, maximumHeight()));
    // Run has the focus first, so no field opens its suggestions before the user starts typing.
    run_->setFocus();
}

// Works on a copy, so a refused attempt leaves request_ as it was and Run can be pressed again.
// The form's own problem is asked for only when prepareRun raised nothing, so one message shows at
// a time.
void AdhocTaskDialog::tryRun() {
    AdhocRunRequest next = request_;
    const std::optional<std::string> output =
        output_ ? std::optional<std::string>(output_->text().toStdString()) : std::nullopt;
    std::optional<std::string> refused =
        ViewTablesAdhoc::prepareRun(next, output, form_.capture ? form_.capture() : std::map<std::string, std::string>{});
    if (!refused && form_.problem) refused = form_.problem();
    if (refused) {
        MessageBar::show(parentWidget() ? parentWidget()->window() : this, qs(*refused), MessageBar::Kind::warning, 4000);
        return;
    }
    request_ = std::move(next);
    emit runRequested();
}

}  // namespace fernhollow::ui
