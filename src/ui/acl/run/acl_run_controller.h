#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>

#include "core/models/app_settings.h"
#include "core/shell/shell_command.h"
#include "ui/shell/message_bar.h"

namespace fernhollow {
struct ExcelImportConfig;
class FlowModel;
namespace acl_run {
class AclProgramRunner;
struct AclProgramExit;
}  // namespace acl_run
}  // namespace fernhollow

namespace fernhollow::ui {

class AclStatusMonitor;
class MainWindow;
struct AclModeParts;

// The page's work in the ACL program: the canvas flow written into the project as the
// Tolvenwick batch and run with its status log followed, stored scripts and flows run, the
// program launched, the generated script shown, an Excel sheet imported through a script. Takes
// the run commands over in ACL mode; in the own mode they do what they did.
class AclRunController : public QObject {
    Q_OBJECT
public:
    AclRunController(MainWindow& window, FlowModel& flow, QObject* parent = nullptr);
    ~AclRunController() override;

    // Registers the commands and the script hook; the controller lives as long as the window.
    static AclRunController* install(const AclModeParts& parts);

    // The canvas flow in the ACL program (toolbar Run, "Run Script in ACL", the code dialog's Run).
    void runAclScript();
    // A script of the open project, by name.
    void runAclScriptByName(const std::string& scriptName);
    // A flow stored in the project: loaded onto the canvas, then run.
    void runFlowFromAcl(const std::string& flowName);
    // "Launch ACL": the program alone, not waited for.
    void launchAclExecutable();
    // "Generate ACL Code": the code dialog of the canvas flow.
    void generateAclCode();
    // The Excel import wizard's configuration imported into the open project by a generated
    // script.
    void runAclExcelImportFromWizard(const ExcelImportConfig& config);
    // A print-report definition imported into the open project by its IMPORT PRINT command.
    void runAclPrintReportImport(const std::string& definitionJson);
    bool isAclRunning();
    // Takes the run commands over in ACL mode and sets the script hook.
    void bindCommands();

    AclStatusMonitor& monitor() const { return *monitor_; }
    // A flow run waits for the ACL program.
    bool isRunning() const { return running_; }

    // Where the program is started and the settings come from; the wait before the program
    // starts (500 ms unless set). Tests replace them.
    void setProgramRunner(std::unique_ptr<acl_run::AclProgramRunner> runner);
    void setSettingsLoader(std::function<AppSettings()> loader) { loadSettings_ = std::move(loader); }
    void setStartDelay(std::chrono::milliseconds delay) { startDelay_ = delay; }

private:
    // The settings when the executable is configured; otherwise the settings dialog and none.
    std::optional<AppSettings> checkedSettings();
    void openSettings();
    void placeAndRun(const AppSettings& settings, const std::string& projectPath);
    void offerAclOnlyCommands();
    void allowCodeButton();
    // The project copied into its backup folder and cleared of the last run's files.
    void backUp(const std::string& projectPath);
    void finishRun(const acl_run::AclProgramExit& exit, const std::string& program);
    struct AclImportKind {
        const char* object;  // "the Excel file", in the notice that ACL must be closed
        const char* label;   // "Excel", in the message when the script ran
    };
    // The script header, the import's lines and QUIT placed as the generated batch and run.
    void runAclImportScript(const AclImportKind& kind, const std::function<std::string()>& commandLines);
    void finishImport(const acl_run::AclProgramExit& exit, const QString& label);
    void reloadProject();
    QWidget* where() const;
    void message(MessageBar::Kind kind, const QString& text, int durationMs = 4000) const;

    MainWindow& window_;
    FlowModel& flow_;
    std::unique_ptr<AclStatusMonitor> monitor_;
    std::unique_ptr<acl_run::AclProgramRunner> runner_;
    std::function<AppSettings()> loadSettings_;
    std::chrono::milliseconds startDelay_{500};
    bool running_ = false;
    std::vector<std::pair<ShellCommand, std::function<void()>>> aclOnly_;
    std::optional<bool> offeredForAcl_;
    int listenerId_ = 0;
};

}  // namespace fernhollow::ui
