/*
 * Leads the user from an ODBC driver through connection, table choice and column mapping to an
 * import or a saved task. Starting the engine, connecting, listing, reading columns and importing
 * run on the DatabaseWorker, whose replies update the widgets. The session made by a successful
 * test is shared by the later steps, and destinations, mappings and counts are kept per source
 * table name. Counters mark listings and secret lookups, so that a late reply is ignored. Imports
 * run one after another: each reply starts the next table, and the results gather until the window
 * closes or the user opens the data.
 */
#include "ui/importers/odbc/odbc_import_screen.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/importers/direct_import.h"
#include "core/importers/import_data_output_fields.h"
#include "core/importers/odbc/odbc_failure.h"
#include "core/importers/odbc/odbc_secret_targets.h"
#include "core/importers/odbc/odbc_sql_rules.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/importers/odbc/odbc_mapping_card.h"
#include "ui/importers/odbc/odbc_table_progress_block.h"
#include "ui/secrets/import_secrets_manager_link.h"
#include "ui/secrets/secret_aware_variable_f2_scope.h"
#include "ui/secrets/secret_name_picker.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace odbc_import_screen_detail {

// Indexed by stepIndex(), as are the step labels on screen and the pages in pages_, so the order
// here has to follow the values of OdbcWizardStep.
constexpr const char* kStepLabels[] = {"Driver", "Connection", "Select tables", "Mapping", "Import"};

// The Material icon of each driver kind in the driver list.
const char* odbcDriverKindGlyph(OdbcDriverKind kind) {
    static const std::pair<OdbcDriverKind, const char*> kGlyphs[] = {
        {OdbcDriverKind::sqlServer, "dns"},      {OdbcDriverKind::postgresql, "storage"},
        {OdbcDriverKind::mysql, "storage"},      {OdbcDriverKind::oracle, "account_balance"},
        {OdbcDriverKind::excel, "grid_on"},      {OdbcDriverKind::access, "table_view"},
        {OdbcDriverKind::sqlite, "description"}, {OdbcDriverKind::generic, "settings_input_component"}};
    for (const auto& [each, glyph] : kGlyphs) {
        if (each == kind) return glyph;
    }
    // A kind that has no entry in the table gets the same glyph as a generic driver.
    return "settings_input_component";
}

// Both texts are escaped before they enter the rich text, so a "<" in them is shown rather than
// read as markup. The two-argument arg() fills both places in one pass, so a "%2" inside the first
// text is left alone.
QLabel* heading(const QString& text, const QString& line) {
    auto* label = new QLabel(QStringLiteral("<b style='font-size:16px'>%1</b><br>%2").arg(text.toHtmlEscaped(),
                                                                                           line.toHtmlEscaped()));
    label->setWordWrap(true);
    return label;
}

QLineEdit* field(const QString& objectName, const QString& text = {}) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(objectName);
    return edit;
}

// The numeric value of a step is its position in the labels, in the indicator and in the page
// stack.
int stepIndex(OdbcWizardStep step) { return static_cast<int>(step); }

// A wrapped line in `role`'s colour, hidden until it has something to say.
QLabel* hiddenWarning(QVBoxLayout* layout, const QString& objectName, ColorRole role) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(role))));
    label->hide();
    layout->addWidget(label);
    return label;
}

std::string trimmed(const QLineEdit* edit) { return config_text::trim(edit->text().toStdString()); }

// A failure written for the user shows alone; any other is prefixed with the step that failed.
bool writtenForUser(const DatabaseError& error) {
    // The stored exception is thrown again just to learn its type. An error without a stored
    // exception, or with one of another type, gives false, and the catch-all keeps the rethrown
    // exception from leaving this test.
    try {
        if (error.exception) std::rethrow_exception(error.exception);
    } catch (const OdbcFailure&) {
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace odbc_import_screen_detail

using namespace odbc_import_screen_detail;

// Builds all the widgets first and starts the engine last, because the reply fills those widgets.
// The saved configuration is only stored here; engineStarted() applies it once the drivers are
// known.
OdbcImportScreen::OdbcImportScreen(DatabaseWorker& worker, std::string projectPath, QWidget* parent,
                                   OdbcImportScreenMode mode, const std::string& initialConfigJson,
                                   std::string engineLibrary)
    : QDialog(parent),
      worker_(worker),
      projectPath_(std::move(projectPath)),
      mode_(mode),
      engineLibrary_(std::move(engineLibrary)),
      initialConfigJson_(initialConfigJson) {
    setObjectName(QStringLiteral("odbcImportScreen"));
    setWindowTitle(QStringLiteral("ODBC data import"));
    resize(900, 640);
    auto* outer = new QVBoxLayout(this);
    frame_ = new QStackedWidget(this);
    frame_->setObjectName(QStringLiteral("odbcFrame"));
    outer->addWidget(frame_);
    auto* wizardPage = new QWidget;
    auto* layout = new QVBoxLayout(wizardPage);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(heading(QStringLiteral("ODBC data import"),
                                QStringLiteral("Connect to an external database and import tables into your workspace.")),
                        1);
    auto* secrets = new ImportSecretsManagerLink(
        worker_, projectPath_.empty() ? std::nullopt : std::optional<QString>(q(projectPath_)),
        [this] {
            // The counter is shared by all wizards in the process, so each call hands the picker a
            // number it has not been given before: 1, then 2, then 3.
            static int reloads = 0;
            // The link is made before buildConnectionStep() creates the picker, hence the check.
            if (secretPicker_) secretPicker_->setReloadToken(++reloads);
        },
        true, this);
    secretsLink_ = secrets;
    titleRow->addWidget(secrets, 0, Qt::AlignTop);
    layout->addLayout(titleRow);

    auto* indicator = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        auto* node = new QLabel(this);
        node->setObjectName(QStringLiteral("odbcStep_%1").arg(i + 1));
        node->setAlignment(Qt::AlignCenter);
        node->setMinimumWidth(120);
        stepNodes_.push_back(node);
        indicator->addWidget(node);
    }
    layout->addLayout(indicator);

    pages_ = new QStackedWidget(this);
    // A braced list is evaluated from left to right, so the pages are built and added in step
    // order, and stepIndex() can serve as the page number.
    for (QWidget* page : {buildDriverStep(), buildConnectionStep(), buildTablesStep(), buildMappingStep(),
                          buildImportStep()}) {
        // The scroll area, not the page inside it, is what pages_ holds. Disabling
        // pages_->currentWidget() therefore disables the whole step, scrolling included.
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(page);
        pages_->addWidget(scroll);
    }
    layout->addWidget(pages_, 1);

    auto* footer = new QHBoxLayout;
    close_ = new QPushButton(QStringLiteral("Close"));
    close_->setObjectName(QStringLiteral("odbcClose"));
    back_ = new QPushButton(QStringLiteral("Back"));
    back_->setObjectName(QStringLiteral("odbcBack"));
    next_ = new QPushButton(QStringLiteral("Next"));
    next_->setObjectName(QStringLiteral("odbcNext"));
    next_->setDefault(true);
    footer->addWidget(close_);
    footer->addStretch(1);
    footer->addWidget(back_);
    footer->addWidget(next_);
    layout->addLayout(footer);
    // The button takes the same way out as the Escape key, so the question about discarding
    // settings is asked for both.
    connect(close_, &QPushButton::clicked, this, &OdbcImportScreen::reject);
    connect(back_, &QPushButton::clicked, this, [this] { goBack(); });
    connect(next_, &QPushButton::clicked, this, [this] { goNext(); });

    // The order gives the frame numbers used elsewhere: 0 while the engine loads, 1 when it could
    // not, 2 for the wizard itself.
    frame_->addWidget(buildLoadingPage());
    frame_->addWidget(buildFailurePage());
    frame_->addWidget(wizardPage);
    progressTick_ = new QTimer(this);
    // Five times a second the running table's row count and time are copied to its entry and
    // drawn. The worker only stores into an atomic number, so it never touches a widget.
    progressTick_->setInterval(200);
    connect(progressTick_, &QTimer::timeout, this, [this] {
        // Between tables there is nothing to draw: the reply handlers stop the timer and clear
        // runningEntry_ before the next table starts.
        if (!runningEntry_ || !liveRows_) return;
        OdbcTableImportProgress& entry = progressList_[*runningEntry_];
        entry.rowsImported = liveRows_->load();
        entry.elapsedMs = clock_.elapsed();
        refreshProgressBlock(*runningEntry_);
    });
    // Last in the constructor, since it hides the secrets link and switches frame_, and both have
    // to exist.
    bootstrap();
}

QWidget* OdbcImportScreen::buildLoadingPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("odbcLoadingPage"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("ODBC data import"), QString()));
    layout->addStretch(1);
    auto* spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("odbcLoadingSpinner"));
    spinner->setRange(0, 0);  // busy, without an end to show
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(240);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Loading ODBC engine\u2026"));
    text->setObjectName(QStringLiteral("odbcLoadingText"));
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    return page;
}

QWidget* OdbcImportScreen::buildFailurePage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("odbcLoadFailedPage"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("ODBC data import"), QString()));
    layout->addStretch(1);
    auto* title = new QLabel(QStringLiteral("<b style='font-size:16px'>Could not load ODBC</b>"));
    title->setObjectName(QStringLiteral("odbcLoadFailedTitle"));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    loadFailure_ = new QLabel;
    loadFailure_->setObjectName(QStringLiteral("odbcLoadFailure"));
    loadFailure_->setWordWrap(true);
    loadFailure_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    loadFailure_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The whole width, so the wrapped lines get the height they need.
    layout->addWidget(loadFailure_);
    retryLoad_ = new QPushButton(QStringLiteral("Retry"));
    retryLoad_->setObjectName(QStringLiteral("odbcLoadRetry"));
    retryLoad_->setIcon(IconFont::icon(QStringLiteral("refresh"), Theme::instance().color(ColorRole::onPrimary), 18));
    layout->addWidget(retryLoad_, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    // A retry runs the whole start again with the same library, going back to the loading page
    // first.
    connect(retryLoad_, &QPushButton::clicked, this, [this] { bootstrap(); });
    return page;
}

// The driver manager is loaded and asked for its drivers on the worker: a slow or missing
// library holds the worker, never the window.
void OdbcImportScreen::bootstrap() {
    frame_->setCurrentIndex(0);
    secretsLink_->hide();
    // Copied so that the work on the worker thread captures a plain string and not the screen,
    // which may be closed meanwhile.
    const std::string library = engineLibrary_;
    worker_.post<OdbcEngineListing>(
        [library](DuckDbManager&) { return OdbcWizardSession::startEngine(library); }, this,
        [this](OdbcEngineListing listing) { engineStarted(std::move(listing)); },
        [this](const DatabaseError& error) {
            loadFailure_->setText(q(error.message));
            frame_->setCurrentIndex(1);
        });
}

