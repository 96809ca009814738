#pragma once

#include <string>

#include <QDialog>
#include <QWidget>

#include "core/project_items/database_size_stats.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace fernhollow::ui {

class DatabaseWorker;

// The used and reclaimable share of a database file as a ring, with its legend.
class DatabaseDonutChart : public QWidget {
    Q_OBJECT
public:
    explicit DatabaseDonutChart(QWidget* parent = nullptr);
    void setBytes(int64_t usedBytes, int64_t freeBytes);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double usedFraction_ = 0;
    double freeFraction_ = 0;
};

// "Project properties": the project's name, location, database size (read on the database worker
// once the dialog shows) and numbers of tables, scripts and flows, with "Compact Database".
class ProjectPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    struct Counts {
        int tables = 0;
        int scripts = 0;
        int flows = 0;
    };
    ProjectPropertiesDialog(const std::string& projectName, const std::string& projectPath, Counts counts,
                            DatabaseWorker& worker, QWidget* parent = nullptr);

    const DatabaseSizeStats& stats() const { return stats_; }
    bool isLoading() const { return loading_; }
    bool isCompacting() const { return compacting_; }
    QPushButton* compactButton() const { return compact_; }
    QPushButton* okButton() const { return ok_; }

    // Asks, then compacts on the database worker under the "Working" dialog.
    void compactDatabase();

signals:
    // A message bar for the window: kind 0 error, 1 success.
    void notice(const QString& text, int kind);
    void compactionFinished(bool success);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshStats();
    void showStats();
    void updateButtons();
    void runCompaction();

    std::string projectPath_;
    DatabaseWorker& worker_;
    DatabaseSizeStats stats_;
    bool loading_ = true;
    bool compacting_ = false;
    bool refreshScheduled_ = false;
    QLabel* databaseFile_;
    QStackedWidget* sizePages_;
    DatabaseDonutChart* chart_;
    QLabel* total_;
    QLabel* used_;
    QLabel* free_;
    QLabel* error_;
    QPushButton* compact_;
    QPushButton* ok_;
};

}  // namespace fernhollow::ui
