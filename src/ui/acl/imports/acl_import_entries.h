#pragma once

#include <functional>

#include <QObject>

namespace fernhollow {
struct ExcelImportConfig;
}

class QWidget;

namespace fernhollow::ui {

class MainWindow;
struct AclModeParts;

// Add Table's ways into the open ACL project: CSV through the CSV wizard straight into the
// project file, then the page's lists reload; Excel through the wizard's ACL-project mode, whose
// settings go to the Excel import runner. Without a runner the Excel choice stays disabled.
class AclImportEntries : public QObject {
    Q_OBJECT
public:
    explicit AclImportEntries(MainWindow& window);
    ~AclImportEntries() override;

    // The runner that imports the wizard's settings into the open ACL project.
    void setExcelImportRunner(std::function<void(const ExcelImportConfig&)> run);
    // The Print Report choice opens the report reader; its definition is imported by `run`.
    void setPrintReportImportRunner(std::function<void(const std::string& definitionJson)> run);

    // Owned by the window.
    static AclImportEntries* install(const AclModeParts& parts);

private:
    bool requireProject();
    void openCsv(QWidget* parent);
    void openExcel(QWidget* parent);
    void openPrintReport(QWidget* parent);

    MainWindow& window_;
    std::function<void(const ExcelImportConfig&)> runExcelImport_;
    std::function<void(const std::string&)> runPrintReportImport_;
};

}  // namespace fernhollow::ui
