/*
 * Walks a user from a pasted Google Sheets link to one tab, its column settings and a table name,
 * then imports that tab or hands the settings back. loadLink fetches the spreadsheet in the
 * background, workbookLoaded picks the first tab, and sheetRowsLoaded stores its rows and settles
 * header and types. syncColumns copies the shown part into model_, and refresh redraws the page
 * from the members, so state is changed first and refresh called after. loadGeneration_ ties a
 * background reply to the link load it belongs to. tryBuildConfig decides both whether the primary
 * button is enabled and what runPrimary uses.
 */
#include "ui/importers/google_sheets_import_screen.h"
#include "ui/shell/qt_text.h"

#include <algorithm>
#include <memory>

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/importers/google_sheets/google_sheets_duckdb_importer.h"
#include "core/importers/google_sheets/google_sheets_url.h"
#include "core/utils/config_text.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace google_sheets_screen_detail {

// The column model reads its saved settings from the Excel form, which has the same lists.
ExcelImportConfig columnListsOf(const GoogleSheetsImportConfig& config) {
    // Carries over just the per-column lists. Table name, header choice and skipped rows keep
    // their defaults, so the result serves to restore columns or derive output fields and is not a
    // complete import configuration.
    ExcelImportConfig lists;
    lists.columnNames = config.columnNames;
    lists.columnTypes = config.columnTypes;
    lists.columnDateFormats = config.columnDateFormats;
    lists.columnDateTimeFormats = config.columnDateTimeFormats;
    lists.columnDecimals = config.columnDecimals;
    lists.columnDecimalsExplicit = config.columnDecimalsExplicit;
    lists.columnSourceNames = config.columnSourceNames;
    lists.columnHeaders = config.columnHeaders;
    return lists;
}

}  // namespace google_sheets_screen_detail

using namespace google_sheets_screen_detail;

GoogleSheetsImportScreen::GoogleSheetsImportScreen(GoogleSheetsImportScreenInputs inputs, DatabaseWorker* worker,
                                                   QWidget* parent)
    : ImportWizardPage({"gsheets", "Import Google Sheets", "Open in browser",
                        inputs.mode == GoogleSheetsImportScreenMode::visualFlowTaskOnly},
                       parent),
      inputs_(std::move(inputs)),
      worker_(worker) {
    // The panes come first because they create link_, tableName_ and the other widgets used below.
    // The two build calls are arguments of one call, whose order C++ leaves open, so neither may
    // rely on widgets made by the other.
    setPanes(buildLeftPane(), buildRightPane());
    // Must be set before the link text is restored: setText fires textChanged, which runs refresh,
    // and refresh uses browser_ without a null check.
    browser_ = findChild<QToolButton*>("gsheetsTitleFolder");
    if (!config_text::isBlank(inputs_.initialConfigJson)) {
        try {
            pendingConfig_ = GoogleSheetsImportConfig::fromJsonString(inputs_.initialConfigJson);
            link_->setText(q(pendingConfig_->spreadsheetUrl));
            tableName_->setText(q(pendingConfig_->tableName));
            // Header and skipped rows are restored before the rows arrive, because they decide
            // which row gives the names when the columns are built.
            model_.ignoreRowsText = std::to_string(pendingConfig_->ignoreFirstRows);
            model_.useFirstRowAsHeader = pendingConfig_->useFirstRowAsHeader;
        } catch (const std::exception&) {
            pendingConfig_.reset();  // a configuration that does not read is none
        }
    }
    // Draws the initial state even when there is no saved configuration. With one, its link is
    // loaded at once and pendingConfig_ waits until that spreadsheet's rows are in.
    refresh();
    if (pendingConfig_) loadLink();
}

