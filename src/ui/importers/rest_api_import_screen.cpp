/*
 * Runs the wizard page for REST imports: the user enters a request, fetches a preview, maps
 * columns and then imports the rows or saves a flow task. Fetching runs on the database worker;
 * its reply goes into rawText_, and applyParse turns that into records paths and column settings.
 * The auth mode, secret and fetch results live in members, from which refresh redraws the page
 * after a change. tryBuildConfig assembles the configuration for canSubmit and runPrimary; the
 * latter has the records checked and then calls carryOut.
 */
#include "ui/importers/rest_api_import_screen.h"
#include "ui/shell/qt_text.h"

#include <algorithm>
#include <memory>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/importers/import_column_names.h"
#include "core/importers/rest_api/rest_api_client.h"
#include "core/importers/rest_api/rest_api_duckdb_importer.h"
#include "core/importers/rest_api/rest_api_import_names.h"
#include "core/secrets/secret_resolver.h"
#include "core/utils/config_text.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/secrets/import_secrets_manager_link.h"
#include "ui/secrets/secret_aware_variable_f2_scope.h"
#include "ui/secrets/secret_name_picker.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace rest_api_screen_detail {

constexpr const char* kVariablesHint = "Press F2 to insert variables or secrets (e.g. {{SECRET.OnlineSAAS.API}}).";
constexpr const char* kFetchLabel = "Fetch preview (50 rows)";
// Limits how many records the preview parse takes; the fetch button's text names the same number,
// so the two change together.
constexpr int kPreviewRecords = 50;

// The failure's kind before its message, as the wizard shows it.
std::string restFailureText(const std::exception_ptr& failure, const std::string& message) {
    try {
        // Rethrowing is the way to learn the stored exception's type. A null pointer or another
        // type ends at the plain "Exception: " prefix.
        if (failure) std::rethrow_exception(failure);
    } catch (const RestApiFormatError&) {
        return "FormatException: " + message;
    } catch (const RestApiStateError&) {
        return "StateException: " + message;
    } catch (...) {
    }
    return "Exception: " + message;
}

// Has no parent yet, so the caller must put it into a layout or card. It stays hidden until there
// is a message to show.
QLabel* errorLabel(const char* objectName) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet("color: " + Theme::css(Theme::instance().color(ColorRole::error)) + ";");
    label->hide();
    return label;
}

QLabel* mutedLine(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(Theme::font(TextStyle::bodySmall));
    label->setStyleSheet("color: " + Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant)) + ";");
    return label;
}

std::optional<QString> projectPathOf(const std::string& path) {
    // A blank path becomes no path at all, so callers need not tell an empty project path from a
    // missing one.
    if (config_text::isBlank(path)) return std::nullopt;
    return q(path);
}

}  // namespace rest_api_screen_detail

using namespace rest_api_screen_detail;

// The base class is built first, so it can still read the parameter's mode before inputs is moved
// into inputs_; the constructor's body has to use inputs_.
RestApiImportScreen::RestApiImportScreen(RestApiImportScreenInputs inputs, DatabaseWorker& worker, QWidget* parent)
    : ImportWizardPage({"rest",
                        inputs.mode == RestApiImportScreenMode::visualFlowTaskOnly ? "Import REST API (Flow task)"
                                                                                   : "Import REST API",
                        "", inputs.mode == RestApiImportScreenMode::visualFlowTaskOnly},
                       parent),
      inputs_(std::move(inputs)),
      worker_(worker) {
    // The two builders run in an unspecified order, so neither may use the other's widgets while
    // building. The handlers they connect reach both panes through refresh and count on running
    // later.
    setPanes(buildLeftPane(), buildRightPane());
    if (auto* folder = findChild<QToolButton*>("restTitleFolder")) folder->hide();
    // The compact link sits in the title bar, before the (hidden) file button.
    if (auto* titleRow = qobject_cast<QHBoxLayout*>(layout()->itemAt(0)->layout())) {
        auto* link = new ImportSecretsManagerLink(worker_, projectPathOf(inputs_.projectPath),
                                                  [this] { secretsChanged(); }, true);
        link->setObjectName("restTitleSecrets");
        titleRow->insertWidget(1, link);
    }
    // Restoring has to wait until both panes exist, as it writes into widgets of each; refresh
    // then draws what was restored, or the defaults.
    restoreFromInitialJson();
    refresh();
}

