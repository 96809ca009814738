/*
 * Renames, duplicates and deletes the flows and scripts stored in an ACL project file, and shows a
 * flow's properties. The operations that change the file ask through a dialog first and write only
 * in the callback that runs once the user confirms. Names are judged by AclProjectNaming, and
 * stored text goes in and out through AclProjectParser. Nothing is kept between calls, so each
 * callback carries its own copies of the path, the names and the caller's functions. A change ends
 * with the caller's reload, and the nameChanged, openFlowDeleted and closeView callbacks tell the
 * caller that the item it has open was affected.
 */
#include "ui/acl/project/acl_project_operations.h"

#include <iostream>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/acl/acl_project_naming.h"
#include "core/acl/acl_project_parser.h"
#include "core/acl/acl_project_summaries.h"
#include "ui/acl/project/acl_messages.h"
#include "ui/acl/project/acl_name_dialog.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "ui/sidebar/sidebar_menu_entry.h"

namespace fernhollow::ui {
namespace {

using namespace acl_messages;
using Names = std::vector<std::string>;

// What a flow or a script is called in the name dialogs' error lines.
struct ItemWords {
    QString empty;
    QString taken;
};
const ItemWords kFlowWords{QStringLiteral("Flow name cannot be empty"), QStringLiteral("Flow name already exists")};
const ItemWords kScriptWords{QStringLiteral("Script name cannot be empty"), QStringLiteral("Script name already exists")};

// Builds the check for a name dialog: it returns the error line, or an empty string when the name
// can be used. `taken` is the list read when the dialog is created, so checking typed text does
// not read the file again. Only the rename gives ownName, which lets the check tell the item's
// present name from the others in the list.
std::function<QString(const QString&)> nameProblem(const ItemWords& words, Names taken,
                                                   std::optional<std::string> ownName = std::nullopt) {
    // `words` is captured by value although the parameter is a reference, and the names are moved
    // in, so the check owns what it uses and can outlive this call.
    return [words, taken = std::move(taken), ownName](const QString& text) {
        switch (AclProjectNaming::check(text.toStdString(), taken, ownName)) {
            case AclProjectNaming::Problem::empty: return words.empty;
            case AclProjectNaming::Problem::taken: return words.taken;
            case AclProjectNaming::Problem::none: break;
        }
        return QString();
    };
}

// What differs between duplicating a flow and duplicating a script: three parser functions and the
// texts. duplicate() is written once against these fields.
struct CopyKind {
    Names (*names)(const std::string&);
    // Takes the project path and the item's name. An empty result means there is no text to copy,
    // and the duplication stops before a dialog opens.
    std::optional<std::string> (*read)(const std::string&, const std::string&);
    // Takes path, new name and text, in that order; all three are strings, so a swapped pair would
    // still compile. False leads to the `failed` message, an exception to errorPrefix with its
    // text.
    bool (*store)(const std::string&, const std::string&, const std::string&);
    // Held by reference, so the words must live as long as the kind does; both are constants at
    // namespace scope here.
    const ItemWords& words;
    QString dialogTitle;
    QString fieldLabel;
    QString hint;
    QString notRead;   // "Could not read flow " ...
    QString failed;    // "Failed to duplicate flow"
    QString done;      // "Flow duplicated as "
    QString errorPrefix;
};

// Both duplicators: read the stored text, ask a free name, store the text under it.
void duplicate(QWidget* window, const AclProjectPath& projectPath, const std::string& name, AclReload reload,
               const CopyKind& kind) {
    if (missing(projectPath)) return warning(window, QStringLiteral("No ACL project is open"));
    // Copied because the callback can run after this call has returned, when the caller's
    // projectPath may be gone.
    const std::string path = *projectPath;
    try {
        // Read before the question, so the duplicate gets the text as it was stored when the
        // dialog opened.
        const auto text = kind.read(path, name);
        if (!text) return error(window, kind.notRead + quoted(name));
        const Names taken = kind.names(path);
        // The callback keeps a reference to `kind`, which holds only because kFlowCopy and
        // kScriptCopy live until the program ends. A CopyKind built on the caller's stack would be
        // gone by the time the user confirms.
        AclNameDialog::ask(window,
                           {kind.dialogTitle, kind.fieldLabel, kind.hint, q(AclProjectNaming::proposeCopyName(name, taken)),
                            QStringLiteral("Create Duplicate")},
                           nameProblem(kind.words, taken), [window, path, text = *text, reload, &kind](const QString& chosen) {
                               // The outer try covers reading the file and opening the dialog; it
                               // no longer applies when the callback runs later, so the write
                               // needs its own.
                               try {
                                   const std::string copy = chosen.toStdString();
                                   if (!kind.store(path, copy, text)) return error(window, kind.failed);
                                   reload();
                                   success(window, kind.done + quoted(copy));
                               } catch (const std::exception& e) {
                                   std::cout << kind.errorPrefix.toStdString() << e.what() << std::endl;
                                   error(window, kind.errorPrefix + QString::fromUtf8(e.what()));
                               }
                           });
    } catch (const std::exception& e) {
        std::cout << kind.errorPrefix.toStdString() << e.what() << std::endl;
        error(window, kind.errorPrefix + QString::fromUtf8(e.what()));
    }
}

// Filled by position: names, read, store, words, then seven texts in the order of CopyKind's
// fields. The texts share one type, so two in the wrong order compile and only show as wrong
// wording. Those that get a name or an exception text appended end in a space.
const CopyKind kFlowCopy{&AclProjectParser::getFlowNames,
                         &AclProjectParser::getFlowJson,
                         &AclProjectParser::saveFlow,
                         kFlowWords,
                         QStringLiteral("Duplicate Flow"),
                         QStringLiteral("Flow Name"),
                         QStringLiteral("Enter flow name"),
                         QStringLiteral("Could not read flow "),
                         QStringLiteral("Failed to duplicate flow"),
                         QStringLiteral("Flow duplicated as "),
                         QStringLiteral("Error duplicating flow: ")};
const CopyKind kScriptCopy{&AclProjectParser::getScriptNames,
                           &AclProjectParser::getScriptContent,
                           &AclProjectParser::saveScript,
                           kScriptWords,
                           QStringLiteral("Duplicate Script"),
                           QStringLiteral("Script Name"),
                           QStringLiteral("Enter script name"),
                           QStringLiteral("Could not read script "),
                           QStringLiteral("Failed to duplicate script"),
                           QStringLiteral("Script duplicated as "),
                           QStringLiteral("Error duplicating script: ")};

QString deleteQuestion(const QString& kind, const std::string& name) {
    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a flow named "%2" would itself be taken for a marker.
    return QStringLiteral("Are you sure you want to delete the %1 %2?\n\nThis action cannot be undone.").arg(kind, quoted(name));
}

}  // namespace

// Renames by storing the text under the new name and deleting the old block. Renaming "A" to "B"
// reads A, saves B, deletes A, reloads, and calls nameChanged("B") if A was the open flow.
// openFlowName is copied into the callback, so it means the flow that was open when the dialog was
// requested.
void AclFlowRenamer::renameFlow(QWidget* window, const AclProjectPath& projectPath, const std::string& flowName,
                                AclReload reload, const std::optional<std::string>& openFlowName,
                                std::function<void(const std::string&)> nameChanged) {
    if (missing(projectPath)) return error(window, QStringLiteral("No ACL project is open."));
    const std::string path = *projectPath;
    auto* dialog = AclNameDialog::ask(
        window, {QStringLiteral("Rename Flow"), QStringLiteral("New Flow Name"), QString(), q(flowName), QStringLiteral("Rename")},
        nameProblem(kFlowWords, AclProjectParser::getFlowNames(path), flowName),
        [window, path, flowName, reload, openFlowName, nameChanged](const QString& chosen) {
            const std::string newName = chosen.toStdString();
            // Read only after the user confirms, so a change stored while the dialog was open is
            // carried over to the new name.
            const auto text = AclProjectParser::getFlowJson(path, flowName);
            if (!text) return error(window, QStringLiteral("Error: Flow not found"));
            // Stored under the new name before the old block goes, so a failed write loses nothing.
            const bool moved = newName == flowName
                                   ? AclProjectParser::saveFlow(path, newName, *text)
                                   : AclProjectParser::saveFlow(path, newName, *text) &&
                                         AclProjectParser::deleteFlow(path, flowName);
            // Runs before the result is examined, so the lists match the file after a failure too.
            reload();
            if (!moved) return error(window, QStringLiteral("Error renaming flow ") + quoted(flowName));
            // An empty openFlowName compares unequal to any string, so with no flow open nothing
            // is reported.
            if (openFlowName == flowName && nameChanged) nameChanged(newName);
            success(window, QStringLiteral("Flow renamed to ") + quoted(newName));
        });
    dialog->setObjectName(QStringLiteral("renameFlowDialog"));
}

void AclFlowDuplicator::duplicateFlow(QWidget* window, const AclProjectPath& projectPath, const std::string& flowName,
                                      AclReload reload) {
    duplicate(window, projectPath, flowName, std::move(reload), kFlowCopy);
}

void AclScriptDuplicator::duplicateScript(QWidget* window, const AclProjectPath& projectPath,
                                          const std::string& scriptName, AclReload reload) {
    duplicate(window, projectPath, scriptName, std::move(reload), kScriptCopy);
}

void AclFlowProperties::showFlowProperties(QWidget* window, const AclProjectPath& projectPath, const std::string& flowName) {
    if (missing(projectPath)) return error(window, QStringLiteral("No ACL project is open."));
    QString text;
    // The whole text is prepared before any widget exists, so a flow that is missing or cannot be
    // decoded gives an error message and no half-filled dialog.
    try {
        const auto stored = AclProjectParser::getFlowJson(*projectPath, flowName);
        if (!stored) return error(window, QStringLiteral("Flow not found"));
        text = q(AclProjectSummaries::flowPropertiesText(flowName, AclProjectParser::decodeFlowJsonString(*stored)));
    } catch (const std::exception& e) {
        return error(window, QStringLiteral("Error loading flow properties: ") + QString::fromUtf8(e.what()));
    }
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("flowPropertiesDialog"));
    // open() below returns at once and nobody keeps the pointer, so the dialog has to delete
    // itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Flow Properties"));
    dialog->resize(420, 260);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(QStringLiteral("Flow Properties"), dialog);
    heading->setFont(Theme::font(TextStyle::titleMedium));
    layout->addWidget(heading);
    auto* body = new QPlainTextEdit(text, dialog);
    body->setObjectName(QStringLiteral("flowPropertiesText"));
    body->setReadOnly(true);
    layout->addWidget(body);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("closeButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog->open();
}

// Asks, then deletes the flow's block from the file. openFlowDeleted is called only after the
// delete succeeded and only if that flow was the open one, so a failed write leaves the open flow
// alone.
void AclFlowDeleter::deleteFlow(QWidget* window, const AclProjectPath& projectPath, const std::string& flowName,
                                AclReload reload, const std::optional<std::string>& openFlowName,
                                std::function<void()> openFlowDeleted) {
    if (missing(projectPath)) return error(window, QStringLiteral("No ACL project is open."));
    const std::string path = *projectPath;
    auto* dialog = ConfirmDialog::ask(
        window, QStringLiteral("Delete Flow"), deleteQuestion(QStringLiteral("flow"), flowName), QStringLiteral("Delete"), true,
        [window, path, flowName, reload, openFlowName, openFlowDeleted] {
            try {
                if (!AclProjectParser::deleteFlow(path, flowName)) {
                    return error(window, QStringLiteral("Error deleting flow: the project file could not be written"));
                }
                // Comes before the reload, so the caller has let go of the deleted flow when its
                // lists are refilled.
                if (openFlowName == flowName && openFlowDeleted) openFlowDeleted();
                reload();
                success(window, QStringLiteral("Flow %1 deleted").arg(quoted(flowName)));
            } catch (const std::exception& e) {
                error(window, QStringLiteral("Error deleting flow: ") + QString::fromUtf8(e.what()));
            }
        });
    dialog->setObjectName(QStringLiteral("deleteFlowDialog"));
}

// `remove` comes before `duplicate` in the parameters, but the menu shows Duplicate above Delete.
// All four callbacks have the same type, so the compiler will not notice swapped arguments.
QMenu* AclScriptContextMenu::show(QWidget* window, const QPoint& globalPosition, std::function<void()> run,
                                  std::function<void()> edit, std::function<void()> remove,
                                  std::function<void()> duplicate) {
    auto* menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("aclScriptMenu"));
    // popup() does not wait for a choice, and the menu deletes itself on closing, so the returned
    // pointer is good only while the menu is open.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addSidebarMenuEntry(*menu, window, QStringLiteral("Run"), QStringLiteral("play_arrow"), QStringLiteral("menuRun"), run);
    addSidebarMenuEntry(*menu, window, QStringLiteral("Edit"), QStringLiteral("edit"), QStringLiteral("menuEdit"), edit);
    addSidebarMenuEntry(*menu, window, QStringLiteral("Duplicate"), QStringLiteral("content_copy"),
                        QStringLiteral("menuDuplicate"), duplicate);
    addSidebarMenuEntry(*menu, window, QStringLiteral("Delete"), QStringLiteral("delete"), QStringLiteral("menuDelete"),
                        remove, true);
    menu->popup(globalPosition);
    return menu;
}