QWidget* GoogleSheetsImportScreen::buildLeftPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 8, 8, 8);
    layout->addWidget(importWizardPaneTitle("Source data / Google Sheet"));

    QVBoxLayout* sourceLayout = nullptr;
    auto* sourceCard = importWizardCard(&sourceLayout);
    auto* labels = new QHBoxLayout;
    // The stretch factors 3 and 1 are repeated for the fields below, which keeps the two labels
    // above their inputs.
    labels->addWidget(importWizardFieldLabel("Google Sheets link"), 3);
    labels->addWidget(importWizardFieldLabel("Tab"), 1);
    sourceLayout->addLayout(labels);
    auto* fields = new QHBoxLayout;
    auto* linkRow = new QHBoxLayout;
    link_ = new QLineEdit;
    link_->setObjectName("gsheetsLink");
    link_->setPlaceholderText(q("https://" + googleSheetsDocumentsHost() + "/spreadsheets/d/..."));
    linkRow->addWidget(link_, 1);
    load_ = new QToolButton;
    load_->setObjectName("gsheetsLoad");
    load_->setToolTip("Load sheet");
    load_->setText("Load sheet");
    load_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    linkRow->addWidget(load_);
    fields->addLayout(linkRow, 3);
    sheets_ = new QComboBox;
    sheets_->setObjectName("gsheetsTab");
    sheets_->setMinimumWidth(100);
    fields->addWidget(sheets_, 1);
    sourceLayout->addLayout(fields);
    linkHint_ = importWizardFieldLabel("");
    linkHint_->setObjectName("gsheetsLinkHint");
    sourceLayout->addWidget(linkHint_);
    layout->addWidget(sourceCard);

    // A changed option can alter the columns, so the model is rebuilt before refresh draws from
    // it.
    options_ = new ImportSheetOptionsCard("gsheets", model_, [this] {
        syncColumns();
        refresh();
    });
    layout->addWidget(options_);
    wholeSheet_ = importWholeSheetLabel("gsheetsWholeSheet");
    layout->addWidget(wholeSheet_);
    rawRows_ = new ImportRawRowsCard("Load a Google Sheet to preview rows.", "gsheetsRawData");
    layout->addWidget(rawRows_, 1);

    connect(load_, &QToolButton::clicked, this, [this] {
        if (!loading_) loadLink();
    });
    // Return in the link field still works while the load button is disabled, so this path needs
    // its own loading_ test.
    connect(link_, &QLineEdit::returnPressed, this, [this] {
        if (!loading_) loadLink();
    });
    connect(link_, &QLineEdit::textChanged, this, [this] { refresh(); });
    // The activated signal comes from a user's choice and not from changes made in code, so
    // refresh can refill the box without starting another tab load.
    connect(sheets_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) chooseSheet(sheets_->itemText(index).toStdString());
    });
    return pane;
}

QWidget* GoogleSheetsImportScreen::buildRightPane() {
    columns_ = new ImportColumnsPane("gsheets", "Fernhollow Project", "No data to preview");
    columns_->bindSheetColumns(model_, true, [this] { refresh(); });
    // The name field belongs to the columns pane; this pointer is kept to read and fill it.
    tableName_ = columns_->tableName();
    return columns_;
}

// ---- loading

void GoogleSheetsImportScreen::pickFile() {
    // One button, two jobs: after a failed load it retries the link in the field, and with a
    // loaded spreadsheet it opens that page. With neither, or without an id, it does nothing.
    if (workbook_ && workbook_->hasError()) return loadLink();
    if (!hasWorkbook() || workbook_->spreadsheetId.empty()) return;
    if (!QDesktopServices::openUrl(QUrl(q(buildGoogleSheetEditUrl(workbook_->spreadsheetId)))))
        showImportWizardNotice(this, "Could not open link in browser");
}

void GoogleSheetsImportScreen::loadLink() {
    // A blank link stops here before anything is cleared, so a spreadsheet already shown stays as
    // it is.
    const std::string link = config_text::trim(link_->text().toStdString());
    if (link.empty()) {
        showImportWizardNotice(this, "Paste a Google Sheets link first");
        return;
    }
    loading_ = true;
    // Emptying workbook_ while loading_ is set is what makes refresh show the busy view. The
    // profiles go too, since they are keyed by tab name and another spreadsheet may use the same
    // name.
    workbook_.reset();
    selectedSheet_.reset();
    profiles_.clear();
    // If load 1 is still running when load 2 starts, the counter stands at 2 and the reply
    // carrying 1 is dropped.
    const int generation = ++loadGeneration_;
    refresh();
    runInBackground<GoogleSheetsWorkbookData>(
        this, [link] { return GoogleSheetsLoader::loadFromUrl(link); },
        [this, generation](GoogleSheetsWorkbookData workbook) {
            if (generation == loadGeneration_) workbookLoaded(std::move(workbook));
        });
}

