#include "ui/viewer/adhoc_task_dialog.h"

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
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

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
    // As tall as the editor wants, up to the cap; the scroll area takes what does not fit.
    const int wanted = sizeHint().height() - scroll->sizeHint().height() + form_.widget->sizeHint().height() + 16;
    resize(kind.maxWidth, std::min(wanted, maximumHeight()));
    // Run has the focus first, so no field opens its suggestions before the user starts typing.
    run_->setFocus();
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
    const auto checkForm = [this, &next] {
        return ViewTablesAdhoc::applyCapture(next, form_.capture ? form_.capture() : std::map<std::string, std::string>{});
    };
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

}  // namespace fernhollow::ui