QWidget* RestApiImportScreen::buildLeftPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 8, 8, 8);
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(importWizardPaneTitle("REST API request"), 1);
    auto* link = new ImportSecretsManagerLink(worker_, projectPathOf(inputs_.projectPath), [this] { secretsChanged(); });
    link->setObjectName("restSecrets");
    headingRow->addWidget(link);
    layout->addLayout(headingRow);

    QVBoxLayout* request = nullptr;
    auto* requestCard = importWizardCard(&request);
    request->addWidget(importWizardFieldLabel("GET URL"));
    url_ = new QLineEdit;
    url_->setObjectName("restUrl");
    url_->setPlaceholderText("https://api.example.com/v1/items");
    request->addWidget(url_);
    new SecretAwareVariableF2Scope(url_, worker_, q(inputs_.projectPath));
    request->addWidget(mutedLine(kVariablesHint));

    request->addWidget(importWizardFieldLabel("Authentication"));
    auth_ = new QComboBox;
    auth_->setObjectName("restAuth");
    // The box's positions follow this list: the handler below looks the mode up by index, and
    // refresh turns the mode's value into an index, so list order and enumerator values have to
    // agree.
    for (const auto& mode : RestApiAuthModes::all()) auth_->addItem(q(mode.label));
    request->addWidget(auth_);

    headerGroup_ = new QWidget;
    auto* header = new QVBoxLayout(headerGroup_);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(importWizardFieldLabel("API key header name"));
    headerName_ = new QLineEdit("X-API-Key");
    headerName_->setObjectName("restHeaderName");
    header->addWidget(headerName_);
    new SecretAwareVariableF2Scope(headerName_, worker_, q(inputs_.projectPath));
    header->addWidget(mutedLine(kVariablesHint));
    request->addWidget(headerGroup_);

    secret_ = new SecretNamePicker(worker_, "Saved secret");
    secret_->setObjectName("restSecret");
    // The choice is kept in secretName_, from which configurations are built; choosing nothing
    // resets it.
    secret_->setOnChanged([this](const std::optional<QString>& name) {
        secretName_ = name ? std::optional<std::string>(name->toStdString()) : std::nullopt;
        refresh();
    });
    request->addWidget(secret_);
    basicHint_ = mutedLine(
        "Use a secret with username and password set in Secrets Manager (HTTP Basic Authorization). Or set Auth to "
        "None and embed {{SECRET.Name.API}} in the URL.");
    basicHint_->setObjectName("restBasicHint");
    request->addWidget(basicHint_);

    fetch_ = new QPushButton(kFetchLabel);
    fetch_->setObjectName("restFetch");
    fetch_->setIcon(IconFont::icon("download", Theme::instance().color(ColorRole::onPrimary), 18));
    request->addWidget(fetch_, 0, Qt::AlignLeft);
    fetchErrorLabel_ = errorLabel("restFetchError");
    request->addWidget(fetchErrorLabel_);
    layout->addWidget(requestCard);

    recordsPaths_ = new ImportRecordsPathCard("restRecordsPath",
                                              [this](const std::vector<std::string>& path) { applyParse(path); });
    layout->addWidget(recordsPaths_);

    rawJson_ = new ImportRawJsonCard("Raw JSON response", errorLabel("restParseError"), "restRawText",
                                     "Fetch the API to preview JSON here.");
    QFont mono = rawJson_->text()->font();
    mono.setPointSize(11);
    rawJson_->text()->setFont(mono);
    layout->addWidget(rawJson_, 1);

    connect(url_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(headerName_, &QLineEdit::textChanged, this, [this] { refresh(); });
    // activated comes from the user's choice alone, so refresh setting the index does not lead
    // back here.
    connect(auth_, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        authMode_ = RestApiAuthModes::all()[static_cast<std::size_t>(index)].mode;
        refresh();
    });
    connect(fetch_, &QPushButton::clicked, this, [this] {
        if (!fetching_) fetchPreview();
    });
    return pane;
}