void GoogleSheetsImportScreen::workbookLoaded(GoogleSheetsWorkbookData workbook) {
    workbook_ = std::move(workbook);
    loading_ = false;
    // A spreadsheet without tabs stops here as well, because names.front() below needs at least
    // one name.
    if (workbook_->hasError() || workbook_->tabs.empty()) {
        syncColumns();
        refresh();
        return;
    }
    const auto names = workbook_->sheetNames();
    // Saved settings count just for the spreadsheet they were made for. If that one no longer has
    // the saved tab, the tab already fetched is opened instead.
    const bool same = pendingConfig_ && pendingConfig_->spreadsheetId == workbook_->spreadsheetId;
    const bool tabThere = same && std::find(names.begin(), names.end(), pendingConfig_->sheetName) != names.end();
    // The link's own tab was fetched with the workbook; a saved tab elsewhere is fetched now.
    const std::string shown = workbook_->sheetRows.empty() ? names.front() : workbook_->sheetRows.begin()->first;
    const std::string initial = tabThere ? pendingConfig_->sheetName : shown;
    // Rows that came with the spreadsheet are used even when empty, whereas chooseSheet would
    // fetch an empty tab again.
    if (workbook_->sheetRows.count(initial)) return sheetRowsLoaded(initial, workbook_->sheetRows[initial]);
    chooseSheet(initial);
}

void GoogleSheetsImportScreen::chooseSheet(const std::string& sheet) {
    if (!hasWorkbook() || !workbook_->gidForSheet(sheet)) return;
    const auto held = workbook_->sheetRows.find(sheet);
    // Rows already held are shown without another download. An empty entry is treated as not yet
    // fetched.
    if (held != workbook_->sheetRows.end() && !held->second.empty()) return sheetRowsLoaded(sheet, held->second);
    loading_ = true;
    refresh();
    // The id and gid are copied because the background job must not touch workbook_, which the UI
    // thread may replace meanwhile.
    const std::string id = workbook_->spreadsheetId;
    const std::string gid = *workbook_->gidForSheet(sheet);
    // Taken but not raised: choosing a tab belongs to the current link load, and a newer link load
    // makes this reply stale.
    const int generation = loadGeneration_;
    using Outcome = std::pair<GoogleSheetRows, std::string>;  // rows, or the failure's text
    runInBackground<Outcome>(
        this,
        [id, gid, sheet]() -> Outcome {
            // Failures travel back as text, since the reply is handled on the UI thread. The
            // prefix keeps that text non-empty even if the exception has no message, so an empty
            // string reliably means success.
            try {
                return {GoogleSheetsLoader::loadSheetRows(id, gid, sheet), ""};
            } catch (const std::exception& error) {
                return {{}, std::string("Exception: ") + error.what()};
            }
        },
        [this, sheet, generation](Outcome outcome) {
            if (generation != loadGeneration_) return;
            if (!outcome.second.empty()) {
                // selectedSheet_ and the stored rows are left alone, so a tab shown before the
                // failed one stays in place.
                loading_ = false;
                refresh();
                showImportWizardFailure(this, q("Failed to load tab: " + outcome.second));
                return;
            }
            sheetRowsLoaded(sheet, std::move(outcome.first));
        });
}

