#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "core/shell/theme_palette.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;

namespace fernhollow::ui {

class CommandLogCommandDelegate;
class CommandLogHoverOverlay;
class CommandLogTableModel;
class DatabaseWorker;

// The command log's rows as the dialog and the inline view show them: the tick-all box, the table
// (Edit/Run button column, Copy SQL menu and Ctrl+C giving the stored text) and the selection footer
// with "Save As New SQL Script".
class CommandLogPanel : public QWidget {
    Q_OBJECT
public:
    // `widths` per column of CommandLogTableModel; the last one stretches.
    CommandLogPanel(const std::vector<int>& widths, QWidget* parent = nullptr);

    QTableView* table() const { return table_; }
    CommandLogTableModel* model() const { return model_; }
    QPushButton* saveButton() const { return save_; }
    QCheckBox* tickAllBox() const { return tickAll_; }
    CommandLogHoverOverlay* hoverOverlay() const { return hover_; }
    CommandLogCommandDelegate* commandCell() const { return commandCell_; }
    // The table alone, without the footer: the inline view lays its slider beside it.
    QWidget* tableArea() const { return tableArea_; }
    QString commandText(int row) const;
    // Puts the current row's stored command text on the clipboard.
    void copyCurrent();

signals:
    void editRequested(int row);
    void saveRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateFooter();

    CommandLogTableModel* model_;
    QWidget* tableArea_ = nullptr;
    QTableView* table_ = nullptr;
    QCheckBox* tickAll_ = nullptr;
    QLabel* selected_ = nullptr;
    QPushButton* save_ = nullptr;
    CommandLogHoverOverlay* hover_ = nullptr;
    CommandLogCommandDelegate* commandCell_ = nullptr;
};

// The history icon and "SQL Command Log" at the left of a header row, then its stretch.
void addCommandLogTitle(QHBoxLayout* header, QWidget* parent);
QLabel* commandLogIcon(const QString& name, ColorRole role, int size, QWidget* parent);
// The empty log: the inbox icon and "No log entries found", with the dialog's help text or without.
QWidget* commandLogEmptyState(bool withHelp, QWidget* parent);

// Asks for a name and a description, then saves `body` as a new SQL script of the project on the
// database thread and reports it; `done(true)` once it is stored.
void saveCommandLogScript(DatabaseWorker& worker, QWidget* parent, const std::string& body, const std::string& projectPath,
                          std::function<void(bool saved)> done);

}  // namespace fernhollow::ui