void deleteAclScript(QWidget* window, const std::string& scriptName, const AclProjectPath& projectPath,
                     const std::optional<std::string>& scriptOnView, UiViewMode viewMode, std::function<void()> closeView,
                     AclReload reload) {
    // Returns without a message when no project is open, unlike deleteFlow.
    if (missing(projectPath)) return;
    const std::string path = *projectPath;
    auto* dialog = ConfirmDialog::ask(
        window, QStringLiteral("Delete Script"), deleteQuestion(QStringLiteral("script"), scriptName), QStringLiteral("Delete"),
        true, [window, path, scriptName, scriptOnView, viewMode, closeView, reload] {
            try {
                if (!AclProjectParser::deleteScript(path, scriptName)) {
                    return error(window, QStringLiteral("Error deleting script ") + quoted(scriptName));
                }
                // Both conditions use values copied when the question was asked. The view is
                // closed only if it showed this script as code; a script that is current behind
                // another view mode does not trigger closeView.
                if (scriptOnView == scriptName && viewMode == UiViewMode::ViewCode && closeView) closeView();
                reload();
                success(window, QStringLiteral("Script %1 deleted successfully").arg(quoted(scriptName)));
            } catch (const std::exception& e) {
                error(window, QStringLiteral("Error deleting script: ") + QString::fromUtf8(e.what()));
            }
        });
    dialog->setObjectName(QStringLiteral("deleteScriptDialog"));
}

}  // namespace fernhollow::ui