// Takes over the lists of drivers and data sources, then applies a saved configuration, and only
// then shows the first step. The saved settings come after the lists because they are matched
// against them.
void OdbcImportScreen::engineStarted(OdbcEngineListing listing) {
    drivers_ = std::move(listing.drivers);
    dataSources_ = std::move(listing.dataSources);
    // With the first driver chosen beforehand, the user can go on without a click. A saved
    // configuration that names a driver replaces this choice below.
    if (!drivers_.empty()) selectedDriver_ = drivers_.front().name;
    fillDrivers();
    if (!initialConfigJson_.empty()) applyInitialConfig(initialConfigJson_);
    // Emptied so that the saved settings are applied once and later edits are not overwritten.
    initialConfigJson_.clear();
    // From here on reject() may ask before closing; before this point there is nothing the user
    // could have entered.
    engineReady_ = true;
    secretsLink_->show();
    showStep(OdbcWizardStep::driver);
    frame_->setCurrentIndex(2);
}

// A task's saved settings fill the connection step; the password is never among them.
void OdbcImportScreen::applyInitialConfig(const std::string& json) {
    OdbcImportConfig config;
    // A configuration that cannot be read leaves the form at its defaults and says so on the
    // driver step, which is the first one shown.
    try {
        config = OdbcImportConfig::fromJsonString(json);
    } catch (const std::exception& error) {
        driverError_->setText(QStringLiteral("The task's saved ODBC settings could not be read: ") + q(error.what()));
        driverError_->show();
        return;
    }
    if (!config.driverName.empty()) selectedDriver_ = config.driverName;
    // Has to be set before fillDataSources(), which looks this name up among the entries of the
    // driver and selects it.
    wantedDsn_ = config.dsnName;
    fillDrivers();
    fillDataSources();
    // Qt does not let the checked button of an exclusive group be unchecked directly. For a manual
    // configuration the first call therefore changes nothing, and it is the second that switches
    // the mode.
    modeDsn_->setChecked(config.connectionMode == "dsn");
    modeManual_->setChecked(config.connectionMode != "dsn");
    host_->setText(q(config.host.value_or("")));
    // A configuration without a port leaves the field empty; the 1433 it was created with does not
    // stay.
    port_->setText(q(config.port.value_or("")));
    database_->setText(q(config.database.value_or("")));
    dbqFile_ = config.dbqPath;
    uid_->setText(q(config.uid.value_or("")));
    // A saved secret takes precedence: the password field is disabled and its caption swapped. The
    // password text is read from the configuration only when no secret is named.
    if (config.secretName) {
        secretName_ = config.secretName;
        secretPicker_->setSelectedName(q(*config.secretName));
        password_->setEnabled(false);
        passwordCaption_->show();
        passwordF2Caption_->hide();
    } else if (config.passwordTemplate) {
        password_->setText(q(*config.passwordTemplate));
    }
    if (!config.sourceTable.empty()) {
        // This selection does not survive listTables(), which clears it. savedConfig_ is what lets
        // the listing tick the table again and loadMapping() restore its column choices.
        selectedTables_ = {config.sourceTable};
        destinations_[config.sourceTable] = config.tableName;
        savedConfig_ = config;
    }
    if (config.hasRowLimit()) rowLimit_->setText(QString::number(*config.rowLimit));
    // Limited while still a long long, before the cast to int, so a huge number cannot wrap. A
    // stored 0 becomes 1, and a value above kMaxBatchRows becomes kMaxBatchRows.
    if (config.batchSize) batchSize_->setValue(static_cast<int>(std::clamp<long long>(*config.batchSize, 1, kMaxBatchRows)));
}

// The connection closes with the last holder of the session: here, or a request still running.
OdbcImportScreen::~OdbcImportScreen() = default;

// There are three ways out. With imported tables the result is signalled and the window closes;
// with nothing entered it just closes; otherwise a question decides. The closing calls name
// QDialog::reject() explicitly, as a plain reject() would come back here.
void OdbcImportScreen::reject() {
    // Tables already imported are in the project: the window is told of them however the wizard
    // closes, so its lists show them.
    if (!result_.tables.empty()) {
        emit imported(result_);
        QDialog::reject();
        return;
    }
    // Nothing to lose while the engine loads or after it could not.
    if (!engineReady_ || (!selectedDriver_ && !tested_ && selectedTables_.empty())) {
        QDialog::reject();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Discard ODBC import?"),
                                QStringLiteral("You have unsaved connection settings. Copy the connection string to "
                                               "reuse later, or discard and close."),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("odbcDiscard"));
    // The box is shown with open(), which returns at once, so it deletes itself when it closes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* stay = box->addButton(QStringLiteral("Stay"), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("odbcDiscardStay"));
    QPushButton* copy = box->addButton(QStringLiteral("Copy connection && close"), QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("odbcDiscardCopy"));
    QPushButton* discard = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("odbcDiscardYes"));
    // Enter picks the answer that loses nothing.
    box->setDefaultButton(stay);
    connect(box, &QMessageBox::buttonClicked, this, [this, copy, discard](QAbstractButton* button) {
        if (button == copy) {
            // The display form: a password shows as ********.
            QGuiApplication::clipboard()->setText(q(OdbcWizardSession::displayConnectionString(connectionInputs())));
        }
        // Stay, or closing the box with Escape, matches neither button and leaves the wizard as it
        // was.
        if (button == copy || button == discard) QDialog::reject();
    });
    box->open();
}

// Makes a hidden label; callers set its text and show it when there is a problem, and hide it when
// the cause is gone. The text can be selected, so a driver's message can be copied.
QLabel* OdbcImportScreen::inlineError(QVBoxLayout* layout, const QString& objectName) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::error))));
    label->hide();
    layout->addWidget(label);
    return label;
}

// A search field, its error line and the list it filters; `name` is "Driver" or "Table".
QListWidget* OdbcImportScreen::searchableList(QVBoxLayout* layout, const QString& name, QLineEdit*& search,
                                              QLabel*& error) {
    // search and error are references to the caller's members and are filled here; the list is
    // returned. For "Driver" the object names become odbcDriverSearch, odbcDriversError and
    // odbcDriverList.
    search = field(QStringLiteral("odbc%1Search").arg(name));
    layout->addWidget(search);
    error = inlineError(layout, QStringLiteral("odbc%1sError").arg(name));
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("odbc%1List").arg(name));
    layout->addWidget(list, 1);
    return list;
}

QWidget* OdbcImportScreen::buildDriverStep() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("ODBC driver"), QStringLiteral("Choose the driver that matches your database type.")));
    driverList_ = searchableList(layout, QStringLiteral("Driver"), driverSearch_, driverError_);
    driverSearch_->setPlaceholderText(QStringLiteral("Search drivers"));
    driverVersion_ = new QLabel;
    driverVersion_->setObjectName(QStringLiteral("odbcDriverVersion"));
    layout->addWidget(driverVersion_);
    connect(driverSearch_, &QLineEdit::textChanged, this, [this] { fillDrivers(); });
    connect(driverList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The name is copied out before anything else, because fillDrivers() below clears the list
        // and deletes the item this handler was given.
        const QString name = item->data(Qt::UserRole).toString();
        if (name.isEmpty()) return;  // the line saying no driver is installed
        selectedDriver_ = name.toStdString();
        // Another driver means another connection, so the earlier test no longer counts and the
        // connection step has to be tested again.
        forgetTest();
        driverError_->hide();
        fillDrivers();
    });
    return page;
}