QWidget* RestApiImportScreen::buildRightPane() {
    columns_ = new ImportColumnsPane("rest", "Fernhollow Project", "No tabular data to preview");
    columns_->preview()->setHeaderRowHeight(148);
    tableName_ = columns_->tableName();
    connect(tableName_, &QLineEdit::textChanged, this, [this] { refresh(); });
    // textEdited reports typing and not setText, so a suggested name does not count as chosen.
    // Emptying the field clears the flag and lets the next parse suggest a name again.
    connect(tableName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { nameChosen_ = !text.trimmed().isEmpty(); });
    columns_->bindModel(settings_, [this] { refresh(); });
    return columns_;
}

void RestApiImportScreen::restoreFromInitialJson() {
    if (config_text::isBlank(inputs_.initialConfigJson)) return;
    try {
        const RestApiImportConfig config = RestApiImportConfig::fromJsonString(inputs_.initialConfigJson);
        // Setting the text fires textChanged, so refresh runs while later members still hold their
        // old values; it has to cope with a half restored state.
        url_->setText(q(config.url));
        authMode_ = config.authMode;
        headerName_->setText(q(config.apiKeyHeaderName));
        secretName_ = config.secretName;
        tableName_->setText(q(config.tableName));
        nameChosen_ = !config_text::isBlank(config.tableName);
        recordsPath_ = config.recordsPath;
        // The stored keys stand in as columns without rows until a fetch; they are set before the
        // stored types, which apply to them.
        settings_.setPreview(config.sourceKeys, {});
        settings_.applyColumnTypesFromConfig(restApiConfigToJsonColumnConfig(config));
    } catch (const std::exception&) {
        // A configuration that does not read leaves the wizard as far as it got.
    }
}

void RestApiImportScreen::secretsChanged() {
    // refresh passes the raised count on as the picker's reload token, so its value differs after
    // each change to the secrets.
    ++secretsReload_;
    refresh();
}

// ---- fetching

void RestApiImportScreen::fetchPreview() {
    const std::string url = config_text::trim(url_->text().toStdString());
    if (url.empty()) {
        showImportWizardNotice(this, "Enter a REST API URL.");
        return;
    }
    dismissImportWizardNotice(this);
    // No columns are known before the first reply, so the table name and the single column are
    // fillers; the request itself is described by the URL, mode, header and secret.
    RestApiImportConfig probe = RestApiImportConfig::make(url, authMode_, "_preview", {"_"}, {"string"}, {}, {"_"});
    const std::string header = config_text::trim(headerName_->text().toStdString());
    probe.apiKeyHeaderName = header.empty() ? "X-API-Key" : header;
    // A secret still chosen from an earlier mode is left out when no authentication is used.
    probe.secretName = authMode_ == RestApiAuthMode::none ? std::nullopt : secretName_;
    fetching_ = true;
    fetchError_.clear();
    parseError_.clear();
    // Numbers this fetch, so that both callbacks can drop a result once a later fetch has raised
    // the count.
    const int generation = ++fetchGeneration_;
    refresh();
    // The job works on copies of the probe and the path, so it touches no widget or member of the
    // page.
    worker_.post<std::string>(
        [probe, projectPath = inputs_.projectPath](DuckDbManager& db) {
            // Starts without a lock and takes the project only when a path is given; it is then
            // held until the request has returned.
            std::unique_lock<std::recursive_mutex> held;
            if (!config_text::isBlank(projectPath)) held = db.holdProject(projectPath);
            // A request with authentication needs an open database for its secret; one without
            // goes ahead.
            if (!db.isOpen() && probe.authMode != RestApiAuthMode::none)
                throw FernhollowException("Open a Fernhollow project to use saved secrets for authentication.");
            return RestApiClient(SecretHostPolicy::saveOnUse).fetchJsonBody(db, probe);
        },
        this,
        [this, generation](std::string body) {
            if (generation != fetchGeneration_) return;
            fetching_ = false;
            rawText_ = std::move(body);
            prettyText_ = JsonTabularParser::prettyPrintForPreview(rawText_);
            // Passes the path used so far, so fetching again keeps the user's records path as the
            // preferred one.
            applyParse(recordsPath_);
            emit fetchFinished();
        },
        [this, generation](const DatabaseError& error) {
            if (generation != fetchGeneration_) return;
            fetching_ = false;
            fetchError_ = q(restFailureText(error.exception, error.message));
            // The old paths and columns go with the failed fetch, and without preview rows a
            // direct import cannot be submitted.
            pathOptions_.clear();
            settings_.setPreview({}, {});
            refresh();
            emit fetchFinished();
        });
}

