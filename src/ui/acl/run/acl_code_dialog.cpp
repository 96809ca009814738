/*
 * Shows the script generated for the canvas flow and passes it on, either stored in the project
 * under a name or run through a callback of the page. The text is generated before a dialog
 * exists, so a failure ends in a message bar alone. Both action buttons close the code dialog
 * first and then act, which puts later questions and messages over the parent widget. A save goes
 * from the name question through a lookup of the project's scripts, with an overwrite question if
 * the name is taken, to the write and the reload.
 */
#include "ui/acl/run/acl_code_dialog.h"

#include <algorithm>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "core/acl/acl_project_parser.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

QString quoted(const QString& name) { return QStringLiteral("\"") + name + QStringLiteral("\""); }

QFont scriptFont() {
    QFont font(QStringLiteral("Courier New"), 14);
    font.setStyleHint(QFont::TypeWriter);
    // QFont holds only what was asked for, while QFontInfo tells which font was really matched. If
    // Courier New was replaced by a proportional font, the system's fixed font is used, and its
    // own size has to be set to 14 again.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(14);
    }
    return font;
}

QPushButton* button(QWidget* parent, const QString& text, const QString& objectName, const QString& icon = {}) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    // Push buttons in a QDialog are auto-default, so without this Enter in the name field would
    // press one of them.
    b->setAutoDefault(false);
    if (!icon.isEmpty()) b->setIcon(IconFont::icon(icon, Theme::instance().color(ColorRole::icon), 18));
    return b;
}

void storeScript(QWidget* where, const AclCodeDialogContext& context, const std::string& name, const std::string& text) {
    const QString shown = QString::fromStdString(name);
    if (AclProjectParser::saveScript(context.input.projectPath, name, text)) {
        // The lists are reloaded only after a successful write; a failed save leaves them as they
        // are.
        if (context.reload) context.reload();
        MessageBar::show(where, QStringLiteral("Script ") + quoted(shown) + QStringLiteral(" saved successfully"),
                         MessageBar::Kind::success, 4000);
    } else {
        MessageBar::show(where, QStringLiteral("Error saving script ") + quoted(shown), MessageBar::Kind::error, 4000);
    }
}

}  // namespace

// Only the viewText form is kept, so the text on display is also the text saveAsScript stores.
AclCodeDialog::AclCodeDialog(std::string script, AclCodeDialogContext context, QWidget* parent)
    : QDialog(parent), shown_(acl_run::AclFlowScript::viewText(script)), context_(std::move(context)) {
    auto* column = beginDialog(this, QStringLiteral("aclCodeDialog"), QStringLiteral("Generated ACL Code"));
    view_ = new QPlainTextEdit(QString::fromStdString(shown_), this);
    view_->setObjectName(QStringLiteral("aclCodeView"));
    view_->setReadOnly(true);
    // setReadOnly chooses interaction flags of its own, so these have to be set after it.
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setFont(scriptFont());
    view_->setFrameShape(QFrame::StyledPanel);
    column->addWidget(view_, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* close = button(this, QStringLiteral("Close"), QStringLiteral("closeButton"));
    auto* save = button(this, QStringLiteral("Save As ACL Script"), QStringLiteral("saveAsAclScriptButton"),
                        QStringLiteral("save"));
    auto* run = button(this, QStringLiteral("Run in ACL"), QStringLiteral("runInAclButton"),
                       QStringLiteral("play_arrow"));
    row->addWidget(close);
    row->addWidget(save);
    row->addWidget(run);
    column->addLayout(row);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] {
        // The local button named close hides the member function, hence the qualified call. With
        // WA_DeleteOnClose the deletion waits for the event loop, so the members can still be read
        // after closing.
        QDialog::close();
        saveAsScript();
    });
    connect(run, &QPushButton::clicked, this, [this] {
        QDialog::close();
        if (context_.run) context_.run();
    });
    if (parent) {
        // Takes 80% of the parent's window but at least 480 by 360: a window of 1000 by 400 gives
        // 800 by 360, since 320 is under the floor. Multiplying before dividing matters, as 8 / 10
        // alone is 0 in integers.
        const QSize area = parent->window()->size();
        resize(std::max(480, area.width() * 8 / 10), std::max(360, area.height() * 8 / 10));
    }
}