QWidget* OdbcImportScreen::buildConnectionStep() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("Connection settings"),
                              QStringLiteral("Use a data source name, or give the server yourself.")));
    auto* modes = new QHBoxLayout;
    modeDsn_ = new QRadioButton(QStringLiteral("Data source (DSN)"));
    modeDsn_->setObjectName(QStringLiteral("odbcModeDsn"));
    modeManual_ = new QRadioButton(QStringLiteral("Manual"));
    modeManual_->setObjectName(QStringLiteral("odbcModeManual"));
    // Checked before the toggled signal is connected further down, so refreshConnectionMode() does
    // not run while the rows it shows and hides are still being made.
    modeDsn_->setChecked(true);
    auto* group = new QButtonGroup(page);
    group->addButton(modeDsn_);
    group->addButton(modeManual_);
    modes->addWidget(modeDsn_);
    modes->addWidget(modeManual_);
    modes->addStretch(1);
    layout->addLayout(modes);

    // One form, so every field starts at the same place; the rows of the other mode are hidden.
    connectionForm_ = new QFormLayout;
    dsnCombo_ = new QComboBox;
    dsnCombo_->setObjectName(QStringLiteral("odbcDsnCombo"));
    host_ = field(QStringLiteral("odbcHost"));
    port_ = field(QStringLiteral("odbcPort"), QStringLiteral("1433"));
    database_ = field(QStringLiteral("odbcDatabase"));
    // Excel and Access drivers read a file, picked here: "No file selected" until then.
    dbqRow_ = new QWidget;
    dbqRow_->setObjectName(QStringLiteral("odbcDbqRow"));
    auto* dbqLayout = new QVBoxLayout(dbqRow_);
    dbqLayout->setContentsMargins(0, 0, 0, 0);
    auto* dbqLine = new QHBoxLayout;
    dbqLabel_ = new QLabel;
    dbqLabel_->setObjectName(QStringLiteral("odbcDbqPath"));
    dbqLabel_->setWordWrap(true);
    dbqLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dbqButton_ = new QPushButton;
    dbqButton_->setObjectName(QStringLiteral("odbcDbqPick"));
    dbqButton_->setIcon(IconFont::icon(QStringLiteral("folder_open"), Theme::instance().color(ColorRole::onPrimary), 18));
    dbqLine->addWidget(dbqLabel_, 1);
    dbqLine->addWidget(dbqButton_, 0, Qt::AlignTop);
    dbqLayout->addLayout(dbqLine);
    dbqError_ = inlineError(dbqLayout, QStringLiteral("odbcDbqError"));
    connect(dbqButton_, &QPushButton::clicked, this, [this] { pickDatabaseFile(); });
    uid_ = field(QStringLiteral("odbcUid"));
    password_ = field(QStringLiteral("odbcPassword"));
    password_->setEchoMode(QLineEdit::Password);
    secretPicker_ = new SecretNamePicker(worker_, QString());
    secretPicker_->setObjectName(QStringLiteral("odbcSecretPicker"));
    // Its own height even when the page is taller than the window (the page scrolls instead).
    secretPicker_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (!projectPath_.empty()) secretPicker_->setProjectPath(q(projectPath_));
    secretPicker_->setOnChanged([this](std::optional<QString> name) {
        // Set before the password is cleared: clearing fires textChanged, whose handler rebuilds
        // the displayed connection string and reads secretName_ through connectionInputs().
        secretName_ = name ? std::optional<std::string>(name->toStdString()) : std::nullopt;
        // The saved secret stands in for the password: nothing typed stays behind it, nor the
        // failure of a test made with what was typed.
        if (secretName_) password_->clear();
        password_->setEnabled(!secretName_);
        passwordCaption_->setVisible(secretName_.has_value());
        passwordF2Caption_->setVisible(!secretName_);
        testError_->hide();
        forgetTest();
        refreshDisplayString();
        // The choice of secret decides where it may be sent, so the line about its targets is read
        // again from the project.
        refreshSecretBinding();
    });
    dsnBox_ = new QWidget;
    auto* dsnLayout = new QVBoxLayout(dsnBox_);
    dsnLayout->setContentsMargins(0, 0, 0, 0);
    dsnLayout->addWidget(dsnCombo_);
    dsnError_ = inlineError(dsnLayout, QStringLiteral("odbcDsnError"));
    passwordCaption_ = new QLabel(QStringLiteral("Using saved secret (masked)"));
    passwordCaption_->setObjectName(QStringLiteral("odbcPasswordCaption"));
    passwordCaption_->hide();
    connectionForm_->addRow(QStringLiteral("System / user DSN"), dsnBox_);
    // captioned() stores the error label through the second argument. Fields that have no message
    // of their own in checkConnectionFields() pass nullptr.
    hostBox_ = captioned(host_, &hostError_);
    portBox_ = captioned(port_, nullptr);
    databaseBox_ = captioned(database_, &databaseError_);
    connectionForm_->addRow(QStringLiteral("Host"), hostBox_);
    connectionForm_->addRow(QStringLiteral("Port"), portBox_);
    connectionForm_->addRow(QStringLiteral("Database"), databaseBox_);
    connectionForm_->addRow(QStringLiteral("Database file"), dbqRow_);
    connectionForm_->addRow(QStringLiteral("Saved secret (optional)"), secretPicker_);
    connectionForm_->addRow(QStringLiteral("Username"), captioned(uid_, nullptr));
    QWidget* passwordBox = captioned(password_, nullptr, passwordCaption_);
    // Every captioned field has a label with this object name, so the search starts at the
    // password's own box and finds the one belonging to it.
    passwordF2Caption_ = passwordBox->findChild<QLabel*>(QStringLiteral("odbcF2Caption"));
    connectionForm_->addRow(QStringLiteral("Password"), passwordBox);
    // The line above its button, so a long target never clips it.
    auto* bindingRow = new QVBoxLayout;
    secretBinding_ = new QLabel;
    secretBinding_->setObjectName(QStringLiteral("odbcSecretBinding"));
    secretBinding_->setWordWrap(true);
    secretAllow_ = new QPushButton;
    secretAllow_->setObjectName(QStringLiteral("odbcSecretAllow"));
    // Hidden until refreshSecretBinding() finds that the secret is refused for the present target.
    secretAllow_->hide();
    bindingRow->addWidget(secretBinding_);
    bindingRow->addWidget(secretAllow_, 0, Qt::AlignLeft);
    connectionForm_->addRow(QString(), bindingRow);
    connect(secretAllow_, &QPushButton::clicked, this, [this] { allowSecretHere(); });
    layout->addLayout(connectionForm_);

    displayString_ = new QLabel;
    displayString_->setObjectName(QStringLiteral("odbcConnectionString"));
    displayString_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    displayString_->setWordWrap(true);
    layout->addWidget(displayString_);
    auto* testRow = new QHBoxLayout;
    test_ = new QPushButton(QStringLiteral("Test connection"));
    test_->setObjectName(QStringLiteral("odbcTest"));
    testResult_ = new QLabel;
    testResult_->setObjectName(QStringLiteral("odbcTestResult"));
    testRow->addWidget(test_);
    testRow->addWidget(testResult_);
    testRow->addStretch(1);
    layout->addLayout(testRow);
    testError_ = inlineError(layout, QStringLiteral("odbcTestError"));
    layout->addStretch(1);

    // The two buttons exclude each other, so modeDsn_ toggles exactly once at each change of mode.
    // Connecting the other one as well would do the same work twice.
    connect(modeDsn_, &QRadioButton::toggled, this, [this] {
        forgetTest();
        refreshConnectionMode();
    });
    for (QLineEdit* edit : {host_, port_, database_, uid_, password_}) {
        // Fires for each key and also for setText(). Code that fills a field without wanting to
        // lose the test result has to block the field's signals, as testConnection() does for the
        // username.
        connect(edit, &QLineEdit::textChanged, this, [this] {
            forgetTest();
            refreshDisplayString();
        });
        // F2 inserts a variable or saved secret placeholder at the cursor.
        new SecretAwareVariableF2Scope(edit, worker_, q(projectPath_));
    }
    // The secret's targets are looked up on the worker, so this waits until an edit is finished
    // instead of asking at every key.
    for (QLineEdit* edit : {host_, port_, database_}) {
        connect(edit, &QLineEdit::editingFinished, this, [this] { refreshSecretBinding(); });
    }
    connect(dsnCombo_, &QComboBox::currentIndexChanged, this, [this] {
        // Remembers the user's choice for when the list is rebuilt. fillDataSources() blocks this
        // signal, as filling the box would otherwise overwrite the name it is about to look for.
        wantedDsn_ = dsnCombo_->currentText().toStdString();
        forgetTest();
        dsnError_->hide();
        refreshFileRow();
        refreshDisplayString();
        refreshSecretBinding();
    });
    connect(test_, &QPushButton::clicked, this, [this] { testConnection(); });
    return page;
}

// A connection field with its error line and, under it, the F2 caption (or `extra` in its place).
QWidget* OdbcImportScreen::captioned(QLineEdit* edit, QLabel** error, QLabel* extra) {
    // Stacks the field, its error line, the F2 caption and then `extra`. Both captions are added
    // here, and the caller decides which one is visible; for the password, that depends on whether
    // a secret is chosen.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit);
    QLabel* problem = inlineError(layout, edit->objectName() + QStringLiteral("Error"));
    // The label exists either way; error may be null when the caller does not need to reach it.
    if (error) *error = problem;
    auto* caption = new QLabel(QStringLiteral("Press F2 to insert variables or secrets (e.g. {{SECRET.OnlineSAAS.API}})."));
    caption->setObjectName(QStringLiteral("odbcF2Caption"));
    QFont small = caption->font();
    // A font set in pixels reports a point size of -1, so it is scaled by its pixel size instead,
    // with 9 as the smallest result: 12 pixels give 12 * 85 / 100 = 10, while 10 pixels would give
    // 8 and are raised to 9.
    if (small.pointSizeF() > 0) {
        small.setPointSizeF(small.pointSizeF() * 0.85);
    } else {
        small.setPixelSize(std::max(9, small.pixelSize() * 85 / 100));
    }
    caption->setFont(small);
    caption->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant))));
    layout->addWidget(caption);
    if (extra) layout->addWidget(extra);
    return box;
}

// The chosen driver, or in DSN mode the chosen data source, reads an Excel or Access file.
bool OdbcImportScreen::fileDriver() const {
    // Judged from the driver's name alone, which is why no version is passed. The selected driver
    // is asked first, and the data source counts only in DSN mode with an entry chosen.
    if (selectedDriver_ && OdbcDriverInfo{*selectedDriver_, std::nullopt}.requiresDatabaseFile()) return true;
    return modeDsn_->isChecked() && dsnCombo_->currentIndex() >= 0 && chosenDataSource().requiresDatabaseFile();
}

// An Access file rather than an Excel workbook; a name that says both is Excel.
bool OdbcImportScreen::accessFileDriver() const {
    // When the selected driver itself needs a file, it decides and the data source is not looked
    // at. Otherwise the answer comes from the data source.
    if (selectedDriver_) {
        const OdbcDriverInfo driver{*selectedDriver_, std::nullopt};
        if (driver.requiresDatabaseFile()) return driver.kind() == OdbcDriverKind::access;
    }
    const OdbcDataSourceInfo source = chosenDataSource();
    return source.isAccessDriver() && !source.isExcelDriver();
}

OdbcDataSourceInfo OdbcImportScreen::chosenDataSource() const {
    // Each entry keeps the data source name as its text and the driver as its data, as
    // fillDataSources() stored them. With an empty box both parts are empty strings.
    return {dsnCombo_->currentText().toStdString(), dsnCombo_->currentData().toString().toStdString()};
}

// Shows or hides the file row and words it for Excel or Access. A file picked earlier stays in
// dbqFile_ while the row is hidden; connectionInputs() leaves it out as long as no file is needed.
void OdbcImportScreen::refreshFileRow() {
    const bool needed = fileDriver();
    connectionForm_->setRowVisible(dbqRow_, needed);
    dbqButton_->setText(accessFileDriver() ? QStringLiteral("Access file") : QStringLiteral("Excel file"));
    dbqLabel_->setText(dbqFile_ ? q(*dbqFile_) : QStringLiteral("No file selected"));
}

void OdbcImportScreen::pickDatabaseFile() {
    // Asked once, so that the title and the file filter of the chooser agree with each other.
    const bool access = accessFileDriver();
    openImportFileChooser(this, access ? QStringLiteral("Choose an Access database file") : QStringLiteral("Choose an Excel workbook"),
                          access ? QStringLiteral("Access databases (*.accdb *.mdb)")
                                 : QStringLiteral("Excel workbooks (*.xlsx *.xls *.xlsm *.xlsb)"),
                          QStringLiteral("odbcDatabaseFileChooser"), [this](const std::string& file) {
                              dbqFile_ = file;
                              dbqError_->hide();
                              // A different file is a different source, so the test has to be
                              // repeated before the wizard goes on.
                              forgetTest();
                              refreshFileRow();
                              refreshDisplayString();
                          });
}

// The messages of what the settings lack, each under its own field; true when there are none.
bool OdbcImportScreen::checkConnectionFields() {
    // The session names each problem by a key, and the table below ties the key to a label. A
    // label whose key is absent is hidden, which also removes the message of an earlier attempt.
    const std::map<std::string, std::string> problems =
        OdbcWizardSession::connectionProblems(connectionInputs(), fileDriver(), accessFileDriver());
    // The driver has no field on this step, so its message goes to the line under the test button.
    // A new key in connectionProblems() needs an entry here, or the test would stop without
    // showing why.
    const std::pair<const char*, QLabel*> places[] = {
        {"dbq", dbqError_}, {"host", hostError_}, {"database", databaseError_}, {"dsn", dsnError_}, {"driver", testError_}};
    for (const auto& [key, label] : places) {
        const auto found = problems.find(key);
        label->setVisible(found != problems.end());
        if (found != problems.end()) label->setText(q(found->second));
    }
    return problems.empty();
}