void RestApiImportScreen::applyParse(const std::vector<std::string>& preferredPath) {
    if (config_text::isBlank(rawText_)) return refresh();
    const JsonTabularParseResult result = JsonTabularParser::parseDocument(rawText_, preferredPath, kPreviewRecords);
    // Taken over before the error check, so the path choices are there to pick from even when the
    // preferred path gives an error.
    pathOptions_ = result.dataPaths;
    if (result.hasError()) {
        parseError_ = q(*result.error);
        settings_.setPreview({}, {});
        return refresh();
    }
    parseError_.clear();
    recordsPath_ = takeJsonRecordsPreview(result, settings_);
    // A typed or stored name stays; otherwise the name follows the host and the records path.
    if (!nameChosen_ || tableName_->text().trimmed().isEmpty()) {
        const std::string suggestion = suggestRestApiImportTableName(recordsPath_, url_->text().toStdString());
        // setText leaves nameChosen_ false, so choosing another records path can still rename the
        // table; an empty suggestion changes nothing.
        if (!suggestion.empty()) tableName_->setText(q(suggestion));
    }
    refresh();
}

// ---- the configuration

std::optional<RestApiImportConfig> RestApiImportScreen::tryBuildConfig() const {
    const std::string url = config_text::trim(url_->text().toStdString());
    // No result means that the URL is blank or the column settings do not make a configuration;
    // canSubmit and runPrimary both treat that as not ready.
    if (url.empty()) return std::nullopt;
    const auto columns = settings_.tryBuildConfig("rest", recordsPath_, tableName_->text().toStdString());
    if (!columns) return std::nullopt;
    const std::string header = config_text::trim(headerName_->text().toStdString());
    return restApiConfigFromJsonColumns(*columns, url, authMode_, header.empty() ? "X-API-Key" : header, secretName_);
}

bool RestApiImportScreen::canSubmit() const {
    if (importing_ || !tryBuildConfig()) return false;
    // Each mode but none needs a named secret; a missing name and a blank one fail alike.
    if (authMode_ != RestApiAuthMode::none && config_text::isBlank(secretName_.value_or(""))) return false;
    // A flow task can be saved without a fetch, since its columns may come from the stored
    // configuration. A direct import needs a parsed preview with rows and no fetch under way.
    if (inputs_.mode == RestApiImportScreenMode::visualFlowTaskOnly) return true;
    return parseError_.isEmpty() && !settings_.previewDataRows().empty() && !fetching_;
}

// ---- drawing

void RestApiImportScreen::refresh() {
    showPanes();
    setShownPath({});
    if (auto* folder = findChild<QToolButton*>("restTitleFolder")) folder->hide();
    {
        // Keeps the box from reporting the index set here as a change while the page is being
        // drawn.
        const QSignalBlocker block(auth_);
        auth_->setCurrentIndex(static_cast<int>(authMode_));
    }
    headerGroup_->setVisible(authMode_ == RestApiAuthMode::apiKeyHeader);
    secret_->setProjectPath(projectPathOf(inputs_.projectPath));
    secret_->setSelectedName(secretName_ ? std::optional<QString>(q(*secretName_)) : std::nullopt);
    secret_->setReloadToken(secretsReload_);
    // The picker is offered only with an authenticating mode and a project to take secrets from.
    secret_->setVisible(authMode_ != RestApiAuthMode::none && !config_text::isBlank(inputs_.projectPath));
    basicHint_->setVisible(authMode_ == RestApiAuthMode::basicAuth);
    fetch_->setText(fetching_ ? QStringLiteral("Fetching\u2026") : QString(kFetchLabel));
    fetch_->setEnabled(!fetching_);
    fetchErrorLabel_->setText(fetchError_);
    fetchErrorLabel_->setVisible(!fetchError_.isEmpty());

    recordsPaths_->showOptions(pathOptions_, recordsPath_);
    rawJson_->showText(parseError_, prettyText_);
    columns_->showColumns(settings_, settings_.columnKeys(), settings_.previewDataRows());
    setPrimaryState(canSubmit(), importing_);
    if (!importing_ && inputs_.mode == RestApiImportScreenMode::directToDatabase)
        primaryButton()->setText("Import all rows");
}

