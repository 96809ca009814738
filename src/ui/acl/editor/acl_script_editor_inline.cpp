/*
 * Loads a stored script in the background, splits it into a header line and a body, and shows only
 * the body for editing. Saving joins the two again and writes them in the background. A generation
 * counter, raised by each load and by closeScript, tells a finishing task whether its script is
 * still the one on view. Three flags separate the user's edits from text set by the code, so that
 * unsaved_ and the changed signal reflect only real edits.
 */
#include "ui/acl/editor/acl_script_editor_inline.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/acl/acl_project_parser.h"
#include "core/acl/acl_script_edit_text.h"
#include "ui/acl/editor/acl_view_header.h"
#include "ui/worker/background_task.h"
#include "ui/shell/message_bar.h"

namespace fernhollow::ui {

AclScriptEditorInline::AclScriptEditorInline(QWidget* parent) : QWidget(parent), pages_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("aclScriptEditor"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pages_);
    // Page 0 is the spinner shown during a load, with no text and no close button; page 1 is the
    // editor.
    pages_->addWidget(newAclViewNotice(pages_, QString(), QString(), {}));

    auto* editorPage = new QWidget(pages_);
    auto* layout = new QVBoxLayout(editorPage);
    layout->setContentsMargins(16, 12, 16, 12);
    title_ = addAclViewHeader(*layout, editorPage, QStringLiteral("code"), QString(), [this] { emit closeRequested(); });
    text_ = new QPlainTextEdit(editorPage);
    text_->setObjectName(QStringLiteral("aclScriptText"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(12);
    text_->setFont(mono);
    text_->setPlaceholderText(QStringLiteral("Enter your ACL script code here..."));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // textChanged also fires when the code sets the text, which is why onTextEdited checks
    // applyingText_.
    connect(text_, &QPlainTextEdit::textChanged, this, &AclScriptEditorInline::onTextEdited);
    layout->addWidget(text_, 1);
    pages_->addWidget(editorPage);
    pages_->setCurrentIndex(1);
}

void AclScriptEditorInline::openScript(const std::string& projectPath, const std::string& scriptName) {
    // Opening the script already on view must not load it again, as that would throw away unsaved
    // edits.
    if (projectPath == projectPath_ && scriptName == scriptName_) return;
    projectPath_ = projectPath;
    scriptName_ = scriptName;
    title_->setText(QStringLiteral("Edit ACL Script: ") + QString::fromStdString(scriptName_));
    load();
}

void AclScriptEditorInline::closeScript() {
    ++generation_;  // a read still under way is dropped
    // With path and name empty, openScript no longer takes the same script for the one on view and
    // reads it again.
    projectPath_.clear();
    scriptName_.clear();
    headerLine_.reset();
    unsaved_ = false;
    loading_ = false;
    // unsaved_ and loading_ are already false here, so this flag alone keeps clear() from being
    // taken for a user's edit.
    applyingText_ = true;
    text_->clear();
    applyingText_ = false;
}

// Drops the unsaved mark straight away, so any question about unsaved edits has to be asked before
// a script is opened.
void AclScriptEditorInline::load() {
    const int generation = ++generation_;
    loading_ = true;
    unsaved_ = false;
    pages_->setCurrentIndex(0);
    const std::string path = projectPath_;
    const std::string name = scriptName_;
    // A script that cannot be read opens empty, without a message.
    runInBackground<AclScriptEditText>(
        this, [path, name] { return AclScriptEditText::fromStored(AclProjectParser::getScriptContent(path, name).value_or("")); },
        [this, generation](AclScriptEditText loaded) {
            if (generation != generation_) return;  // another script was opened meanwhile
            // Kept aside because the user sees only the body; save() puts it back in front.
            headerLine_ = loaded.headerLine;
            applyingText_ = true;
            text_->setPlainText(QString::fromStdString(loaded.body));
            applyingText_ = false;
            loading_ = false;
            pages_->setCurrentIndex(1);
        });
}

void AclScriptEditorInline::onTextEdited() {
    // Once unsaved_ is set, further typing emits nothing, so changed comes once until a load or a
    // save clears the mark.
    if (applyingText_ || unsaved_ || loading_) return;
    unsaved_ = true;
    emit changed();
}

void AclScriptEditorInline::message(const QString& text, bool success) {
    if (!isVisible()) return;
    MessageBar::show(window(), text, success ? MessageBar::Kind::success : MessageBar::Kind::error);
}

void AclScriptEditorInline::save(std::function<void(bool)> done) {
    auto finish = [done](bool saved) {
        if (done) done(saved);
    };
    // During a load the text box does not yet hold the new script, and writing it would put the
    // wrong text under the new name. `done` is called at once in this case.
    if (!hasScript() || loading_) return finish(false);
    const AclScriptEditText edited{headerLine_, text_->toPlainText().toStdString()};
    const std::string path = projectPath_;
    const std::string name = scriptName_;
    // Only read, not raised: a save does not invalidate anything, it just needs to know later
    // whether the same load is still on view.
    const int generation = generation_;
    struct Outcome {
        bool written = false;
        std::string error;
    };
    runInBackground<Outcome>(
        this,
        [path, name, stored = edited.toStored()] {
            // An exception is turned into an Outcome on the worker, so its text can be shown on
            // the UI thread. One with an empty text still counts as a failure, because written is
            // false.
            try {
                return Outcome{AclProjectParser::saveScript(path, name, stored), {}};
            } catch (const std::exception& e) {
                return Outcome{false, e.what()};
            }
        },
        [this, generation, name, body = edited.body, finish](Outcome outcome) {
            const QString quoted = QStringLiteral("\"") + QString::fromStdString(name) + QStringLiteral("\"");
            if (!outcome.error.empty()) {
                message(QStringLiteral("Error saving script: ") + QString::fromStdString(outcome.error), false);
                return finish(false);
            }
            if (!outcome.written) {
                message(QStringLiteral("Error saving script ") + quoted, false);
                return finish(false);
            }
            message(QStringLiteral("Script ") + quoted + QStringLiteral(" saved successfully"), true);
            // Edits made while the write ran are still unsaved.
            if (generation == generation_ && text_->toPlainText().toStdString() == body) unsaved_ = false;
            if (!onSaved_) return finish(true);
            // `done` waits until the host calls the function passed here, so a host that never
            // calls it leaves the save without an answer.
            onSaved_([finish] { finish(true); });
        });
}

}  // namespace fernhollow::ui