void AclCodeDialog::generateAndShow(QWidget* parent, AclCodeDialogContext context) {
    std::string script;
    try {
        script = acl_run::AclFlowScript::generate(context.input);
    } catch (const acl_run::AclFlowScriptUnavailable& unavailable) {
        // Caught ahead of std::exception so that this failure keeps its own wording, with the
        // added "Exception: ".
        MessageBar::show(parent, QStringLiteral("Error generating ACL code: Exception: ") +
                                     QString::fromUtf8(unavailable.what()),
                         MessageBar::Kind::error, 4000);
        return;
    } catch (const std::exception& error) {
        MessageBar::show(parent, QStringLiteral("Error generating ACL code: ") + QString::fromUtf8(error.what()),
                         MessageBar::Kind::error, 4000);
        return;
    }
    auto* dialog = new AclCodeDialog(std::move(script), std::move(context), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the dialog lives on the heap and deletes itself when closed.
    dialog->open();
}

void AclCodeDialog::saveAsScript() {
    // The questions and messages that follow belong to the page once this dialog has gone.
    QPointer<QWidget> where(parentWidget());
    auto* ask = new SaveAclScriptDialog(where);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    // Copies, because this dialog is already closing and will be gone by the time the user has
    // entered a name.
    const AclCodeDialogContext context = context_;
    const std::string text = shown_;
    connect(ask, &QDialog::accepted, ask, [ask, where, context, text] {
        const std::string name = ask->name().toStdString();
        // Without a project there is nowhere to store the script, and without the page nowhere to
        // report, so the save ends silently.
        if (context.input.projectPath.empty() || !where) return;
        const auto names = AclProjectParser::getScriptNames(context.input.projectPath);
        // The comparison is exact, case included; a name that is not found is stored without a
        // further question.
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            storeScript(where, context, name, text);
            return;
        }
        askDestructive(where, QStringLiteral("scriptExistsDialog"), QStringLiteral("Script Already Exists"),
                       QStringLiteral("A script named ") + quoted(QString::fromStdString(name)) +
                           QStringLiteral(" already exists. Do you want to overwrite it?"),
                       QStringLiteral("Overwrite"), QStringLiteral("overwriteButton"),
                       [where, context, name, text] {
                           // The page may have gone while the question was open, so the guarded
                           // pointer is tested again.
                           if (where) storeScript(where, context, name, text);
                       });
    });
    ask->open();
}

SaveAclScriptDialog::SaveAclScriptDialog(QWidget* parent) : QDialog(parent) {
    auto* column = beginDialog(this, QStringLiteral("saveAclScriptDialog"), QStringLiteral("Save As Script"), 420);
    column->addWidget(new QLabel(QStringLiteral("Enter a name for the script:"), this));
    auto* label = new QLabel(QStringLiteral("Script Name"), this);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("scriptNameField"));
    field_->setPlaceholderText(QStringLiteral("Enter script name"));
    label->setBuddy(field_);
    column->addWidget(label);
    column->addWidget(field_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = button(this, QStringLiteral("Cancel"), QStringLiteral("cancelButton"));
    auto* save = button(this, QStringLiteral("Save"), QStringLiteral("saveButton"));
    row->addWidget(cancel);
    row->addWidget(save);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] {
        // A blank name leaves the dialog open: three spaces do nothing, while " Load " is accepted
        // as "Load".
        if (!name().isEmpty()) accept();
    });
    field_->setFocus();
}

// Trimming here gives the Save check and the caller the same text.
QString SaveAclScriptDialog::name() const { return field_->text().trimmed(); }

}  // namespace fernhollow::ui
