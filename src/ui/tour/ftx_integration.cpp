/*
 * Ties the one tour controller to a main window: lends it the settings, handles two shell
 * commands, offers the welcome dialog when a project opens, and passes on what other screens
 * report. The constructor binds the settings before it builds the overlay and the relay, and
 * registers with TourHooks last, when the object is ready to be called. Add Table and New Flow ask
 * FtxRoutes whether the tour lets them through.
 */
#include "ui/tour/ftx_integration.h"

#include <QPointer>
#include <QTimer>

#include "core/models/app_settings.h"
#include "core/shell/main_page_state.h"
#include "core/tour/ftx_controller.h"
#include "core/tour/ftx_routes.h"
#include "core/tour/ftx_sample_data.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/tour/first_time_walkthrough.h"
#include "ui/tour/ftx_csv_import_coach_panel.h"
#include "ui/tour/ftx_dialogs.h"
#include "ui/tour/ftx_hook_relay.h"
#include "ui/tour/ftx_overlay.h"
#include "ui/tour/ftx_step_highlight.h"

namespace fernhollow::ui {
namespace {

FtxController& tour() { return FtxController::instance(); }

}  // namespace

FtxIntegration* FtxIntegration::install(MainWindow& window, ShellController& shell, FlowModel& model,
                                        FlowFileController& files, FlowRunController& runs) {
    return new FtxIntegration(window, shell, model, files, runs);
}

FtxIntegration::FtxIntegration(MainWindow& window, ShellController& shell, FlowModel& model, FlowFileController& files,
                               FlowRunController& runs)
    // A child of the main page: it goes while the window's actions are still there.
    : QObject(window.mainPage()), window_(window) {
    // The shell keeps one settings document and reloads into it, so one binding holds.
    AppSettings* settings = &shell.rootState().settings();
    tour().bind(settings, [settings] { return settings->save(); });
    // The shell goes before the window: the one tour must not keep its settings past it.
    connect(&shell, &QObject::destroyed, this, [] { tour().bind(nullptr, {}); });
    overlay_ = new FtxOverlay(tour(), window.mainPage());
    relay_ = std::make_unique<FtxHookRelay>(tour(), window.pageState(), window.actions(), model, files, runs);
    window.actions().setHandler(ShellCommand::buildFirstAnalysis, [this] {
        // An unset path and an empty one both count as no project. This command insists on
        // projectDbPath(), while the next one is also content with an ACL project.
        const auto& project = window_.pageState().projectDbPath();
        if (!project || project->empty()) {
            MessageBar::show(&window_, QStringLiteral("Open a Fernhollow project first"), MessageBar::Kind::warning, 3000);
            return;
        }
        restartFromHelp(&window_);
    });
    window.actions().setHandler(ShellCommand::firstTimeWalkthrough, [this] {
        const MainPageState& page = window_.pageState();
        // Either kind of project will do; the ACL mode's page is also shown before one is chosen.
        const auto named = [](const std::optional<std::string>& path) { return path && !path->empty(); };
        if (!named(page.aclProjectPath()) && !named(page.projectDbPath())) {
            MessageBar::show(&window_, QStringLiteral("Please open a project first (ACL or Fernhollow) to use the walkthrough"),
                             MessageBar::Kind::warning, 3000);
            return;
        }
        FirstTimeWalkthrough::showOver(&window_, page.mode());
    });
    connect(&shell, &ShellController::projectOpened, this, [this] {
        const auto& page = window_.pageState();
        scheduleOfferIfNeeded(page.mode(), &window_, page.projectDbPath() && !page.projectDbPath()->empty());
    });
    TourHooks::install(this);
}

// Unregisters first, so that no hook reaches an object being taken down. The handlers capture this
// and must be cleared too. relay_ is destroyed after this body and detaches itself from the model
// and the page state, so both must still be alive then.
FtxIntegration::~FtxIntegration() {
    TourHooks::uninstall(this);
    window_.actions().clearHandler(ShellCommand::buildFirstAnalysis);
    window_.actions().clearHandler(ShellCommand::firstTimeWalkthrough);
    tour().bind(nullptr, {});
}

// Makes at most one offer per object. The flag is set when the timer starts, not when the dialog
// shows, so two projects opened in quick succession give one offer. The early returns leave it
// unset, so a later project can still bring the offer.
void FtxIntegration::scheduleOfferIfNeeded(AppMode mode, QWidget* context, bool projectReady) {
    if (offerScheduled_ || mode != AppMode::Fernhollow || !projectReady) return;
    const AppSettings* settings = tour().settings();
    if (!settings || settings->ftxCompleted || settings->ftxSkippedPermanently) return;
    offerScheduled_ = true;
    QPointer<QWidget> guard(context);
    // After the page has been drawn, so the dialog opens over it.
    QTimer::singleShot(0, this, [guard] {
        if (!guard || !guard->isVisible()) return;
        // Resuming comes first: if it makes the tour active again, the user is already in the
        // walkthrough and needs no welcome.
        tour().resumeIfNeeded();
        if (tour().active()) return;
        showFtxWelcomeDialog(guard, [guard](std::optional<bool> start) {
            if (!guard) return;
            // Closing the dialog without a choice counts as Skip here: no value becomes false, and
            // the tour is skipped permanently.
            if (start.value_or(false)) {
                tour().startWalkthrough();
            } else {
                tour().skipPermanently();
            }
        });
    });
}

// Does not look at the completed and skipped flags, so the walkthrough can be run again on
// request.
void FtxIntegration::restartFromHelp(QWidget* context) {
    QPointer<QWidget> guard(context);
    // Skip here leaves the stored flags as they were.
    showFtxWelcomeDialog(context, [guard](std::optional<bool> start) {
        if (guard && start.value_or(false)) tour().startWalkthrough();
    });
}

void FtxIntegration::tableViewed() { tour().onTableViewed(); }
void FtxIntegration::taskDataViewed() { tour().onTaskDataViewed(); }
void FtxIntegration::scriptSavedFromLog() { tour().onScriptSavedFromLog(); }
void FtxIntegration::extractFilterSaved(const std::string& filter) { tour().onExtractFilterConfigured(filter); }
void FtxIntegration::exportExcelSettingsClosed() { tour().onExportExcelConfigured(); }
// The returned pointer can be dropped: the panel is a child of the screen and is deleted with it.
void FtxIntegration::csvImportScreenBuilt(QWidget* screen) { FtxCsvImportCoachPanel::attachTo(screen); }
void FtxIntegration::scriptFromLogButtonBuilt(QWidget* button) {
    new FtxStepHighlight(FtxStepId::createScriptFromLog, button);
}

// Answers an Add Table request in one of three ways: the usual handler, the gate message, or the
// CSV import opened on the sample file.
void FtxIntegration::addTable(MainWindow& window, const std::function<void(const std::string&, long long)>& onImported,
                              const std::function<void()>& normalAddTable) {
    const MainPageState& page = window.pageState();
    switch (FtxRoutes::addTable(tour(), page.mode() == AppMode::Fernhollow)) {
        case FtxRoutes::AddTable::normal:
            normalAddTable();
            return;
        case FtxRoutes::AddTable::gate:
            showGateMessage(&window);
            return;
        case FtxRoutes::AddTable::sampleImport:
            break;
    }
    // Without the sample file the step stays open and nothing more happens.
    const auto sample = FtxSampleData::prepareSampleCsvFile();
    if (!sample) return;
    CsvImportScreenInputs inputs;
    inputs.mode = CsvImportScreenMode::directToDatabase;
    inputs.initialPath = sample->string();
    inputs.projectPath = page.projectDbPath().value_or(std::string());
    auto* screen = new CsvImportScreen(std::move(inputs), &window.databaseWorker(), &window);
    // onImported is copied into the lambda because open() returns at once and the caller's
    // reference may be gone when the import ends. The caller is told before the tour, so its own
    // handling of the new table has run when onTableImported() is called. With the screen as
    // receiver, the connection ends with it.
    QObject::connect(screen, &CsvImportScreen::imported, screen, [onImported](const CsvImportResult& result) {
        if (onImported) onImported(result.tableName, result.rowCount);
        tour().onTableImported(result.tableName);
    });
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->setWindowModality(Qt::WindowModal);
    screen->open();
}

// True means the user has been shown the message and the caller must not create a flow; false
// leaves the caller free to go on.
bool FtxIntegration::holdsBackNewFlow(QWidget* context) {
    if (!FtxRoutes::gatesNewFlow(tour())) return false;
    showGateMessage(context);
    return true;
}

void FtxIntegration::showGateMessage(QWidget* context) {
    MessageBar::show(context->window(), QStringLiteral("Follow the guided steps in the panel at the bottom."),
                     MessageBar::Kind::warning, 2000);
}

}  // namespace fernhollow::ui
