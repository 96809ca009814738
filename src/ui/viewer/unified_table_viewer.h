#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "core/records/acl_field.h"
#include "core/table_viewer/table_viewer_state.h"
#include "ui/formula/field_variable_context.h"

class QFrame;
class QLabel;
class QMenu;
class QSlider;
class QStackedWidget;
class QPushButton;
class QTableView;
class QToolButton;

namespace fernhollow::ui {

class DatabaseWorker;
class FormulaRichField;
class TableViewerModel;

// What the caller gives one viewer; fixed for the viewer's life (show a new viewer for new values).
struct TableViewerOptions {
    std::string table;
    std::string dbPath;                  // the project database
    // Without a database: an ACL project, the table read from its data file (no filter or sort).
    std::string aclProjectPath;
    // Without a database: the rows shown as they are (no filter, sort or paging).
    std::optional<TableViewerSnapshot> rows;
    bool showFilterBar = true;
    bool showTableTitle = true;
    bool showRowCountInViewerHeader = true;
    bool isInline = false;
    std::optional<std::string> headerRowCountTextOverride;
    std::vector<AclField> fields;        // the producing task's fields (number formats)
    std::vector<TaskScalarVariable> variables;  // the producing task's variables (the filter's F2 picker)
    std::optional<std::string> initialWhere;
    std::function<void()> onClose;
    std::function<void(const QString&)> onRowCountTextChanged;
    // Told the trimmed active WHERE body after every load, so the page can keep it per table.
    std::function<void(const std::string& table, const std::string& body)> onWhereChanged;
};

// The one grid for table data: header line, filter bar, grid with record numbers, the window
// navigator of large tables, quick sort from the header menu and cell filters from a cell's menu.
// Every query runs on the database worker; the viewer only shows what comes back.
class UnifiedTableViewer : public QWidget {
    Q_OBJECT
public:
    UnifiedTableViewer(DatabaseWorker& worker, TableViewerOptions options, QWidget* parent = nullptr);
    ~UnifiedTableViewer() override;

    const TableViewerState& state() const { return state_; }
    const TableViewerOptions& options() const { return options_; }
    QTableView* grid() const { return grid_; }
    QString rowCountText() const;

    // Operations the controls call (public for the page and for tests).
    void reload();
    void submitFilterBar();
    void clearFilters();
    void copyFilterToClipboard();
    void applyQuickSort(const std::string& column, bool ascending);
    void clearQuickSort();
    // A table of Benford results: the title carries the Benford Analysis icon and the header offers
    // "View Benford Analysis Results", which runs `show`.
    void setBenfordResultsAction(std::function<void()> show);
    void navigateUp();
    void navigateDown();
    void releaseSliderAt(double value);
    // The header's menu (column -1: the record-number header), shown with popup(); a cell's filter
    // choices as cards at the point.
    QMenu* showHeaderMenu(const QPoint& globalPos, int column);
    void startCellFilter(int row, int column, const QPoint& globalPos);

signals:
    void loadFinished();
    void filterRejected(const QString& reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QWidget* box);
    void buildFilterBar(QWidget* box);
    QWidget* buildGrid();
    void startLoad();
    void startAclLoad(uint64_t load);
    void loadAclWindow(int64_t start, int64_t end);
    bool isAclSource() const;
    // False when a newer load has started since (nothing shown).
    bool showLoaded(uint64_t load, TableViewerSnapshot snapshot);
    void loadWindow(int64_t start, int64_t end);
    void showWindowRows();
    void setUnreadNotice(const std::string& text);
    // A failed load (full or window) when it is still the current one.
    void showLoadFailure(uint64_t load, const std::string& error);
    void refresh();
    void refreshNavigator();
    void computeColumnWidths();
    void publishWhere();
    void setFilterText(const QString& text);
    FieldVariableContext filterContext() const;
    void showOperatorPopup(int column, const std::optional<std::string>& cell, TableViewerState::MergeAnswer answer,
                           const QPoint& globalPos);
    void applyCellFilter(int column, TableViewerFilterOperator op, const std::optional<std::string>& cell,
                         TableViewerState::MergeAnswer answer);
    void updateRecordsPerScreen();
    void placeCornerLabel();
    void message(const QString& text, int kind);

    DatabaseWorker& worker_;
    TableViewerOptions options_;
    TableViewerState state_;
    TableViewerModel* model_;
    std::string aclDataFilePath_;  // the ACL table's data file, once a load found it
    QString lastRowCountText_;
    bool hasRowCountText_ = false;
    bool suppressFilterText_ = false;

    QFrame* header_ = nullptr;
    QLabel* titleIcon_ = nullptr;
    QLabel* title_ = nullptr;
    QFrame* sortChip_ = nullptr;
    QLabel* sortChipText_ = nullptr;
    QLabel* rowCount_ = nullptr;
    QFrame* filterBar_ = nullptr;
    QLabel* filterIcon_ = nullptr;
    FormulaRichField* filterField_ = nullptr;
    QPushButton* benfordButton_ = nullptr;
    std::function<void()> benfordAction_;
    QToolButton* copyFilter_ = nullptr;
    QToolButton* clearFilter_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* corner_ = nullptr;
    QWidget* navigator_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* sliderLabel_ = nullptr;
    QLabel* invalidBand_ = nullptr;
    QLabel* unreadNotice_ = nullptr;  // values of an ACL table that did not read
};

}  // namespace fernhollow::ui