QWidget* OdbcImportScreen::buildTablesStep() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("Select tables"), QStringLiteral("Tick the tables to import.")));
    tablesStatus_ = new QLabel;
    tablesStatus_->setObjectName(QStringLiteral("odbcTablesStatus"));
    tablesStatus_->hide();
    layout->addWidget(tablesStatus_);
    tableList_ = searchableList(layout, QStringLiteral("Table"), tableFilter_, tablesError_);
    tableFilter_->setPlaceholderText(QStringLiteral("Filter tables"));
    auto* selectionRow = new QHBoxLayout;
    auto* selectAll = new QPushButton(QStringLiteral("Select all"));
    selectAll->setObjectName(QStringLiteral("odbcSelectAll"));
    auto* deselectAll = new QPushButton(QStringLiteral("Deselect all"));
    deselectAll->setObjectName(QStringLiteral("odbcDeselectAll"));
    tablesCount_ = new QLabel;
    tablesCount_->setObjectName(QStringLiteral("odbcTablesCount"));
    selectionRow->addWidget(selectAll);
    selectionRow->addWidget(deselectAll);
    selectionRow->addStretch(1);
    selectionRow->addWidget(tablesCount_);
    layout->addLayout(selectionRow);
    connect(selectAll, &QPushButton::clicked, this, [this] { setAllTablesChecked(true); });
    connect(deselectAll, &QPushButton::clicked, this, [this] { setAllTablesChecked(false); });
    connect(tableFilter_, &QLineEdit::textChanged, this, [this] { fillTables(); });
    // itemChanged reports a changed tick, but also a changed text. That is why the places that
    // only rewrite the text or fill the list block the signals of tableList_ first.
    connect(tableList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const std::string name = item->data(Qt::UserRole).toString().toStdString();
        // The selection changes before the text is rebuilt, because tableItemText() adds the
        // "Import as" line only for a selected table.
        item->checkState() == Qt::Checked ? selectTable(name) : unselectTable(name);
        tablesError_->hide();
        const QSignalBlocker blocker(tableList_);
        item->setText(tableItemText(name));
        refreshTableCount();
    });
    return page;
}

QWidget* OdbcImportScreen::buildMappingStep() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(heading(QStringLiteral("Column mapping"),
                                  QStringLiteral("Name each table and choose how its columns come in.")),
                          1);
    autoMap_ = new QPushButton(QStringLiteral("Auto-map"));
    autoMap_->setObjectName(QStringLiteral("odbcAutoMap"));
    autoMap_->setIcon(IconFont::icon(QStringLiteral("auto_fix_high"), Theme::instance().color(ColorRole::onPrimary), 18));
    headingRow->addWidget(autoMap_, 0, Qt::AlignTop);
    layout->addLayout(headingRow);
    // Works on the cards shown at that moment; setBusy() disables the button while columns are
    // still loading.
    connect(autoMap_, &QPushButton::clicked, this, [this] { autoMapAll(); });
    mappingError_ = inlineError(layout, QStringLiteral("odbcMappingError"));
    mappingStatus_ = new QLabel;
    mappingStatus_->setObjectName(QStringLiteral("odbcMappingStatus"));
    mappingStatus_->hide();
    layout->addWidget(mappingStatus_);
    // Empty for now; fillMappingCards() adds one card for each chosen table and
    // clearMappingCards() takes them out again.
    cardsLayout_ = new QVBoxLayout;
    layout->addLayout(cardsLayout_);
    layout->addStretch(1);
    return page;
}

QWidget* OdbcImportScreen::buildImportStep() {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    // The step has two views in the same place. resetImportRun() shows this one and hides the
    // other; showCompletion() does the reverse.
    runView_ = new QWidget;
    runView_->setObjectName(QStringLiteral("odbcImportRunView"));
    auto* layout = new QVBoxLayout(runView_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading(QStringLiteral("Import summary"), QStringLiteral("Check the summary and start the import.")));
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("odbcSummary"));
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    skippedWarning_ = hiddenWarning(layout, QStringLiteral("odbcSkippedWarning"), ColorRole::error);
    passwordWarning_ = hiddenWarning(layout, QStringLiteral("odbcPasswordWarning"), ColorRole::warning);
    layout->addWidget(new QLabel(QStringLiteral("<b>Import options</b>")));
    replaceExisting_ = new QCheckBox(QStringLiteral("Replace existing data"));
    replaceExisting_->setObjectName(QStringLiteral("odbcReplaceExisting"));
    // A task writes its own table each time the flow runs.
    replaceExisting_->setVisible(mode_ == OdbcImportScreenMode::addTable);
    layout->addWidget(replaceExisting_);
    auto* numbers = new QHBoxLayout;
    auto* form = new QFormLayout;
    rowLimit_ = field(QStringLiteral("odbcRowLimit"), QStringLiteral("0"));
    rowLimit_->setToolTip(QStringLiteral("0 imports every row"));
    form->addRow(QStringLiteral("Row limit (0 = all)"), rowLimit_);
    numbers->addLayout(form);
    auto* batchForm = new QFormLayout;
    batchSize_ = new QSpinBox;
    batchSize_->setObjectName(QStringLiteral("odbcBatchSize"));
    // The field cannot go below one row or above kMaxBatchRows, and applyInitialConfig() brings a
    // saved value into the same range.
    batchSize_->setRange(1, kMaxBatchRows);
    batchSize_->setValue(kDefaultBatchRows);
    batchSize_->setToolTip(QStringLiteral("Rows read from the source at a time"));
    batchForm->addRow(QStringLiteral("Batch size"), batchSize_);
    numbers->addLayout(batchForm);
    numbers->addStretch(1);
    layout->addLayout(numbers);
    auto* buttons = new QHBoxLayout;
    importButton_ = new QPushButton(QStringLiteral("Start import"));
    importButton_->setObjectName(QStringLiteral("odbcImport"));
    importButton_->setIcon(IconFont::icon(QStringLiteral("play_arrow"), Theme::instance().color(ColorRole::onPrimary), 18));
    buttons->addWidget(importButton_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Receives one progress block for each table of a run, in the order of progressList_.
    blocksLayout_ = new QVBoxLayout;
    layout->addLayout(blocksLayout_);
    pageLayout->addWidget(runView_);

    // Shown in the run's place once every table is in.
    completeView_ = new QWidget;
    completeView_->setObjectName(QStringLiteral("odbcCompleteView"));
    auto* complete = new QVBoxLayout(completeView_);
    auto* mark = new QLabel;
    mark->setPixmap(IconFont::pixmap(QStringLiteral("check_circle"), Theme::instance().color(ColorRole::primary), 72,
                                     devicePixelRatioF()));
    complete->addStretch(1);
    complete->addWidget(mark, 0, Qt::AlignHCenter);
    auto* headline = new QLabel(QStringLiteral("<b style='font-size:22px'>Import complete</b>"));
    headline->setObjectName(QStringLiteral("odbcCompleteTitle"));
    complete->addWidget(headline, 0, Qt::AlignHCenter);
    completeSummary_ = new QLabel;
    completeSummary_->setObjectName(QStringLiteral("odbcCompleteSummary"));
    complete->addWidget(completeSummary_, 0, Qt::AlignHCenter);
    // What did not convert stays said once the progress blocks give way.
    completeNotice_ = new QLabel;
    completeNotice_->setObjectName(QStringLiteral("odbcCompleteNotice"));
    completeNotice_->setWordWrap(true);
    completeNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    completeNotice_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::warning))));
    completeNotice_->hide();
    complete->addWidget(completeNotice_);
    viewImported_ = new QPushButton(QStringLiteral("View imported data"));
    viewImported_->setObjectName(QStringLiteral("odbcViewImported"));
    viewImported_->setIcon(IconFont::icon(QStringLiteral("table_chart"), Theme::instance().color(ColorRole::onPrimary), 18));
    complete->addWidget(viewImported_, 0, Qt::AlignHCenter);
    complete->addStretch(2);
    completeView_->hide();
    pageLayout->addWidget(completeView_);
    pageLayout->addStretch(1);

    // One button serves both modes, and only one of the two handlers is connected: a task stores
    // its configuration, while the other mode runs the import.
    if (mode_ == OdbcImportScreenMode::visualFlowTaskOnly) {
        importButton_->setText(QStringLiteral("Save"));
        connect(importButton_, &QPushButton::clicked, this, [this] { saveTask(); });
    } else {
        connect(importButton_, &QPushButton::clicked, this, [this] { runImport(); });
    }
    connect(viewImported_, &QPushButton::clicked, this, [this] {
        // accept() does not pass through reject(), which also emits imported, so the result is
        // signalled once whichever way the window closes.
        emit imported(result_);
        accept();
    });
    return page;
}

