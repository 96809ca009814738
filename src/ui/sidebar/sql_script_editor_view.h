#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "core/models/ai_chat_records.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace fernhollow::ui {

class DatabaseWorker;

// The inline SQL script editor of the code view: loads a script's body by its id, tracks unsaved
// edits, and offers Save, Save As and Save & Run. Every statement goes through the database worker.
class SqlScriptEditorView : public QWidget {
    Q_OBJECT
public:
    SqlScriptEditorView(DatabaseWorker& worker, QWidget* parent = nullptr);

    // Another id than the one on view loads afresh; the same id keeps the editor as it is.
    void openScript(const std::string& scriptId, const std::string& name, const std::optional<std::string>& dbPath);
    const std::string& scriptId() const { return scriptId_; }
    bool hasUnsavedChanges() const { return hasUnsavedChanges_; }
    bool isLoading() const { return loading_; }
    // Saves the trimmed text; `done` gets whether the UPDATE ran.
    void save(std::function<void(bool)> done = {});
    void saveAs();
    void saveAndRun();
    // "Don't Save": the stored text is loaded again.
    void discardChanges() {
        if (hasUnsavedChanges_) load();
    }
    const std::string& scriptName() const { return scriptName_; }
    // Another script was renamed: DO calls of the old name in the text on view follow, and edits
    // not yet saved stay unsaved.
    void followScriptRename(const std::string& oldName, const std::string& newName);

    QPlainTextEdit* textEdit() const { return text_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* saveAsButton() const { return saveAs_; }
    QPushButton* saveAndRunButton() const { return saveAndRun_; }
    QLabel* titleLabel() const { return title_; }
    // The highlighted lines as the assistant gets them; none without a selection that is not blank.
    std::optional<SqlAiSelectionContext> selectionContext() const;

signals:
    void closeRequested();
    void unsavedChanges();
    void saved();
    void savedAs(const QString& scriptId, const QString& name);
    void metadataChanged();
    // The page runs the text as a run of this script.
    void runRequested(const QString& scriptId, const QString& name, const QString& sql);
    // Highlighted text to run as manual SQL.
    void runSelectionRequested(const QString& sql);
    // Highlighted lines to ask the AI assistant about.
    void askAiRequested(const fernhollow::SqlAiSelectionContext& selection);

private:
    void load();
    void onTextEdited();
    void setDirty(bool dirty);
    void showTextMenu(const QPoint& position);

    DatabaseWorker& worker_;
    std::string scriptId_;
    std::string scriptName_;
    std::optional<std::string> dbPath_;
    QString savedBody_;
    bool hasUnsavedChanges_ = false;
    bool loading_ = false;
    bool applyingLoadedText_ = false;
    int loadGeneration_ = 0;
    QStackedWidget* pages_;
    QLabel* title_;
    QPlainTextEdit* text_;
    QPushButton* save_;
    QPushButton* saveAs_;
    QPushButton* saveAndRun_;
};

}  // namespace fernhollow::ui