void GoogleSheetsImportScreen::sheetRowsLoaded(const std::string& sheet, GoogleSheetRows rows) {
    // The wizard shows the first rows; those below them are tallied, so that a type is proposed
    // only when it keeps every value of the tab, and the notes name what a chosen one loses.
    const auto preview = static_cast<std::size_t>(GoogleSheetsLoader::kPreviewRows);
    // Drops an earlier tally first, so a tab that now fits in the preview does not keep an
    // outdated one.
    profiles_.erase(sheet);
    // With a preview of 50 rows, a tab of 120 gets a profile and a tab of exactly 50 gets none.
    // This has to happen before the rows are moved away on the next step.
    if (rows.size() > preview) profiles_[sheet] = XlsxSheetProfile::ofRows(rows, preview);
    workbook_->sheetRows[sheet] = std::move(rows);
    loading_ = false;
    selectedSheet_ = sheet;
    if (pendingConfig_ && pendingConfig_->spreadsheetId == workbook_->spreadsheetId) {
        // The saved settings are taken out of pendingConfig_ so that they apply once; tabs chosen
        // later go through the proposals below.
        const GoogleSheetsImportConfig config = *pendingConfig_;
        pendingConfig_.reset();
        // The columns must exist in the model before saved types can be matched to them.
        // Differences come back as a list, and the question's callback clears the column choices.
        syncColumns();
        const std::vector<std::string> changes = model_.applyColumnTypesFromConfig(columnListsOf(config));
        if (!changes.empty()) {
            askAboutChangedImportColumns(this, "sheet \"" + sheet + "\"", changes, [this] {
                model_.clearColumnChoices();
                refresh();
            });
        }
    } else {
        suggestTableName(sheet);
        // The header proposal looks at the rows, so they are put in the model first. It may change
        // which row gives the names, hence the types are synced once more.
        syncColumns();
        model_.proposeHeaderRow();
        model_.syncColumnTypes();
    }
    refresh();
}

// A task's stored name stays; otherwise the name follows the spreadsheet and the tab.
void GoogleSheetsImportScreen::suggestTableName(const std::string& sheet) {
    if (!config_text::isBlank(inputs_.initialConfigJson)) return;
    tableName_->setText(q(suggestGoogleSheetsImportTableName(sheet, workbook_->spreadsheetTitle.value_or(""))));
}

void GoogleSheetsImportScreen::syncColumns() {
    // Starts from no rows, so a failed load or a missing selection leaves an empty model and not
    // the previous tab's data.
    model_.rows.clear();
    if (hasWorkbook() && selectedSheet_) {
        const auto found = workbook_->sheetRows.find(*selectedSheet_);
        if (found != workbook_->sheetRows.end()) {
            // The stored rows stay whole and just the copy is cut: 120 rows show as 50, and 12
            // show as 12.
            const auto shown = std::min(found->second.size(), static_cast<std::size_t>(GoogleSheetsLoader::kPreviewRows));
            model_.rows.assign(found->second.begin(), found->second.begin() + static_cast<std::ptrdiff_t>(shown));
        }
    }
    const auto checked = selectedSheet_ ? profiles_.find(*selectedSheet_) : profiles_.end();
    model_.profile = checked != profiles_.end() ? std::optional(checked->second) : std::nullopt;
    // Rows further down can be wider than the previewed ones; widening gives their extra columns a
    // place in the model before types are worked out.
    if (model_.profile) widenSheetRows(model_.rows, model_.profile->width);
    model_.syncColumnTypes();
}

std::optional<GoogleSheetsImportConfig> GoogleSheetsImportScreen::tryBuildConfig() const {
    if (!hasWorkbook() || !selectedSheet_) return std::nullopt;
    const auto gid = workbook_->gidForSheet(*selectedSheet_);
    if (!gid) return std::nullopt;
    // The path is left empty because the source is a link. The result supplies columns and table
    // name, and the spreadsheet's own details are added below.
    const auto lists = model_.tryBuildConfig("", selectedSheet_, tableName_->text().toStdString());
    if (!lists) return std::nullopt;
    // The address comes from the loaded spreadsheet and not from the link field, so editing the
    // link without loading it does not change what is imported.
    return googleSheetsConfigFromColumns(*lists, workbook_->sourceUrl, workbook_->spreadsheetId, *gid, *selectedSheet_);
}

// ---- drawing