// Rebuilds the list from drivers_, the filter text and the chosen driver. It runs after each
// change of any of these, so the list holds no state of its own.
void OdbcImportScreen::fillDrivers() {
    const QString filter = driverSearch_->text().trimmed().toLower();
    driverList_->clear();
    const QColor iconColor = Theme::instance().color(ColorRole::primary);
    const QColor selectedColor = Theme::instance().color(ColorRole::onPrimary);
    bool shown = false;
    for (const OdbcDriverInfo& driver : drivers_) {
        // Both sides are in lower case, so the search ignores case, and it matches anywhere in the
        // name. An empty filter lets all drivers through.
        if (!filter.isEmpty() && !q(driver.name).toLower().contains(filter)) continue;
        const QString glyph = q(odbcDriverKindGlyph(driver.kind()));
        QIcon icon = IconFont::icon(glyph, iconColor, 20);
        // On the shaded row of the chosen driver, in the row's own text colour.
        icon.addPixmap(IconFont::pixmap(glyph, selectedColor, 20, devicePixelRatioF()), QIcon::Selected);
        auto* item = new QListWidgetItem(icon, q(driver.name), driverList_);
        // The plain name is stored with the row for the click handler. The row for an empty list
        // has no such data, and that is how a click on it is recognised.
        item->setData(Qt::UserRole, q(driver.name));
        shown = true;
        if (selectedDriver_ && *selectedDriver_ == driver.name) {
            item->setSelected(true);
            // Bold marks the chosen driver in addition to the selection colour.
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
    if (!shown) {
        auto* none = new QListWidgetItem(QStringLiteral("No ODBC drivers found on this system."), driverList_);
        none->setFlags(Qt::NoItemFlags);
    }
    const std::optional<std::string> version = selectedDriverVersion();
    // There are three outcomes: no text without a driver, the version when one is known, and
    // otherwise a line saying it was not reported.
    driverVersion_->setText(!selectedDriver_ ? QString()
                            : version        ? QStringLiteral("Driver version: ") + q(*version)
                                             : QStringLiteral("Driver version: Not reported by driver manager"));
}

// The DSN chosen before stays chosen when it is among the driver's.
void OdbcImportScreen::fillDataSources() {
    const std::optional<std::string> wanted = wantedDsn_;
    {
        // The first addItem() makes its entry current. Without the blocker the change handler
        // would store that entry in wantedDsn_ and discard the connection test.
        const QSignalBlocker blocker(dsnCombo_);
        dsnCombo_->clear();
        for (const OdbcDataSourceInfo& source :
             OdbcWizardSession::dataSourcesFor(dataSources_, selectedDriver_.value_or(""))) {
            dsnCombo_->addItem(q(source.name), q(source.driver));
        }
        // When the wanted name is not offered for this driver, the box stays on its first entry
        // while wantedDsn_ keeps the name, so a later fill for a driver that has it selects it
        // again.
        const int found = wanted ? dsnCombo_->findText(q(*wanted)) : -1;
        if (found >= 0) dsnCombo_->setCurrentIndex(found);
    }
    wantedDsn_ = wanted;
}

// The name, and under it the counts: "Loading stats…", then "1.2 M rows · 6 cols"; a ticked
// table also says what it is imported as.
QString OdbcImportScreen::tableItemText(const std::string& table) const {
    const auto found = stats_.find(table);
    // A table without an entry is shown with default counts. An unknown column count appears as a
    // dash, which is how a table whose columns could not be read is shown.
    const TableStats stats = found == stats_.end() ? TableStats{} : found->second;
    const QString line = stats.loading ? QStringLiteral("Loading stats\u2026")
                                       : QStringLiteral("%1 rows \u00b7 %2 cols")
                                             .arg(q(formatRowCount(stats.rows)),
                                                  stats.columns ? QString::number(*stats.columns)
                                                                : QStringLiteral("\u2014"));
    QString text = q(table) + QStringLiteral("\n") + line;
    if (isSelected(table)) text += QStringLiteral("\nImport as: ") + q(destinationOf(table));
    return text;
}

std::optional<std::string> OdbcImportScreen::selectedDriverVersion() const {
    if (!selectedDriver_) return std::nullopt;
    // Nothing is returned in three cases: no driver is chosen, the chosen one is not in the list
    // (a saved name not installed here), or the driver has no version.
    for (const OdbcDriverInfo& driver : drivers_) {
        if (driver.name == *selectedDriver_) return driver.version;
    }
    return std::nullopt;
}

bool OdbcImportScreen::isSelected(const std::string& table) const {
    // The selection is a vector and not a set, because its order matters: the cards, the summary
    // and the import queue follow the order in which tables were ticked.
    return std::find(selectedTables_.begin(), selectedTables_.end(), table) != selectedTables_.end();
}

// Ticked: at the end of the selection, under its proposed name unless it has one already.
void OdbcImportScreen::selectTable(const std::string& table) {
    // A second call for the same table changes nothing. session_ has to exist when no name is
    // stored yet, so this is for use after a connection, which is why applyInitialConfig() fills
    // the selection directly.
    if (!isSelected(table)) selectedTables_.push_back(table);
    if (!destinations_.count(table)) destinations_[table] = session_->defaultDestination(table);
}

// Unticked: the name typed for it goes too, so ticking it again proposes the source's name.
void OdbcImportScreen::unselectTable(const std::string& table) {
    std::erase(selectedTables_, table);
    destinations_.erase(table);
}

std::string OdbcImportScreen::destinationOf(const std::string& table) const {
    // Uses find() and not operator[], so asking for a name does not store one. A stored name wins;
    // otherwise the session proposes one.
    const auto found = destinations_.find(table);
    return found == destinations_.end() ? session_->defaultDestination(table) : found->second;
}

void OdbcImportScreen::fillTables() {
    const QString filter = tableFilter_->text().trimmed().toLower();
    // Setting the check state of a row that is already in the list fires itemChanged, whose
    // handler would then treat the rebuilding as ticks made by the user.
    const QSignalBlocker blocker(tableList_);
    tableList_->clear();
    for (const std::string& table : tables_) {
        // A table hidden by the filter keeps its place in selectedTables_, so filtering does not
        // untick anything.
        if (!filter.isEmpty() && !q(table).toLower().contains(filter)) continue;
        auto* item = new QListWidgetItem(tableItemText(table), tableList_);
        item->setData(Qt::UserRole, q(table));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(isSelected(table) ? Qt::Checked : Qt::Unchecked);
    }
    // The line appears only after a listing has been started and has ended; before that an empty
    // list means the tables are not known yet.
    if (tables_.empty() && listing_ > 0 && !busy_) {
        auto* item = new QListWidgetItem(QStringLiteral("No tables found."), tableList_);
        item->setFlags(Qt::NoItemFlags);
    }
    refreshTableCount();
}

// The listing runs on the worker, as the connection does: a source that is slow to answer holds
// the worker, never the window.
void OdbcImportScreen::listTables() {
    // The reply is compared with this number: if another listing began meanwhile, its number is
    // higher and the names of the older one are not used.
    const int generation = ++listing_;
    tables_.clear();
    stats_.clear();
    // A new listing reads the source as it is now: columns read before may have changed, and a
    // table ticked before may be gone (another source, a saved task's table dropped).
    mappings_.clear();
    selectedTables_.clear();
    destinations_.clear();
    tablesError_->hide();
    tablesStatus_->setText(QStringLiteral("Listing tables\u2026"));
    tablesStatus_->show();
    // Comes before fillTables(), which would otherwise say that no tables were found for the list
    // just emptied.
    setBusy(true);
    fillTables();
    // The work holds its own share of the session, so the connection stays open until the request
    // ends even if the screen has closed or moved on to another session.
    auto session = session_;
    struct Listed {
        std::vector<std::string> tables;
        std::optional<std::string> note;
    };
    worker_.post<Listed>(
        [session](DuckDbManager&) {
            Listed listed;
            listed.tables = session->tables();
            listed.note = session->listingNote();
            return listed;
        },
        this,
        [this, generation](Listed listed) {
            setBusy(false);
            if (generation != listing_) return;
            // Where the names came from (a workbook's sheets), or why there are none.
            tablesStatus_->setText(q(listed.note.value_or("")));
            tablesStatus_->setVisible(listed.note.has_value());
            tables_ = std::move(listed.tables);
            // Marks all tables as loading before the list is drawn; loadStatsFrom() then replaces
            // the entries one by one.
            for (const std::string& table : tables_) stats_[table].loading = true;
            // A saved task's table is ticked again under its saved name; otherwise the first one.
            const bool savedListed = savedConfig_ && std::find(tables_.begin(), tables_.end(), savedConfig_->sourceTable) != tables_.end();
            if (savedListed) {
                // The saved name is stored before the table is ticked, because selectTable()
                // proposes a name only where none is stored.
                destinations_[savedConfig_->sourceTable] = savedConfig_->tableName;
                selectTable(savedConfig_->sourceTable);
            } else if (!tables_.empty()) {
                selectTable(tables_.front());
            }
            fillTables();
            loadStatsFrom(0, generation);
        },
        [this, generation](const DatabaseError& error) {
            setBusy(false);
            if (generation != listing_) return;
            tablesStatus_->hide();
            tablesError_->setText(writtenForUser(error) ? q(error.message)
                                                        : QStringLiteral("Table listing failed: ") + q(error.message));
            tablesError_->show();
            fillTables();
        });
}

// One table at a time, each request posted when the last one ends, so the column loading of the
// mapping step waits for one table's counts at most.
void OdbcImportScreen::loadStatsFrom(std::size_t index, int generation) {
    // Ends the chain after the last table, or as soon as a newer listing has replaced the one it
    // was started for.
    if (generation != listing_ || index >= tables_.size()) return;
    const std::string table = tables_[index];
    auto session = session_;
    worker_.post<TableStats>(
        [session, table](DuckDbManager&) {
            TableStats stats;
            // Columns that cannot be read leave that count empty, and the row count is still asked
            // for.
            try {
                stats.columns = static_cast<long long>(session->columns(table).size());
            } catch (const std::exception&) {
            }
            stats.rows = session->rowCount(table);
            return stats;
        },
        this,
        [this, index, generation, table](TableStats stats) {
            if (generation != listing_) return;
            stats_[table] = stats;
            // In place: the list keeps its scroll position and the row the user is on.
            for (int row = 0; row < tableList_->count(); ++row) {
                QListWidgetItem* item = tableList_->item(row);
                if (item->data(Qt::UserRole).toString() == q(table)) {
                    // Changing the text fires itemChanged, which would be handled as a tick or
                    // untick of this table.
                    const QSignalBlocker blocker(tableList_);
                    item->setText(tableItemText(table));
                }
            }
            loadStatsFrom(index + 1, generation);
        });
}

void OdbcImportScreen::refreshIndicator() {
    for (int i = 0; i < 5; ++i) {
        const int current = stepIndex(step_);
        // With step_ on the connection (1) and furthest_ on the import (4), the first label shows
        // a check mark, the second is bold with a thick line, and all five have the primary colour
        // because each has been reached.
        QString mark = i < current ? QStringLiteral("\u2714") : QString::number(i + 1);
        QString text = QStringLiteral("%1  %2").arg(mark, QString::fromLatin1(kStepLabels[i]));
        QColor color = Theme::instance().color(i <= stepIndex(furthest_) ? ColorRole::primary : ColorRole::outline);
        stepNodes_[i]->setText(i == current ? QStringLiteral("<b>%1</b>").arg(text) : text);
        // The first arg() fills both uses of %1 with the colour, and the second fills the line
        // width: 3 pixels under the current step, 1 under the others.
        stepNodes_[i]->setStyleSheet(QStringLiteral("color: %1; padding: 6px; border-bottom: %2px solid %1;")
                                         .arg(Theme::css(color))
                                         .arg(i == current ? 3 : 1));
    }
}

// step_ is changed here alone, so the page, the buttons and the indicator move together. furthest_
// only grows, which keeps visited steps coloured after going back.
void OdbcImportScreen::showStep(OdbcWizardStep step) {
    step_ = step;
    if (stepIndex(step) > stepIndex(furthest_)) furthest_ = step;
    pages_->setCurrentIndex(stepIndex(step));
    back_->setVisible(step != OdbcWizardStep::driver);
    next_->setVisible(step != OdbcWizardStep::import);
    next_->setText(step == OdbcWizardStep::mapping ? QStringLiteral("Continue") : QStringLiteral("Next"));
    refreshIndicator();
    if (step == OdbcWizardStep::connection) {
        // Messages from an earlier visit are hidden on entry; the next test checks the fields
        // afresh.
        for (QLabel* problem : {dbqError_, hostError_, databaseError_, dsnError_}) problem->hide();
        refreshConnectionMode();
        refreshDisplayString();
    }
    // Back from the mapping: each ticked table says the name it was given there.
    if (step == OdbcWizardStep::selectTables) fillTables();
    if (step == OdbcWizardStep::import) refreshImportStep();
}

// Rewrites the summary from the selection, the destinations, the counts and the mappings each time
// the step is shown, since any of them may have changed after going back.
void OdbcImportScreen::refreshImportStep() {
    const bool task = mode_ == OdbcImportScreenMode::visualFlowTaskOnly;
    QString lines;
    QString skipped;
    for (const std::string& table : selectedTables_) {
        lines += QStringLiteral("%1 \u2192 %2 \u00b7 %3 rows est.\n")
                     .arg(q(table), q(destinations_[table]), q(formatRowCount(stats_[table].rows)));
        const auto& columns = mappings_[table];
        // Counts the columns left out, so the user sees before starting what will not arrive. A
        // table with all of its columns mapped adds no line.
        const auto left = std::count_if(columns.begin(), columns.end(),
                                        [](const OdbcSourceColumn& column) { return !column.isMapped(); });
        if (left > 0) skipped += QStringLiteral("\u26a0 %1: %2 skipped column(s)\n").arg(q(table)).arg(left);
    }
    summary_->setText((task ? QStringLiteral("The task imports, each time the flow runs:\n")
                            : QStringLiteral("Tables to import:\n")) +
                      lines.trimmed());
    skippedWarning_->setText(skipped.trimmed());
    skippedWarning_->setVisible(!skipped.isEmpty());
    // A typed password is used for this connection only: what is kept to run again has none.
    const bool notKept = OdbcWizardSession::typedPasswordIsNotKept(session_->inputs());
    passwordWarning_->setText(
        task ? QStringLiteral("The password you typed is not saved with the task, so the task will connect without "
                              "a password when the flow runs. To keep it, save it in Secrets Manager and choose it "
                              "as the saved secret on the Connection step.")
             : QStringLiteral("The password you typed is used for this import only and is not saved. Running this "
                              "import again from the command log or a script will need it as a saved secret: save "
                              "it in Secrets Manager and choose it as the saved secret on the Connection step."));
    passwordWarning_->setVisible(notKept);
}

// Each step checks its own conditions, shows a message in its own error line and stays if they
// fail. When they hold, the data the next step needs is prepared or requested here.
void OdbcImportScreen::goNext() {
    switch (step_) {
        case OdbcWizardStep::driver:
            if (!selectedDriver_) {
                driverError_->setText(QStringLiteral("Select a driver."));
                driverError_->show();
                return;
            }
            driverError_->hide();
            // Filled before the step is shown, because showStep() works out the file row and the
            // connection string from the entry chosen in this box.
            fillDataSources();
            showStep(OdbcWizardStep::connection);
            return;
        case OdbcWizardStep::connection:
            // tested_ is tested first: it becomes true only together with a session handed over by
            // testConnection(), so the session is not asked before one exists.
            if (!tested_ || !session_->isConnected()) {
                testError_->setText(QStringLiteral("Test the connection before continuing."));
                testError_->show();
                return;
            }
            testError_->hide();
            // The step changes before listTables() runs. Its setBusy(true) would otherwise disable
            // the connection page, and setBusy(false), called on the next step, would not enable
            // that page again.
            showStep(OdbcWizardStep::selectTables);
            listTables();
            return;
        case OdbcWizardStep::selectTables:
            if (selectedTables_.empty()) {
                tablesError_->setText(QStringLiteral("Select at least one table."));
                tablesError_->show();
                return;
            }
            // A task configuration holds a single source table, which saveTask() also requires.
            if (mode_ == OdbcImportScreenMode::visualFlowTaskOnly && selectedTables_.size() > 1) {
                tablesError_->setText(QStringLiteral("A task imports one table: select only one."));
                tablesError_->show();
                return;
            }
            tablesError_->hide();
            // try_emplace() adds a name only where none is stored, so a name typed on an earlier
            // visit to the mapping stays.
            for (const std::string& table : selectedTables_) destinations_.try_emplace(table, destinationOf(table));
            showStep(OdbcWizardStep::mapping);
            loadMapping();
            return;
        case OdbcWizardStep::mapping: {
            // The cards hold what the user typed; it has to be copied back before the names are
            // checked, since the check reads destinations_.
            keepMappingEdits();
            const QString problem = destinationNamesProblem();
            if (!problem.isEmpty()) {
                mappingError_->setText(problem);
                mappingError_->show();
                return;
            }
            mappingError_->hide();
            // Deletes the progress blocks, which a run in progress still addresses by index, so it
            // is left out while busy.
            if (!busy_) resetImportRun();
            showStep(OdbcWizardStep::import);
            return;
        }
        case OdbcWizardStep::import:
            return;
    }
}

void OdbcImportScreen::goBack() {
    if (step_ == OdbcWizardStep::driver) return;
    // Keeps what was typed, because the cards are deleted and built anew when the mapping is
    // opened again.
    if (step_ == OdbcWizardStep::mapping) keepMappingEdits();
    // The driver step has returned above, so the number cannot fall below 0.
    showStep(static_cast<OdbcWizardStep>(stepIndex(step_) - 1));
}

// Hides whole rows, labels included. Values typed in the hidden rows stay, so switching the mode
// back and forth loses nothing.
void OdbcImportScreen::refreshConnectionMode() {
    const bool dsn = modeDsn_->isChecked();
    connectionForm_->setRowVisible(dsnBox_, dsn);
    for (QWidget* manualOnly : {hostBox_, portBox_, databaseBox_}) connectionForm_->setRowVisible(manualOnly, !dsn);
    refreshFileRow();
    refreshDisplayString();
}

// Takes a snapshot of the form, for the displayed string, the test and the secret lookup alike.
// Fields of both modes are filled in; mode tells which of them apply.
OdbcConnectionInputs OdbcImportScreen::connectionInputs() const {
    OdbcConnectionInputs inputs;
    inputs.mode = modeDsn_->isChecked() ? "dsn" : "manual";
    inputs.driverName = selectedDriver_.value_or("");
    inputs.driverVersion = selectedDriverVersion();
    inputs.dsnName = dsnCombo_->currentText().toStdString();
    inputs.dsnDriver = dsnCombo_->currentData().toString().toStdString();
    inputs.host = trimmed(host_);
    inputs.port = trimmed(port_);
    inputs.database = trimmed(database_);
    // Only a driver that reads a file is given one.
    if (fileDriver()) inputs.dbqPath = config_text::trim(dbqFile_.value_or(""));
    inputs.uid = trimmed(uid_);
    inputs.secretName = secretName_;
    // The password is the one text field that is not trimmed, as spaces can belong to it. With a
    // saved secret no typed password is passed at all.
    if (!secretName_) inputs.typedPassword = password_->text().toStdString();
    return inputs;
}

void OdbcImportScreen::refreshDisplayString() {
    // The secret picker's callback is installed before this label is created, hence the check.
    if (!displayString_) return;
    displayString_->setText(QStringLiteral("Connection string: ") +
                            q(OdbcWizardSession::displayConnectionString(connectionInputs())));
}

// A server that does not answer holds the worker, never the window: the connection is made on a
// session of its own there, placeholders and the saved secret resolved in the project, and handed
// over only when it is open. The saved secret goes only to the place it was saved for; its value
// stays off the screen.
void OdbcImportScreen::testConnection() {
    // Read once on the window's thread, so the check of the fields and the text shown belong to
    // one state of the form, and the worker needs no widget.
    const OdbcConnectionInputs inputs = connectionInputs();
    testError_->hide();
    clearTestResult();
    if (!checkConnectionFields()) return;
    testResult_->setText(QStringLiteral("Connecting\u2026"));
    tested_ = false;
    // The former session is let go before the new attempt. If the attempt fails, this empty one
    // remains, and goNext() refuses to continue as tested_ is still false.
    session_ = std::make_shared<OdbcWizardSession>();
    const std::string path = projectPath_;
    setBusy(true);
    struct Connected {
        std::shared_ptr<OdbcWizardSession> session;
        qint64 elapsedMs = 0;
    };
    worker_.post<Connected>(
        [inputs, path](DuckDbManager& db) {
            // Holds the project for as long as the connection is being made, because placeholders
            // and the secret are looked up in it. Without a project path nothing is held.
            std::unique_lock<std::recursive_mutex> held;
            if (!path.empty()) held = db.holdProject(path);
            QElapsedTimer clock;
            // Started after the project is held, so the time shown covers the connection and not
            // the wait for the lock.
            clock.start();
            auto session = std::make_shared<OdbcWizardSession>();
            // The database is passed only when it is open; otherwise the session gets a null
            // pointer and has no project to look things up in.
            session->connect(inputs, db.isOpen() ? &db : nullptr);
            return Connected{std::move(session), clock.elapsed()};
        },
        this,
        [this](Connected connected) {
            // Back and Next were disabled meanwhile, so step_ is still the connection step and
            // this call enables its page again.
            setBusy(false);
            session_ = std::move(connected.session);
            tested_ = true;
            // A blank Username shows the saved secret's, which the connection used.
            if (session_->secretUser() && trimmed(uid_).empty()) {
                // Without the blocker, filling the field would call forgetTest() and undo the
                // success just recorded. The displayed string is therefore refreshed by hand.
                const QSignalBlocker blocker(uid_);
                uid_->setText(q(*session_->secretUser()));
                refreshDisplayString();
            }
            // A chip in the success colours: the mark, the word and how long the connection took.
            const QColor success = Theme::instance().color(ColorRole::success);
            QColor tint = success;
            // A faint background in the same colour as the text, at 12 percent opacity.
            tint.setAlphaF(0.12);
            testResult_->setText(QStringLiteral("\u2714 Connected \u2014 %1 ms").arg(connected.elapsedMs));
            testResult_->setStyleSheet(QStringLiteral("QLabel#odbcTestResult { color: %1; background: %2; border: 1px "
                                                      "solid %1; border-radius: 11px; padding: 2px 10px; }")
                                           .arg(Theme::css(success), Theme::css(tint)));
            refreshSecretBinding();
        },
        [this](const DatabaseError& error) {
            setBusy(false);
            showTestFailure(writtenForUser(error) ? q(error.message) : QStringLiteral("Connection failed: ") + q(error.message));
            refreshSecretBinding();
        });
}

// A setting changed: the connection tested is not the one the settings describe any more.
void OdbcImportScreen::forgetTest() {
    // The session itself is left in place; clearing tested_ is enough to keep goNext() from
    // leaving the connection step.
    tested_ = false;
    clearTestResult();
}

void OdbcImportScreen::clearTestResult() {
    testResult_->clear();
    // The chip style is removed along with the text, or the next "Connecting…" would appear in the
    // colours of a success.
    testResult_->setStyleSheet(QString());
}

void OdbcImportScreen::showTestFailure(const QString& text) {
    clearTestResult();
    testError_->setText(text);
    testError_->show();
}

// The columns of the tables not loaded before, with sample values, read on the worker.
void OdbcImportScreen::loadMapping() {
    // Tables read on an earlier visit keep their entry and so their edits. listTables() empties
    // mappings_, after which everything is read again.
    std::vector<std::string> missing;
    for (const std::string& table : selectedTables_) {
        if (!mappings_.count(table)) missing.push_back(table);
    }
    mappingError_->hide();
    // With everything already known the cards are built at once, without a request to the worker.
    if (missing.empty()) {
        fillMappingCards();
        return;
    }
    mappingStatus_->setText(QStringLiteral("Loading columns\u2026"));
    mappingStatus_->show();
    // The old cards go now, so none can be edited while the columns are loading. Their edits were
    // copied back when the mapping step was left.
    clearMappingCards();
    setBusy(true);
    using Loaded = std::map<std::string, std::vector<OdbcSourceColumn>>;
    struct Outcome {
        Loaded columns;
        QString problems;
    };
    auto session = session_;
    worker_.post<Outcome>(
        [session, missing](DuckDbManager&) {
            Outcome outcome;
            for (const std::string& table : missing) {
                // Each table is read on its own: a failure adds a line to the problems and the
                // remaining tables are still read. Sample values are part of the same attempt, so
                // a failure there leaves the table out as well.
                try {
                    std::vector<OdbcSourceColumn> columns = session->columns(table);
                    session->attachSampleValues(table, columns);
                    outcome.columns[table] = std::move(columns);
                } catch (const std::exception& error) {
                    outcome.problems += q(table) + QStringLiteral(": ") + q(error.what()) + QStringLiteral("\n");
                }
            }
            return outcome;
        },
        this,
        [this](Outcome outcome) {
            setBusy(false);
            mappingStatus_->hide();
            for (auto& [table, columns] : outcome.columns) {
                // A saved task's choices are put on the freshly read columns before they are
                // stored, so the card opens with them.
                if (savedConfig_ && savedConfig_->sourceTable == table) {
                    OdbcWizardSession::restoreColumnChoices(*savedConfig_, columns);
                }
                mappings_[table] = std::move(columns);
            }
            if (!outcome.problems.isEmpty()) {
                mappingError_->setText(outcome.problems.trimmed());
                mappingError_->show();
            }
            fillMappingCards();
        },
        [this](const DatabaseError& error) {
            setBusy(false);
            mappingStatus_->hide();
            mappingError_->setText(q(error.message));
            mappingError_->show();
        });
}

void OdbcImportScreen::clearMappingCards() {
    // Deleting a widget also removes it from its layout, and the list is emptied so no dead
    // pointer is left. Edits not yet copied by keepMappingEdits() are lost here.
    for (OdbcMappingCard* card : cards_) delete card;
    cards_.clear();
}

// One card per chosen table; with more than two, they open closed so the list stays short.
void OdbcImportScreen::fillMappingCards() {
    clearMappingCards();
    int index = 0;
    for (const std::string& table : selectedTables_) {
        // Cards are numbered from 0 in the order of the selection. With two tables both open; with
        // three all start closed.
        auto* card = new OdbcMappingCard(index++, table, destinations_[table], mappings_[table],
                                         selectedTables_.size() <= 2);
        cardsLayout_->addWidget(card);
        cards_.push_back(card);
    }
}

// Every column of every chosen table named after its source; skipped ones mapped again.
void OdbcImportScreen::autoMapAll() {
    // Names typed on the cards are brought into mappings_ first, because the mapping works on that
    // copy and the result then replaces the columns on each card.
    keepMappingEdits();
    for (OdbcMappingCard* card : cards_) {
        const auto found = mappings_.find(card->table());
        if (found == mappings_.end()) continue;
        odbcAutoMap(found->second);
        card->setColumns(found->second);
    }
}

void OdbcImportScreen::keepMappingEdits() {
    for (const OdbcMappingCard* card : cards_) {
        // operator[] would create an entry for a table that has none, and loadMapping() takes an
        // entry to mean that the columns have been read.
        if (!mappings_.count(card->table())) continue;
        destinations_[card->table()] = card->destination();
        mappings_[card->table()] = card->columns();
    }
}

QString OdbcImportScreen::destinationNamesProblem() const {
    // Reports the first problem in the order of the selection; an empty result means there is
    // none. Names are compared trimmed and in lower case, so "Orders" and " orders" count as the
    // same table.
    std::set<std::string> seen;
    for (const std::string& table : selectedTables_) {
        const auto found = destinations_.find(table);
        const std::string name = found == destinations_.end() ? "" : config_text::trim(found->second);
        if (name.empty()) return QStringLiteral("Give table \"%1\" a destination name.").arg(q(table));
        if (!seen.insert(config_text::toLower(name)).second) {
            return QStringLiteral("Two tables are to be imported as \"%1\"; give each its own name.").arg(q(name));
        }
    }
    return {};
}

// Where the saved secret may go, read in the project. One saved for other places is refused here
// until the user allows it here as well.
void OdbcImportScreen::refreshSecretBinding() {
    // Raised even when nothing is to be read. If the secret is removed while lookup 4 is running,
    // the number becomes 5, and the late reply cannot fill the line that was just cleared.
    const int token = ++bindingReads_;
    secretAllow_->hide();
    secretBinding_->clear();
    // Without a chosen secret or a project there are no targets to look up, and the line stays
    // empty.
    if (!secretName_ || projectPath_.empty()) return;
    const OdbcConnectionInputs inputs = connectionInputs();
    const std::string path = projectPath_;
    worker_.post<std::optional<OdbcSecretBinding>>(
        [inputs, path](DuckDbManager& db) -> std::optional<OdbcSecretBinding> {
            auto held = db.holdProject(path);
            // An empty reply, when the project is not open, leaves the line blank.
            if (!db.isOpen()) return std::nullopt;
            return OdbcWizardSession::secretBinding(db, inputs);
        },
        this,
        [this, token](std::optional<OdbcSecretBinding> binding) {
            if (token != bindingReads_ || !binding) return;
            const QString name = q(binding->secretName);
            const ColorRole role = binding->refused() ? ColorRole::warning : ColorRole::onSurfaceVariant;
            secretBinding_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(role))));
            const QString allowed = q(odbcTargetList(binding->allowedTargets));
            // There are three cases: no target recorded yet, the present target allowed, or the
            // present target refused. Only the last uses the warning colour and offers the button.
            if (binding->allowedTargets.empty()) {
                secretBinding_->setText(
                    QStringLiteral("Secret \"%1\" will be sent only to %2 once a connection with it works.")
                        .arg(name, q(binding->target)));
            } else if (!binding->refused()) {
                secretBinding_->setText(QStringLiteral("Secret \"%1\" is sent only to %2.").arg(name, allowed));
            } else {
                secretBinding_->setText(QStringLiteral("Secret \"%1\" was saved for %2; it is not sent to %3.")
                                            .arg(name, allowed, q(binding->target)));
                secretAllow_->setText(QStringLiteral("Allow for %1").arg(q(binding->target)));
                secretAllow_->show();
            }
        });
}