// ---- the primary action

void RestApiImportScreen::runPrimary() {
    if (importing_ || fetching_) return;
    const auto config = tryBuildConfig();
    if (!config) {
        showImportWizardNotice(this, "Fetch preview data, map columns, and set a table name.");
        return;
    }
    // Also true for an empty list, so a configuration without column types stops here too.
    if (std::all_of(config->columnTypes.begin(), config->columnTypes.end(), [](const auto& t) { return t == "ignore"; })) {
        showImportWizardNotice(this, "All columns are set to Ignore. Select at least one column to import.");
        return;
    }
    checkRecordsThenCarryOut(*config);
}

// The types were proposed from the reply's first records: every record of the reply at hand is
// read against them before the table is made or the task saved. Without a reply (a task opened
// and saved unfetched) there is nothing to read.
void RestApiImportScreen::checkRecordsThenCarryOut(const RestApiImportConfig& config) {
    if (config_text::isBlank(rawText_) || !parseError_.isEmpty()) return carryOut(config);
    // The continuation holds its own copy of config, so it does not depend on the caller's local
    // one still existing when it runs.
    checkJsonRecordsThen(rawText_, restApiConfigToJsonColumnConfig(config), settings_, "reply",
                         [this, config] { carryOut(config); });
}

void RestApiImportScreen::carryOut(const RestApiImportConfig& config) {
    // Saving does not wait for the worker's job: saved is emitted and the page closes at once, and
    // an error from the job is dropped.
    if (inputs_.mode == RestApiImportScreenMode::visualFlowTaskOnly) {
        // The user saves this address with these secrets: the task's runs may send them there.
        worker_.post(
            [config, projectPath = inputs_.projectPath](DuckDbManager& db) {
                std::unique_lock<std::recursive_mutex> held;
                if (!config_text::isBlank(projectPath)) held = db.holdProject(projectPath);
                if (!db.isOpen()) return;
                // The placeholders are resolved first, so the check gets the actual address and
                // not its template.
                const std::string url = ImportPlaceholderResolver::resolve(config.url, db, SecretDestination::url);
                RestApiClient(SecretHostPolicy::saveOnUse).checkCredentialDestination(db, config, config_text::trim(url));
            },
            this, {}, [](const DatabaseError&) {});  // a run names what is missing itself
        emit saved({config.toJsonString(), config.tableName,
                    JsonImportColumnSettings::aclFieldsForConfig(restApiConfigToJsonColumnConfig(config))});
        accept();
        return;
    }
    const RestApiImportConfig importConfig = config;
    // The import job fills this and the last callback turns it into a summary. Shared ownership
    // keeps it alive for both after carryOut has returned.
    auto check = std::make_shared<ConversionCheck>();
    startDirectImport(
        &worker_, inputs_.projectPath, importConfig.tableName,
        [importConfig, check](DuckDbManager& db) -> std::optional<int64_t> {
            return importRestApiConfigToDuckDb(db, importConfig, "rest_api_import", true, std::nullopt,
                                               SecretHostPolicy::saveOnUse, check.get());
        },
        [this, table = importConfig.tableName](int64_t rows) { emit imported({table, rows}); }, true,
        [check] { return QString::fromStdString(conversionCheckSummary(*check)); });
}

}  // namespace fernhollow::ui
