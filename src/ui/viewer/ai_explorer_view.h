#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "core/records/db_value.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;

namespace fernhollow::ui {

class MainWindow;
class SidebarController;
class UnifiedTableViewer;

// The AI explorer workspace view: a request in words, the SQL it ran (editable, run again with
// "Rerun edited SQL"), a preview of at most 200 rows, and saving the full result as a table or
// the SQL as a project script. Only one SELECT statement, as DuckDB reads it, is ever previewed
// or saved, and a saved table is built from exactly the SQL that was previewed. "Submit query"
// asks the configured AI provider; its SQL is previewed only when DuckDB reads it as one SELECT.
//
//   AiExplorerView::install(window, sidebar);
class AiExplorerView : public QWidget {
    Q_OBJECT
public:
    static AiExplorerView* install(MainWindow& window, SidebarController& sidebar);
    AiExplorerView(MainWindow& window, SidebarController* sidebar);
    ~AiExplorerView() override;

    QPlainTextEdit* promptField() const { return prompt_; }
    QPlainTextEdit* sqlEditor() const { return sql_; }
    QPushButton* rerunButton() const { return rerun_; }
    QPushButton* submitButton() const { return submit_; }
    bool isWaiting() const { return waiting_; }
    QPushButton* saveTableButton() const { return saveTable_; }
    QPushButton* saveScriptButton() const { return saveScript_; }
    UnifiedTableViewer* resultViewer() const { return result_; }
    const std::optional<std::string>& errorText() const { return error_; }
    bool isBusy() const { return running_; }
    // The pane shares read from the settings, clamped to 0.18..0.82.
    static double clampPaneFraction(double fraction);

    void submitQuery();
    void rerunEditedSql();
    void cancelRequest();
    void saveSqlAsScript();
    void saveDataAsTable();

signals:
    // After a preview query ended (rows, failure or cancel) and after a table or script was saved.
    void previewFinished();
    void saved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildQueryPane(QWidget* pane);
    void buildSqlPane(QWidget* pane);
    void buildDataPane(QWidget* pane);
    void applySql(const std::string& sql, bool fromUserRerun);
    void runPreview(const std::string& text, bool fromUserRerun);
    void receiveReply(uint64_t request, const std::optional<std::string>& reply, const std::string& error);
    std::optional<std::string> effectiveSql() const;
    bool isEdited() const;
    void refresh();
    void resetForLeaving();
    void persistFractions();
    void message(const QString& text, int kind);

    MainWindow& window_;
    QPointer<SidebarController> sidebar_;
    int listenerId_ = 0;
    QSplitter* columns_;
    QSplitter* rightColumn_;
    QPlainTextEdit* prompt_ = nullptr;
    QPlainTextEdit* sql_ = nullptr;
    QLabel* sqlTitle_ = nullptr;
    QPushButton* rerun_ = nullptr;
    QPushButton* submit_ = nullptr;
    QLabel* runningLabel_ = nullptr;
    class AiRequestRunner* runner_ = nullptr;
    QPushButton* saveScript_ = nullptr;
    QPushButton* saveTable_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QWidget* resultPage_ = nullptr;
    UnifiedTableViewer* result_ = nullptr;

    std::optional<std::string> applied_;

    std::optional<std::string> noSqlReply_;  // the editor was filled with a reply without SQL
    bool appliedFromUserRerun_ = false;
    bool filling_ = false;
    DbRows rows_;
    std::optional<std::string> previewed_;  // the normalised SQL the rows came from
    bool running_ = false;
    bool waiting_ = false;  // an AI reply is awaited
    std::optional<std::string> error_;
    uint64_t request_ = 0;
    bool shown_ = false;
};

}  // namespace fernhollow::ui
