#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace fernhollow::ui {

// The code view's editor of an ACL project's script (a ^BATCH block). It reads the script off the
// UI thread, tracks the first edit, and writes the block back through the project parser when the
// page saves; it has no save button of its own.
class AclScriptEditorInline : public QWidget {
    Q_OBJECT
public:
    explicit AclScriptEditorInline(QWidget* parent = nullptr);

    // Another script or project loads afresh; the same one keeps the editor as it is.
    void openScript(const std::string& projectPath, const std::string& scriptName);
    // The editor no longer shows a script: the next open reads it again.
    void closeScript();

    // Writes the script; `done` gets whether it was written (after the host's `onSaved` ran).
    void save(std::function<void(bool)> done = {});
    // Awaited after a successful write: the host reloads the project's lists, then calls `then`.
    void setOnSaved(std::function<void(std::function<void()> then)> onSaved) { onSaved_ = std::move(onSaved); }

    const std::string& scriptName() const { return scriptName_; }
    const std::string& projectPath() const { return projectPath_; }
    bool hasScript() const { return !scriptName_.empty(); }
    bool hasUnsavedChanges() const { return unsaved_; }
    bool isLoading() const { return loading_; }
    QPlainTextEdit* textEdit() const { return text_; }
    QLabel* titleLabel() const { return title_; }

signals:
    void closeRequested();
    // The first edit after a load or a save.
    void changed();

private:
    void load();
    void onTextEdited();
    void message(const QString& text, bool success);

    std::string projectPath_;
    std::string scriptName_;
    std::optional<std::string> headerLine_;
    bool unsaved_ = false;
    bool loading_ = false;
    bool applyingText_ = false;
    int generation_ = 0;
    std::function<void(std::function<void()>)> onSaved_;
    QStackedWidget* pages_;
    QLabel* title_;
    QPlainTextEdit* text_;
};

}  // namespace fernhollow::ui