void OdbcImportScreen::allowSecretHere() {
    if (projectPath_.empty()) return;
    // Read at the moment of the click, so the permission is for the target the form describes
    // then.
    const OdbcConnectionInputs inputs = connectionInputs();
    const std::string path = projectPath_;
    worker_.post(
        [inputs, path](DuckDbManager& db) {
            auto held = db.holdProject(path);
            OdbcWizardSession::allowSecretHere(db, inputs);
        },
        this,
        [this] {
            testError_->hide();
            // The targets are read again from the project, so the line shows what was stored and
            // not what was expected.
            refreshSecretBinding();
        },
        [this](const DatabaseError& error) { MessageBar::show(this, q(error.message), MessageBar::Kind::error); });
}

// "Select all" ticks the tables the filter shows; "Deselect all" unticks every table, the ones
// the filter hides as well.
void OdbcImportScreen::setAllTablesChecked(bool checked) {
    if (checked) {
        // The rows in the list are those the filter lets through, so ticking goes by rows and not
        // by tables_.
        for (int row = 0; row < tableList_->count(); ++row) {
            const std::string name = tableList_->item(row)->data(Qt::UserRole).toString().toStdString();
            // The row saying that no tables were found carries no name and is passed over.
            if (!name.empty()) selectTable(name);
        }
    } else {
        // Loops over a copy, because unselectTable() erases from selectedTables_ and would
        // invalidate the iterators of a loop over the original.
        for (const std::string& table : std::vector<std::string>(selectedTables_)) unselectTable(table);
    }
    tablesError_->hide();
    fillTables();
}

