/*
 * Keeps a text form of the reader's definition beside the reader itself. Text flows from the
 * controller through syncFromController(), and in JSON mode back into it through apply(). edited_
 * marks text the user has changed, which an unforced sync leaves alone, and syncing_ marks changes
 * made by the code so they do not count as edits. In ACL mode the text flows one way, and hover
 * changes only move the highlight.
 */
#include "ui/importers/report_definition_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/print_report/print_report_acl_generator.h"
#include "core/print_report/print_report_definition.h"
#include "core/print_report/print_report_source.h"
#include "ui/importers/report_acl_code_view.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/qt_text.h"

namespace fernhollow::ui {

namespace report_definition_editor_detail {

// Used twice in apply(): as the limit in the load options and as the number of lines read from the
// source file.
constexpr int kPreviewLines = 100;

// Shown before the message of a definition that does not read.
const char* const kFormatPrefix = "Format error: ";

}  // namespace report_definition_editor_detail

// In ACL mode reset_ and apply_ stay null, so code shared by both modes must check them. The
// controller is held by reference and must outlive this widget.
ReportDefinitionEditor::ReportDefinitionEditor(ReportReaderController& controller, bool aclMode, QWidget* parent)
    : QWidget(parent), controller_(controller), aclMode_(aclMode) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(aclMode ? "ACL Code Preview" : "Import configuration (JSON)");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titleRow->addWidget(title);
    titleRow->addStretch();
    if (aclMode) {
        // aclCode_ and editor_ point to the same widget here; the typed pointer is kept for
        // showCode().
        aclCode_ = new ReportAclCodeView;
        editor_ = aclCode_;
    } else {
        editor_ = new QPlainTextEdit;
        editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
        editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }
    editor_->setObjectName("reportDefinition");
    auto* copy = new QPushButton(aclMode ? "Copy ACL code" : "Copy JSON");
    copy->setObjectName("reportDefinitionCopy");
    if (aclMode) {
        connect(copy, &QPushButton::clicked, this, [this] {
            // Generated anew rather than taken from the view, which may hold the sentence "Define
            // fields to see ACL code" instead of code.
            QApplication::clipboard()->setText(q(generatePrintReportAclCode(controller_)));
            flash("ACL code copied to clipboard");
        });
    } else {
        reset_ = new QPushButton("Reset");
        reset_->setObjectName("reportDefinitionReset");
        apply_ = new QPushButton("Apply");
        apply_->setObjectName("reportDefinitionApply");
        titleRow->addWidget(reset_);
        titleRow->addWidget(apply_);
        connect(reset_, &QPushButton::clicked, this, [this] { reset(); });
        connect(apply_, &QPushButton::clicked, this, [this] { apply(); });
        connect(copy, &QPushButton::clicked, this, [this] {
            QApplication::clipboard()->setText(editor_->toPlainText());
            flash("JSON copied to clipboard");
        });
        editor_->setPlaceholderText(QString::fromUtf8("Paste print report JSON here, or build fields/filters in the UI…"));
        connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
            // Only the first keystroke after a sync gets past this line; later ones find edited_
            // already set.
            if (syncing_ || edited_) return;
            edited_ = true;
            // Also reveals Reset, because showError() sets its visibility from edited_; that is
            // why the flag is set first.
            showError({});
        });
    }
    titleRow->addWidget(copy);
    layout->addLayout(titleRow);
    if (!aclMode) {
        auto* hint = new QLabel(QString::fromUtf8(
            "Edit JSON or paste a logged IMPORT PRINT REPORT … FROM CONFIG command, then Apply."));
        hint->setWordWrap(true);
        layout->addWidget(hint);
    }
    layout->addWidget(editor_, 1);
    error_ = new QLabel;
    error_->setObjectName("reportDefinitionError");
    error_->setWordWrap(true);
    error_->setStyleSheet("color: #b3261e;");
    error_->hide();
    layout->addWidget(error_);
    // Comes last because it writes to editor_, reset_ and error_, which must all exist by then.
    syncFromController(true);
}

// Without force, JSON that is edited or merely has the focus is left as it is, so a change in the
// reader cannot replace text under the user's cursor. ACL mode ignores force, as its text cannot
// be edited.
void ReportDefinitionEditor::syncFromController(bool force) {
    if (aclMode_) {
        aclText_ = controller_.fields().empty() ? QStringLiteral("Define fields to see ACL code")
                                                : q(generatePrintReportAclCode(controller_));
        refreshHover();
        return;
    }
    if (!force && (edited_ || editor_->hasFocus())) return;
    syncing_ = true;
    const std::string payload = generatePrintReportJsonForConfig(controller_);
    QString text;
    // If the payload cannot be laid out for reading, it is shown as generated.
    try {
        text = q(formatPrintReportJsonForEditor(payload));
        showError({});
    } catch (const std::exception&) {
        text = q(payload);
    }
    // Setting equal text again would reset the cursor, the scroll position and the undo history.
    if (editor_->toPlainText() != text) editor_->setPlainText(text);
    edited_ = false;
    // Needed although showError() handles Reset too: that call ran while edited_ still had its old
    // value.
    reset_->setVisible(false);
    syncing_ = false;
}

void ReportDefinitionEditor::refreshHover() {
    // Does nothing in JSON mode. The stored aclText_ is passed, so moving the pointer does not
    // generate the command again.
    if (aclCode_) aclCode_->showCode(aclText_, controller_.hoveredFieldIndex(), controller_.fields());
}

void ReportDefinitionEditor::reset() { syncFromController(true); }

void ReportDefinitionEditor::apply() {
    using namespace report_definition_editor_detail;
    showError({});
    try {
        // Takes the JSON out of the editor's text, which lets a pasted command serve as well as a
        // bare definition. An exception here or in the load leaves the user's text and edited_
        // untouched, so it can be corrected and applied again.
        const std::string payload = extractPrintReportJsonPayload(editor_->toPlainText().toStdString());
        PrintReportLoadOptions options;
        options.maxPreviewLines = kPreviewLines;
        loadPrintReportFromJson(
            controller_, payload, [](const std::string& path) { return readPrintReportSourceFile(path, kPreviewLines); },
            options);
        syncing_ = true;
        editor_->setPlainText(q(formatPrintReportJsonForEditor(payload)));
        syncing_ = false;
        edited_ = false;
        reset_->setVisible(false);
        flash("Import configuration applied");
    } catch (const PrintReportFormatError& error) {
        // This handler stands before the general one so that format errors get their prefix; other
        // failures show their bare message.
        showError(QString::fromLatin1(kFormatPrefix) + q(error.what()));
    } catch (const std::exception& error) {
        showError(q(error.what()));
    }
}

// An empty text clears the error: it hides the label and removes the red border. Either way Reset
// is shown or hidden to match edited_.
void ReportDefinitionEditor::showError(const QString& text) {
    errorText_ = text;
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
    editor_->setStyleSheet(text.isEmpty() ? QString() : QStringLiteral("QPlainTextEdit { border: 2px solid #b3261e; }"));
    if (reset_) reset_->setVisible(edited_);
}

void ReportDefinitionEditor::flash(const QString& text) {
    if (QWidget* top = window()) MessageBar::show(top, text, MessageBar::Kind::success, 2000);
}

}  // namespace fernhollow::ui
