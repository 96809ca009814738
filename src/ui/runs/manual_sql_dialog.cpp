/*
 * Lets the user type SQL, runs it through the database worker and shows what came of it. Accepting
 * the dialog hands the trimmed text to the runner, whose job fills a shared outcome that the
 * report reads afterwards. The report reloads the page when a project database is set, then opens
 * either the error dialog or the results dialog. The caller's finished callback waits until that
 * dialog is dismissed; after the results, a green message may come first.
 */
#include "ui/runs/manual_sql_dialog.h"
#include "ui/shell/qt_text.h"

#include <memory>

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/run_control/manual_sql_run.h"
#include "ui/runs/run_message.h"
#include "ui/runs/run_dialogs.h"
#include "ui/runs/unified_sql_run.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {


// Reuses openTextDialog with an empty text to get the title, scroll area and OK button, then puts
// one label per result line after the empty label. It finds that label by the dialog's object name
// plus "Text", so the two names must stay in step.
QDialog* openResultsDialog(QWidget* parent, const ManualSqlOutcome& outcome, std::function<void()> closed) {
    using Style = ManualSqlResultLine::Style;
    QStringList lines;
    auto* dialog = openTextDialog(parent, "manualSqlResultsDialog", ManualSqlRun::kResultsTitle, {}, {}, std::move(closed));
    auto* text = dialog->findChild<QLabel*>("manualSqlResultsDialogText");
    auto* layout = qobject_cast<QVBoxLayout*>(text->parentWidget()->layout());
    const int at = layout->indexOf(text);
    const QColor error = Theme::instance().color(ColorRole::error);
    // The index moves ahead of each insert, which keeps the lines in order and above the closing
    // stretch. With the empty label at 0, a first line without a gap lands at 1; a second line
    // with a gap puts its spacing at 2 and its label at 3.
    int index = at;
    for (const auto& line : ManualSqlRun::resultLines(outcome)) {
        if (line.gapAbove > 0) layout->insertSpacing(++index, line.gapAbove);
        auto* label = new QLabel(qs(line.text), text->parentWidget());
        label->setObjectName("manualSqlResultLine");
        // Plain text keeps angle brackets in SQL or data from being read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont font = Theme::font(TextStyle::bodyMedium);
        if (line.style == Style::bold) font.setBold(true);
        if (line.style == Style::errorDetail) font.setPixelSize(12);
        if (line.style == Style::columns) {
            font.setItalic(true);
            font.setPixelSize(11);
        }
        label->setFont(font);
        if (line.style == Style::error || line.style == Style::errorDetail)
            label->setStyleSheet(QString("color: %1;").arg(Theme::css(error)));
        layout->insertWidget(++index, label);
    }
    text->hide();
    dialog->resize(560, 420);
    return dialog;
}

}  // namespace

ManualSqlDialog::ManualSqlDialog(const QString& initialSql, QWidget* parent) : QDialog(parent) {
    setObjectName("manualSqlDialog");
    setWindowTitle(ManualSqlRun::kDialogTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(ManualSqlRun::kDialogTitle, this);
    title->setFont(Theme::font(TextStyle::titleLarge));
    layout->addWidget(title);
    auto* prompt = new QLabel(ManualSqlRun::kPrompt, this);
    QFont promptFont = Theme::font(TextStyle::bodyLarge);
    promptFont.setPixelSize(14);
    promptFont.setWeight(QFont::Medium);
    prompt->setFont(promptFont);
    layout->addWidget(prompt);
    layout->addSpacing(8);
    editor_ = new QPlainTextEdit(initialSql, this);
    editor_->setObjectName("manualSqlEditor");
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    editor_->setFont(mono);
    editor_->setPlaceholderText(ManualSqlRun::kHint);
    editor_->setMinimumSize(700, 400);
    layout->addWidget(editor_, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("manualSqlCancel");
    execute_ = buttons->addButton("Execute", QDialogButtonBox::AcceptRole);
    execute_->setObjectName("manualSqlExecute");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Text of nothing but blanks leaves the dialog open, so an accepted dialog has SQL to run.
    connect(execute_, &QPushButton::clicked, this, [this] {
        if (!trimmedSql().isEmpty()) accept();
    });
    layout->addWidget(buttons);
    editor_->setFocus();
}

QString ManualSqlDialog::trimmedSql() const { return editor_->toPlainText().trimmed(); }

ManualSqlDialog* ManualSqlRunner::showDialog(DatabaseWorker& worker, QWidget* parent, ManualSqlContext context,
                                             const QString& initialSql) {
    auto* dialog = new ManualSqlDialog(initialSql, parent);
    auto* workerPtr = &worker;
    // Closing deletes the dialog through the event loop, later than this signal, so its text can
    // still be read here. The worker is held as a bare pointer and must outlive the dialog.
    QObject::connect(dialog, &QDialog::accepted, parent, [workerPtr, parent, dialog, context] {
        execute(*workerPtr, parent, dialog->trimmedSql().toStdString(), context);
    });
    dialog->open();
    return dialog;
}

void ManualSqlRunner::execute(DatabaseWorker& worker, QWidget* parent, const std::string& sql,
                              ManualSqlContext context, std::function<void()> finished) {
    auto outcome = std::make_shared<ManualSqlOutcome>();
    QPointer<QWidget> guard(parent);
    auto report = [guard, outcome, context, finished] {
        // The reload comes before the check on the parent and does not depend on success: a failed
        // run reloads the page too.
        if (context.projectDatabasePath && context.refresh) context.refresh();
        if (!guard) return;
        auto after = [guard, outcome, finished] {
            if (guard) {
                if (auto success = ManualSqlRun::successMessage(*outcome))
                    showRunMessage(guard, UserMessageKind::success, qs(*success), 3000);
            }
            if (finished) finished();
        };
        if (outcome->failure) {
            // The dialog gets finished directly, not through after, so a failed run shows no
            // success message.
            openTextDialog(guard, "sqlExecutionErrorDialog", ManualSqlRun::kErrorTitle, {},
                           qs(ManualSqlRun::errorDialogText(*outcome->failure)), finished);
            return;
        }
        openResultsDialog(guard, *outcome, after);
    };
    UnifiedSqlRun::start(
        worker, parent,
        [outcome, sql, context](DuckDbManager& manager) {
            *outcome = ManualSqlRun::execute(manager, sql, context.projectDatabasePath, context.aclProjectPath);
            // A run without a result hands on an empty one; the report takes the failure from the
            // shared outcome, not from this value.
            return outcome->result.value_or(SqlRunResult{});
        },
        UnifiedSqlRun::Options{}, [report](const SqlRunResult&) { report(); },
        [finished](const QString&) {
            // No report on this path, so nothing is reloaded here, but the caller still gets its
            // callback.
            if (finished) finished();
        });
}

}  // namespace fernhollow::ui