void OdbcImportScreen::refreshTableCount() {
    tablesCount_->setText(QStringLiteral("%1 table(s) selected").arg(selectedTables_.size()));
}

// A plain flag and not a count: the first setBusy(false) ends the busy state, so requests that use
// it must not overlap. Loading the table counts does not use it, which lets the user go on
// meanwhile.
void OdbcImportScreen::setBusy(bool busy) {
    busy_ = busy;
    back_->setEnabled(!busy);
    next_->setEnabled(!busy);
    test_->setEnabled(!busy);
    // Settings typed while a connection is being made would not be the ones it was made with.
    if (step_ == OdbcWizardStep::connection) pages_->currentWidget()->setEnabled(!busy);
    importButton_->setEnabled(!busy);
    rowLimit_->setEnabled(!busy);
    batchSize_->setEnabled(!busy);
    replaceExisting_->setEnabled(!busy);
    autoMap_->setEnabled(!busy);
    // The blocks receive !busy_ when drawn, so a change of the flag has to be passed on to each of
    // them.
    for (std::size_t i = 0; i < blocks_.size(); ++i) refreshProgressBlock(i);
}

// The row limit typed, 0 for all rows; none (and the reason shown) when it is no whole number.
std::optional<long long> OdbcImportScreen::rowLimitOrSay() {
    bool numeric = false;
    // An empty field, "1.5" or "abc" does not convert, and "-5" converts but is refused below;
    // each brings the message. "0" is a valid result that callers turn into no limit.
    const long long limit = rowLimit_->text().trimmed().toLongLong(&numeric);
    if (numeric && limit >= 0) return limit;
    MessageBar::show(this, QStringLiteral("The row limit must be a whole number, 0 for all rows."),
                     MessageBar::Kind::error);
    return std::nullopt;
}

void OdbcImportScreen::saveTask() {
    const std::optional<long long> limit = rowLimitOrSay();
    // goNext() already allows a task one table only; the check here protects the call to front().
    if (!limit || selectedTables_.size() != 1) return;
    const std::string table = selectedTables_.front();
    OdbcImportConfig config;
    try {
        config = session_->mappedConfig(table, destinations_[table], mappings_[table],
                                        *limit > 0 ? std::optional<long long>(*limit) : std::nullopt,
                                        batchSize_->value());
    } catch (const std::exception& error) {
        // Every column skipped: the task would read nothing.
        MessageBar::show(this, q(error.what()), MessageBar::Kind::error);
        return;
    }
    OdbcTaskSaveResult result;
    result.configJson = config.toJsonString();
    result.tableName = config.tableName;
    // Derived from the very text that is saved, so the fields announced to the flow agree with the
    // configuration.
    result.outputFields = aclFieldsFromOdbcImportJson(result.configJson);
    emit saved(result);
    accept();
}