void GoogleSheetsImportScreen::refresh() {
    std::string title;
    if (hasWorkbook()) title = selectedSheet_ ? *selectedSheet_ : "Google Sheet";
    setShownPath(title);
    // The frame draws its file button; here it opens the spreadsheet's page instead.
    browser_->setIcon(IconFont::icon("open_in_new", Theme::instance().color(ColorRole::primary), 22));
    browser_->setVisible(hasWorkbook());
    browser_->setToolTip("Open in browser");
    const bool blank = config_text::isBlank(link_->text().toStdString());
    load_->setEnabled(!loading_);
    load_->setIcon(IconFont::icon("download", Theme::instance().color(blank ? ColorRole::error : ColorRole::primary), 18));
    linkHint_->setText(blank ? "Paste a share link, then load." : "Sheet must be shared: Anyone with the link can view.");
    // The busy view is for a link load. While a tab loads, workbook_ is set, so the panes stay
    // visible and just the primary button is held back.
    if (loading_ && !workbook_) {
        showBusy();
    } else if (workbook_ && workbook_->hasError()) {
        ImportLocalFileMissingPanel::Contents contents;
        contents.title = *workbook_->error;
        contents.chooseButtonLabel = "Try again";
        contents.details.emplace_back("Google Sheets link", workbook_->sourceUrl);
        // Back to the link, kept for editing, to paste another one.
        contents.otherButtonLabel = "Use another link";
        contents.onOther = [this] {
            // Without the failed workbook, refresh finds neither a load nor an error and brings
            // the panes back, so the link field can take the focus.
            workbook_.reset();
            refresh();
            link_->setFocus();
            link_->selectAll();
        };
        showMissingFile(contents);
        for (auto* again : findChildren<QPushButton*>("importFileMissingChoose"))
            again->setIcon(IconFont::icon("refresh", Theme::instance().color(ColorRole::onPrimary), 18));
    } else {
        showPanes();
    }
    // With no usable spreadsheet an empty list is passed, so tab names of an earlier one do not
    // linger.
    showImportSheetChoice(sheets_, hasWorkbook() ? workbook_->sheetNames() : std::vector<std::string>{}, selectedSheet_);
    options_->showModel();
    rawRows_->showRows(model_.rows, model_.ignoreFirstRows());
    wholeSheet_->setText(selectedSheet_ ? wholeSheetNotesText(model_) : QString());
    wholeSheet_->setVisible(!wholeSheet_->text().isEmpty());
    columns_->showSheetColumns(model_, 124);
    // Uses the same test as runPrimary, so a missing tab, table name or column disables the
    // button.
    const bool canSubmit = !importing_ && tryBuildConfig().has_value();
    setPrimaryState(canSubmit && !loading_, importing_);
}

// ---- the primary action

void GoogleSheetsImportScreen::runPrimary() {
    // Checked here too, so a call that does not come through the button cannot start a second
    // import or use a half-loaded tab.
    if (importing_ || loading_) return;
    const auto config = tryBuildConfig();
    if (!config) {
        showImportWizardNotice(this, "Load a sheet, set a table name, and ensure there are columns.");
        return;
    }
    // std::all_of is true for an empty list, so a configuration without column types also stops
    // here.
    if (std::all_of(config->columnTypes.begin(), config->columnTypes.end(), [](const auto& t) { return t == "ignore"; })) {
        showImportWizardNotice(this, "All columns are set to Ignore. Select at least one column to import.");
        return;
    }
    if (inputs_.mode == GoogleSheetsImportScreenMode::visualFlowTaskOnly) {
        ExcelImportConfig lists = columnListsOf(*config);
        // The result is emitted before accept, so directly connected receivers have it before the
        // page closes. No table is written in this mode.
        emit saved({config->toJsonString(), config->tableName, ExcelImportColumnModel::aclFieldsForConfig(lists)});
        accept();
        return;
    }
    // The import runs on the database worker, so it gets its own copy of the settings and does not
    // read the screen's members.
    const GoogleSheetsImportConfig importConfig = *config;
    // Shared between the import, which is handed it to fill, and the summary callback, which reads
    // it afterwards; shared ownership keeps it alive for both.
    auto check = std::make_shared<ConversionCheck>();
    startDirectImport(
        worker_, inputs_.projectPath, importConfig.tableName,
        [importConfig, check](DuckDbManager& db) -> std::optional<int64_t> {
            return importGoogleSheetsConfigToDuckDb(db, importConfig, "google_sheets_import", true, std::nullopt,
                                                    std::nullopt, check.get());
        },
        [this, table = importConfig.tableName](int64_t rows) { emit imported({table, rows}); }, true,
        [check] { return QString::fromStdString(conversionCheckSummary(*check)); });
}

}  // namespace fernhollow::ui
