#pragma once

#include <QDialog>
#include <QString>
#include <string>

#include "core/interchange/interchange_selection.h"
#include "core/interchange/qxj_project_exporter.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace fernhollow::ui {

class BusySpinner;
class DatabaseWorker;
class SelectionSectionList;

// File > "Export Project...": lists the open project's assets while a small dialog waits, then
// the export dialog (or a message when there is nothing to export).
class ExportQxjProjectDialog {
public:
    static void show(QWidget* window, DatabaseWorker& worker, const std::string& projectName,
                     const std::string& projectPath);
};

// Picks tables, scripts, flows and visualizations of the project and writes them to a new
// project file, with a size estimate and the exporter's progress. Opened with open(); it closes
// itself after a successful export and stays open, as it was, after a failed one.
class ExportProjectDialog : public QDialog {
    Q_OBJECT
public:
    ExportProjectDialog(DatabaseWorker& worker, std::string sourcePath, QxjExportableAssets assets,
                        const QString& defaultFolder, const QString& defaultFileName, QWidget* window);

    // The file name (or the default one) with ".qxj" unless it ends so, in the output folder.
    QString resolveOutputPath() const;
    QString outputFolder() const { return outputFolder_; }
    bool isExporting() const { return exporting_; }
    SelectionSectionList* sections() const { return sections_; }

signals:
    // After a successful export, with the target path.
    void exported(const QString& targetPath);

protected:
    void reject() override;

private:
    void pickOutputFolder();
    void setOutputFolder(const QString& folder);
    void exportSelected();
    void setExporting(bool exporting, const QString& progress = {});
    void refreshEstimate();
    // Warnings and failures stand above the buttons, where they cover none of the fields.
    void showNotice(const QString& text, bool error);

    DatabaseWorker& worker_;
    std::string sourcePath_;
    QxjExportableAssets assets_;
    InterchangeSelection selection_;
    QString defaultFileName_;
    QString outputFolder_;
    bool exporting_ = false;
    QWidget* window_;
    SelectionSectionList* sections_;
    QLabel* estimate_;
    QLabel* folder_;
    QPushButton* browse_;
    QLineEdit* fileName_;
    QWidget* progressRow_;
    BusySpinner* spinner_;
    QLabel* progress_;
    QLabel* notice_;
    QPushButton* cancel_;
    QPushButton* export_;
};

}  // namespace fernhollow::ui