// With "Replace existing data" ticked, tables already in the project are replaced once the user
// agrees; unticked, each of them is refused by its own import, and the others come in.
void OdbcImportScreen::runImport() {
    // A wrong row limit is reported first, before the user is asked about replacing tables.
    if (!rowLimitOrSay()) return;
    if (!replaceExisting_->isChecked()) {
        startImport();
        return;
    }
    std::vector<std::string> names;
    for (const std::string& table : selectedTables_) names.push_back(destinations_[table]);
    const std::string path = projectPath_;
    setBusy(true);
    worker_.post<bool>(
        [path, names](DuckDbManager& db) {
            // Stops at the first table found, since one is enough to ask the question.
            return std::any_of(names.begin(), names.end(),
                               [&](const std::string& name) { return directImportTableExists(db, path, name); });
        },
        this,
        [this](bool anyExists) {
            // Ends the lookup's busy state; startImport() sets its own once the blocks are in
            // place.
            setBusy(false);
            if (!anyExists) {
                startImport();
                return;
            }
            auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Replace existing data?"),
                                        QStringLiteral("Imported tables will overwrite any existing tables with the "
                                                       "same names in your project. This cannot be undone."),
                                        QMessageBox::NoButton, this);
            box->setObjectName(QStringLiteral("odbcReplaceTables"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            QPushButton* replace = box->addButton(QStringLiteral("Replace"), QMessageBox::AcceptRole);
            replace->setObjectName(QStringLiteral("odbcReplaceYes"));
            QPushButton* keep = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
            keep->setObjectName(QStringLiteral("odbcReplaceCancel"));
            // Enter chooses Cancel, so overwriting takes a deliberate click.
            box->setDefaultButton(keep);
            connect(box, &QMessageBox::buttonClicked, this, [this, replace](QAbstractButton* button) {
                if (button == replace) startImport();
            });
            box->open();
        },
        [this](const DatabaseError& error) {
            setBusy(false);
            MessageBar::show(this, q(error.message), MessageBar::Kind::error);
        });
}

// A run starts from a fresh list: one entry per chosen table, with the rows its counts gave. A
// table this wizard imported already, with the same settings, shows as done and is not run again,
// unless "Replace existing data" asks for it afresh.
void OdbcImportScreen::startImport() {
    // Read again, because the replace question does not block and this may run some time after
    // runImport() checked the field.
    const std::optional<long long> limit = rowLimitOrSay();
    if (!limit) return;
    // Both values are fixed before the loop, which compares configurations made with them. A later
    // retry uses them too, even if the fields have changed since.
    importLimit_ = *limit > 0 ? limit : std::nullopt;
    importBatch_ = batchSize_->value();
    resetImportRun();
    std::vector<std::size_t> toRun;
    for (const std::string& table : selectedTables_) {
        OdbcTableImportProgress entry;
        entry.sourceTable = table;
        entry.destinationTable = destinations_[table];
        const auto stats = stats_.find(table);
        // Without a known count the entry keeps its default estimate.
        if (stats != stats_.end() && stats->second.rows) entry.estimatedRows = *stats->second.rows;
        // The stored JSON has to equal the one built now. Changing the row limit from 0 to 100, a
        // column or the destination gives a different text, so the table is run again.
        if (const auto done = doneImports_.find(table); !replaceExisting_->isChecked() && done != doneImports_.end() &&
                                                        done->second.configJson == importConfigJson(table)) {
            entry = done->second.progress;
        } else {
            // The index the entry is about to get, as it is appended just below. With three tables
            // of which the second is already done, the queue becomes 0 and 2.
            toRun.push_back(progressList_.size());
        }
        progressList_.push_back(entry);
        auto* block = new OdbcTableProgressBlock(static_cast<int>(blocks_.size()), runView_);
        // A block and its progress entry share one index, and the handler captures it by value, so
        // a retry finds the right entry.
        const std::size_t index = blocks_.size();
        connect(block, &OdbcTableProgressBlock::retryRequested, this, [this, index] { retryTable(index); });
        blocksLayout_->addWidget(block);
        blocks_.push_back(block);
        refreshProgressBlock(index);
    }
    importButton_->hide();
    runQueue_ = std::move(toRun);
    setBusy(true);
    // With an empty queue, when all tables were imported before, this goes straight to finishRun()
    // and the completion view.
    importNext(0);
}

std::string OdbcImportScreen::importConfigJson(const std::string& table) {
    try {
        // Built from the same parts that importNext() uses, so the text can be compared with the
        // one stored after a successful import.
        return session_->mappedConfig(table, destinations_[table], mappings_[table], importLimit_, importBatch_).toJsonString();
    } catch (const std::exception&) {
        return {};  // no column mapped: nothing was imported with it
    }
}

// Back on the step from the mapping: what a run showed belongs to the settings before.
void OdbcImportScreen::resetImportRun() {
    // At once: a block of the run before must not be found, nor clicked, in place of a new one.
    for (OdbcTableProgressBlock* block : blocks_) delete block;
    // The blocks, the entries and the running index are cleared together, since the timer and
    // refreshProgressBlock() use one number for all of them. result_ and doneImports_ stay: they
    // describe tables already in the project.
    blocks_.clear();
    progressList_.clear();
    runQueue_.clear();
    runningEntry_.reset();
    importButton_->show();
    completeView_->hide();
    runView_->show();
}

void OdbcImportScreen::refreshProgressBlock(std::size_t entry) {
    // An entry may be asked for before its block exists or after the blocks were cleared; nothing
    // is drawn then.
    if (entry < blocks_.size()) blocks_[entry]->display(progressList_[entry], !busy_);
}

// The failed table alone, again from its first row; the others keep what they imported.
void OdbcImportScreen::retryTable(std::size_t entry) {
    if (busy_ || entry >= progressList_.size()) return;
    // A queue of one. When it ends, finishRun() looks at all entries, so the retry that mends the
    // last failure brings up the completion view.
    runQueue_ = {entry};
    setBusy(true);
    importNext(0);
}

// Runs one table and is called again from its reply with the next position, so a single import is
// on the worker at a time. A failed table does not stop the queue.
void OdbcImportScreen::importNext(std::size_t position) {
    if (position >= runQueue_.size()) {
        finishRun();
        return;
    }
    const std::size_t entry = runQueue_[position];
    // The reference is good only for this call; the list may have been refilled by the time of the
    // reply, which therefore looks the entry up again by index.
    OdbcTableImportProgress& progress = progressList_[entry];
    // Clears what an earlier attempt left, so a retried block starts again at zero without its old
    // error.
    progress.running = true;
    progress.done = false;
    progress.error.reset();
    progress.rowsImported = 0;
    progress.elapsedMs = 0;
    progress.timed = true;
    const std::string table = progress.sourceTable;
    const std::string destination = progress.destinationTable;
    const std::vector<OdbcSourceColumn> columns = mappings_[table];
    const std::string path = projectPath_;
    // The box as it stands now: a retry after ticking it replaces the table it was refused.
    const bool replace = replaceExisting_->isChecked();
    // A table with no column mapped fails in its own block; the run goes on with the next one.
    OdbcImportConfig config;
    try {
        config = session_->mappedConfig(table, destination, columns, importLimit_, importBatch_);
    } catch (const std::exception& error) {
        progress.running = false;
        progress.timed = false;
        progress.error = error.what();
        refreshProgressBlock(entry);
        importNext(position + 1);
        return;
    }
    auto session = session_;
    // A new counter for each table, shared by the worker, which writes it, and the timer, which
    // reads it. A late write for the previous table goes to the old counter and is not shown.
    auto rows = std::make_shared<std::atomic<int64_t>>(0);
    liveRows_ = rows;
    // Set together with the counter and the clock before the timer starts, because the tick
    // handler reads all three.
    runningEntry_ = entry;
    clock_.start();
    progressTick_->start();
    refreshProgressBlock(entry);
    struct Outcome {
        int64_t rows = 0;
        std::string losses;
    };
    worker_.post<Outcome>(
        [session, path, config, replace, rows](DuckDbManager& db) {
            // Declared outside the condition so that the lock lasts until the import has ended.
            std::unique_lock<std::recursive_mutex> held;
            if (!path.empty()) held = db.holdProject(path);
            // Checked on the worker with the project held, immediately before the import, so a
            // table created since the wizard opened is noticed. The exception ends in this table's
            // block through the error reply.
            if (!replace && directImportTableExists(db, path, config.tableName)) {
                throw FernhollowException("Table \"" + config.tableName +
                                          "\" is in the project already; tick \"Replace existing data\" to "
                                          "replace it, or import it under another name.");
            }
            ConversionCheck losses;
            Outcome outcome;
            // The callback runs on the worker, so it only stores the number; drawing is left to
            // the timer.
            outcome.rows = session->importTable(db, config, &losses, [rows](int64_t read) { rows->store(read); });
            outcome.losses = conversionCheckSummary(losses);
            return outcome;
        },
        this,
        [this, position, entry, destination, table, json = config.toJsonString()](Outcome outcome) {
            // Stopped before the entry is finalised, so that no tick writes an older row count
            // over the final one.
            progressTick_->stop();
            runningEntry_.reset();
            OdbcTableImportProgress& progress = progressList_[entry];
            progress.running = false;
            progress.done = true;
            progress.rowsImported = outcome.rows;
            // Set once more, since the last tick can be up to 200 ms old.
            progress.elapsedMs = clock_.elapsed();
            progress.notice = outcome.losses;
            // The latest import of a table stands for it.
            std::erase_if(result_.tables, [&](const OdbcImportedTable& done) { return done.tableName == destination; });
            result_.tables.push_back({destination, outcome.rows});
            // Kept under the source table together with its configuration, so startImport() can
            // show the table as done instead of importing it twice.
            doneImports_[table] = {json, progress};
            refreshProgressBlock(entry);
            importNext(position + 1);
        },
        [this, position, entry](const DatabaseError& error) {
            // The entry's done flag stays false, which keeps finishRun() from showing the
            // completion view. Rows counted by the last tick remain visible beside the error.
            progressTick_->stop();
            runningEntry_.reset();
            OdbcTableImportProgress& progress = progressList_[entry];
            progress.running = false;
            progress.elapsedMs = clock_.elapsed();
            progress.error = error.message;
            refreshProgressBlock(entry);
            importNext(position + 1);
        });
}

void OdbcImportScreen::finishRun() {
    runQueue_.clear();
    setBusy(false);
    // Draws the blocks in their final state, now that nothing is running.
    for (std::size_t i = 0; i < progressList_.size(); ++i) refreshProgressBlock(i);
    const bool allDone = std::all_of(progressList_.begin(), progressList_.end(),
                                     [](const OdbcTableImportProgress& entry) { return entry.done; });
    // all_of is true for an empty list, so the second condition is needed: the view appears only
    // if something was imported.
    if (allDone && !result_.tables.empty()) showCompletion();
}

void OdbcImportScreen::showCompletion() {
    // The totals come from result_, which gathers all tables this wizard has imported, including
    // those of earlier runs.
    completeSummary_->setText(QStringLiteral("%1 table(s) imported, %2 total rows.")
                                  .arg(result_.tables.size())
                                  .arg(static_cast<long long>(result_.rowCount())));
    QString notices;
    // The notices come from the entries of this run, among them tables taken over as done, whose
    // notice was copied with their progress.
    for (const OdbcTableImportProgress& entry : progressList_) {
        if (entry.notice.empty()) continue;
        notices += QStringLiteral("\u26a0 %1: %2\n").arg(q(entry.destinationTable), q(entry.notice));
    }
    completeNotice_->setText(notices.trimmed());
    completeNotice_->setVisible(!notices.isEmpty());
    runView_->hide();
    completeView_->show();
}

OdbcImportScreen* openOdbcImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                       std::function<void(const OdbcImportResult&)> imported) {
    // The screen deletes itself when it closes, so a caller that keeps the returned pointer must
    // not use it after that.
    auto* screen = new OdbcImportScreen(worker, projectPath, parent);
    // An empty function is not connected, because calling it would throw. With the screen as
    // context object, the connection ends together with the screen.
    if (imported) QObject::connect(screen, &OdbcImportScreen::imported, screen, std::move(imported));
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->setWindowModality(Qt::WindowModal);
    // Returns at once; the caller learns of the result through the imported callback and not from
    // a return value.
    screen->open();
    return screen;
}

}  // namespace fernhollow::ui
