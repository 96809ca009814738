// Every file of the corpus (real files written by other programs and people) imported as a new
// user imports it, through the wizard with its own guesses, and every value of the table held
// against an independent reading of the same file (Python's csv and json, openpyxl, pdftotext).
// Then the same file as the task the wizard saves, run twice by the application in batch mode,
// and as a task stored in the Parts' own form (an older or hand-written flow's), run as the window
// runs a flow and in batch, its table held against the same independent reading.
// The folder is listed when the tests are listed: a file added to it is tested as it is.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "core/importers/excel_import_config.h"
#include "core/importers/json_import_config.h"
#include "core/models/analytics_task.h"
#include "core/models/flow_task_entry.h"
#include "core/print_report/print_report_source.h"
#include "core/shell/application_handlers.h"
#include "core/stored_flow/flow_document_loader.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/utils/config_text.h"
#include "ui/importers/import_wizard_test_support.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/importers/excel_import_screen.h"
#include "ui/importers/json_import_screen.h"
#include "ui/shell/message_bar.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

using fernhollow::testing::corpusFolder;

// The corpus's files, by their path inside it; its notes (Markdown) are no data.
std::vector<std::string> corpusFiles() {
    std::vector<std::string> files;
    std::error_code error;
    if (!fs::is_directory(corpusFolder(), error)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(corpusFolder(), error)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        files.push_back(fs::relative(entry.path(), corpusFolder()).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string lowerExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

std::string commandOutput(const std::string& command, int* exitCode = nullptr) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string shellWord(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The built application in batch mode, without a display, its support folder under `home`.
int runBatch(const std::vector<std::string>& args, const fs::path& home, std::string& output) {
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME=" + shellWord(home.string()) +
                          " " + shellWord(FERNHOLLOW_APP_PATH);
    for (const auto& arg : args) command.append(1, ' ').append(shellWord(arg));
    int code = -1;
    output = commandOutput(command + " 2>&1", &code);
    return code;
}

// Answers every question a wizard asks as a new user does: its first accepting button (keep the
// table, use the proposed choices, day first, replace). What was asked is kept.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(QWidget* screen) {
        timer_.setInterval(200);
        QObject::connect(&timer_, &QTimer::timeout, [this, screen] {
            for (auto* box : screen->findChildren<QMessageBox*>()) {
                if (!box->isVisible() || answered_.count(box)) continue;
                answered_.insert(box);
                asked.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString() + "\n" +
                                box->informativeText().toStdString());
                for (QAbstractButton* button : box->buttons()) {
                    if (box->buttonRole(button) == QMessageBox::AcceptRole) {
                        button->click();
                        break;
                    }
                }
            }
        });
        timer_.start();
    }
    std::vector<std::string> asked;

private:
    QTimer timer_;
    std::set<QMessageBox*> answered_;
};

std::string barText(QWidget* screen) {
    auto* bar = MessageBar::current(screen);
    return bar && bar->isVisible() ? bar->text().toStdString() : std::string();
}

// A task in the form the Parts give it, as an older or hand-written flow stores it, and the
// independent reading its table is held against (the job without the table's cells).
struct StoredForm {
    std::string form;  // which stored form
    AnalyticsTask task{"s", "Import Data", "", 0, "Stored", Point{400, 100}};
    Json reading;
};

// What one import made of one file or sheet, and what the independent reading needs to read it
// the same way.
struct ImportOutcome {
    std::string table;          // empty: nothing was made
    std::string refusal;        // what the wizard said instead
    std::vector<std::string> asked;
    Json reading;               // the choices the independent reading follows
    std::string where;          // "" or the sheet
    AnalyticsTask task{"t", "Import Data", "", 0, "Import", Point{100, 100}};
    bool taskSaved = false;
    std::vector<StoredForm> storedForms;
};

std::string patternOfDate(const std::string& id) {
    const auto format = TextDateFormat::fromStorageId(id);
    return format ? format->pattern() : std::string();
}
std::string patternOfDateTime(const std::string& id) {
    const auto format = TextDateTimeFormat::fromStorageId(id);
    return format ? format->pattern() : std::string();
}

// Waits for the wizard to hand over the import, or for it to say why it cannot.
void waitForImport(ImportWizardPage* screen, const std::string& table, ImportOutcome& outcome,
                   const std::function<std::string()>& errorText) {
    QTRY_VERIFY_WITH_TIMEOUT(!outcome.table.empty() || (!screen->isImporting() && !errorText().empty() &&
                                                        screen->findChildren<QMessageBox*>().empty()),
                             120000);
    if (outcome.table.empty()) outcome.refusal = errorText();
    (void)table;
}

// Waits for the task wizard's Save; false, with the failure said, when it would not save.
bool waitForSave(QWidget* wizard, const std::function<bool()>& saved, const ImportOutcome& outcome) {
    const bool settled = fernhollow::testing::waitForEvent([&] { return saved() || !barText(wizard).empty(); }, 20000);
    if (settled && saved()) return true;
    ADD_FAILURE() << outcome.where << ": the wizard that imported the file would not save it as a task: "
                  << barText(wizard);
    return false;
}

// A wizard task's settings as an older or hand-written flow stores them: only the keys the Parts
// give the configuration, and no field list (the flow's loader derives it from the settings).
StoredForm settingsOfThePartsKeys(const std::string& code, const std::string& configJson,
                                  const std::vector<std::string>& keys, const Json& reading) {
    const Json saved = Json::parse(configJson);
    Json kept = Json::object();
    for (const std::string& key : keys)
        if (saved.contains(key)) kept[key] = saved[key];
    StoredForm stored;
    stored.form = code + " settings of the Parts' keys without fields";
    stored.task.inputData = code;
    (code == "EXCEL" ? stored.task.excelImportJson : stored.task.jsonImportJson) = kept.dump();
    stored.reading = reading;
    return stored;
}

// ---- CSV

void importCsv(WizardProject& project, const std::string& path, ImportOutcome& outcome) {
    CsvImportScreenInputs inputs;
    inputs.projectPath = project.path();
    CsvImportScreen screen(std::move(inputs), project.worker.get());
    screen.resize(1100, 760);
    screen.show();
    QuestionAnswerer answers(&screen);
    QObject::connect(&screen, &CsvImportScreen::imported, [&](const CsvImportResult& r) { outcome.table = r.tableName; });
    screen.loadPath(path);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.isLoading(), 60000);
    const auto error = [&] {
        std::string text = screen.readFailure().toStdString();
        if (text.empty()) text = screen.errorMessage().toStdString();
        return text.empty() ? barText(&screen) : text;
    };
    if (!screen.readFailure().isEmpty()) {
        outcome.refusal = screen.readFailure().toStdString();
        return;
    }
    const std::string table = child<QLineEdit>(&screen, "csvTableName")->text().toStdString();
    screen.runPrimary();
    waitForImport(&screen, table, outcome, error);
    outcome.asked = answers.asked;
    if (outcome.table.empty()) return;
    const CsvImportPreviewModel& model = screen.model();
    const auto* encoding = child<QComboBox>(&screen, "csvEncoding");
    Json columns = Json::array();
    for (const CsvColumnImportSpec& spec : model.buildColumnImportSpecs()) {
        columns.push_back({{"source", spec.position.value_or(1) - 1},
                           {"decimalComma", spec.decimalComma},
                           {"dateFormat", patternOfDate(spec.dateFormatId.value_or(""))},
                           {"dateTimeFormat", patternOfDateTime(spec.dateTimeFormatId.value_or(""))}});
    }
    const char quote = model.quote();
    outcome.reading = {{"kind", "csv"},
                       {"encoding", encoding->currentData().isValid() && !encoding->currentData().toString().isEmpty()
                                        ? encoding->currentData().toString().toStdString()
                                        : encoding->currentText().toStdString()},
                       {"delimiter", model.activeDelimiter()},
                       {"quote", quote ? std::string(1, quote) : std::string()},
                       {"skip", model.ignoreFirstRows()},
                       {"header", model.firstLineIsHeader()},
                       {"columns", columns}};

    // The task the wizard saves on the same file.
    CsvImportScreenInputs taskInputs;
    taskInputs.mode = CsvImportScreenMode::visualFlowTaskOnly;
    CsvImportScreen wizard(std::move(taskInputs), nullptr);
    wizard.show();
    QuestionAnswerer taskAnswers(&wizard);
    std::optional<CsvImportWizardSaveResult> saved;
    QObject::connect(&wizard, &CsvImportScreen::saved, [&](const CsvImportWizardSaveResult& r) { saved = r; });
    wizard.loadPath(path);
    QTRY_VERIFY_WITH_TIMEOUT(!wizard.isLoading(), 60000);
    wizard.runPrimary();
    if (!waitForSave(&wizard, [&] { return saved.has_value(); }, outcome)) return;
    outcome.task.inputData =
        encodeCsvImportTaskInputData(saved->path, saved->delimiter, saved->ignoreRows, saved->header, saved->shape);
    outcome.task.setOutputFields(saved->outputFields);
    outcome.taskSaved = true;

    // The Parts' own form, "CSV|<path>|<delimiter>[|ignoreRows=<n>]": no encoding (it is
    // detected), the first line the header, the double quote. With the fields the wizard saved
    // (where the wizard read the file so too) and, as a hand-written flow has it, with none.
    const std::string partForm = "CSV|" + path + "|" + encodeCsvDelimiterForStorage(saved->delimiter) +
                                 (saved->ignoreRows > 0 ? "|ignoreRows=" + std::to_string(saved->ignoreRows) : "");
    if (saved->header && saved->shape.quote == '"') {
        StoredForm& typed = outcome.storedForms.emplace_back();
        typed.form = "CSV|path|delimiter with the saved fields";
        typed.task.inputData = partForm;
        typed.task.setOutputFields(saved->outputFields);
        typed.reading = outcome.reading;
    }
    StoredForm& bare = outcome.storedForms.emplace_back();
    bare.form = "CSV|path|delimiter without fields";
    bare.task.inputData = partForm;
    bare.reading = outcome.reading;
    bare.reading["header"] = true;
    bare.reading["quote"] = "\"";
    // Every column of the file, in its place; a format the wizard found for it reads it.
    std::map<int64_t, Json> formats;
    for (const Json& column : outcome.reading["columns"]) formats[column["source"].get<int64_t>()] = column;
    Json placed = Json::array();
    for (int64_t i = 0; i < 4096; ++i) {
        Json column = formats.count(i) ? formats[i] : Json{{"decimalComma", false}};
        column["source"] = i;
        column["decimalComma"] = false;
        placed.push_back(std::move(column));
    }
    bare.reading["columns"] = std::move(placed);
}

// ---- workbooks, each sheet

void workbookSheets(const std::string& path, std::vector<std::string>& sheets) {
    ExcelImportScreen screen(ExcelImportScreenInputs{}, nullptr);
    screen.loadPath(path);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.isLoading(), 60000);
    auto* combo = screen.findChild<QComboBox*>("excelSheet");
    if (combo)
        for (int i = 0; i < combo->count(); ++i) sheets.push_back(combo->itemData(i).toString().toStdString());
}

void chooseSheet(ExcelImportScreen& screen, const std::string& sheet) {
    auto* combo = child<QComboBox>(&screen, "excelSheet");
    const int index = combo->findData(QString::fromStdString(sheet));
    ASSERT_GE(index, 0) << sheet;
    if (combo->currentIndex() != index) choose(combo, index);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.isLoading() && !screen.isCheckingSheet(), 120000);
}

// The sheet's columns the import reads, by their place in the sheet (column A is 0), from the
// configuration the wizard imported with.
Json workbookColumns(const ExcelImportConfig& config) {
    Json columns = Json::array();
    const auto at = [](const std::vector<std::string>& list, std::size_t i) { return i < list.size() ? list[i] : std::string(); };
    for (std::size_t i = 0; i < config.columnTypes.size(); ++i) {
        if (config.columnTypes[i] == "ignore") continue;
        columns.push_back({{"source", i},
                           {"dateFormat", patternOfDate(at(config.columnDateFormats, i))},
                           {"dateTimeFormat", patternOfDateTime(at(config.columnDateTimeFormats, i))}});
    }
    return columns;
}

void importSheet(WizardProject& project, const std::string& path, const std::string& sheet, ImportOutcome& outcome) {
    outcome.where = sheet;
    ExcelImportScreenInputs inputs;
    inputs.projectPath = project.path();
    ExcelImportScreen screen(std::move(inputs), project.worker.get());
    screen.resize(1100, 760);
    screen.show();
    QuestionAnswerer answers(&screen);
    QObject::connect(&screen, &ExcelImportScreen::imported, [&](const ExcelImportResult& r) { outcome.table = r.tableName; });
    screen.loadPath(path);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.isLoading() && !screen.isCheckingSheet(), 120000);
    const auto error = [&] { return barText(&screen); };
    if (!screen.findChild<QComboBox*>("excelSheet") || !screen.selectedSheet()) {
        outcome.refusal = error();
        return;
    }
    chooseSheet(screen, sheet);
    const std::string table = child<QLineEdit>(&screen, "excelTableName")->text().toStdString();
    screen.runPrimary();
    waitForImport(&screen, table, outcome, error);
    outcome.asked = answers.asked;
    if (outcome.table.empty()) return;
    const auto config = screen.model().tryBuildConfig(path, sheet, table);
    ASSERT_TRUE(config.has_value()) << sheet;
    outcome.reading = {{"kind", "xlsx"},
                       {"sheet", sheet},
                       {"skip", config->ignoreFirstRows},
                       {"header", config->useFirstRowAsHeader},
                       {"columns", workbookColumns(*config)}};

    ExcelImportScreenInputs taskInputs;
    taskInputs.mode = ExcelImportScreenMode::visualFlowTaskOnly;
    ExcelImportScreen wizard(std::move(taskInputs), project.worker.get());
    wizard.show();
    QuestionAnswerer taskAnswers(&wizard);
    std::optional<ExcelImportWizardSaveResult> saved;
    QObject::connect(&wizard, &ExcelImportScreen::saved, [&](const ExcelImportWizardSaveResult& r) { saved = r; });
    wizard.loadPath(path);
    QTRY_VERIFY_WITH_TIMEOUT(!wizard.isLoading() && !wizard.isCheckingSheet(), 120000);
    chooseSheet(wizard, sheet);
    wizard.runPrimary();
    if (!waitForSave(&wizard, [&] { return saved.has_value(); }, outcome)) return;
    outcome.task.inputData = "EXCEL";
    outcome.task.excelImportJson = saved->configJson;
    outcome.task.setOutputFields(saved->outputFields);
    outcome.taskSaved = true;
    outcome.storedForms.push_back(
        settingsOfThePartsKeys("EXCEL", saved->configJson,
                               {"version", "filePath", "sheetName", "tableName", "useFirstRowAsHeader", "ignoreFirstRows",
                                "columnNames", "columnTypes", "columnDateFormats", "columnDateTimeFormats",
                                "columnDecimals"},
                               outcome.reading));
}

// ---- JSON

void importJson(WizardProject& project, const std::string& path, ImportOutcome& outcome) {
    JsonImportScreenInputs inputs;
    inputs.projectPath = project.path();
    JsonImportScreen screen(std::move(inputs), project.worker.get());
    screen.resize(1100, 760);
    screen.show();
    QuestionAnswerer answers(&screen);
    QObject::connect(&screen, &JsonImportScreen::imported, [&](const JsonImportResult& r) { outcome.table = r.tableName; });
    screen.loadPath(path);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.isLoading(), 60000);
    const auto error = [&] {
        const std::string text = screen.errorText().toStdString();
        return text.empty() ? barText(&screen) : text;
    };
    if (!screen.errorText().isEmpty()) {
        outcome.refusal = screen.errorText().toStdString();
        return;
    }
    const std::string table = child<QLineEdit>(&screen, "jsonTableName")->text().toStdString();
    screen.runPrimary();
    waitForImport(&screen, table, outcome, error);
    outcome.asked = answers.asked;
    if (outcome.table.empty()) return;
    const auto config = screen.settings().tryBuildConfig(path, screen.recordsPath(), table);
    Json columns = Json::array();
    if (config) {
        for (std::size_t i = 0; i < config->columnNames.size(); ++i) {
            if (i < config->columnTypes.size() && config->columnTypes[i] == "ignore") continue;
            const auto at = [&](const std::vector<std::string>& list) { return i < list.size() ? list[i] : std::string(); };
            columns.push_back({{"key", at(config->sourceKeys)},
                               {"dateFormat", patternOfDate(at(config->columnDateFormats))},
                               {"dateTimeFormat", patternOfDateTime(at(config->columnDateTimeFormats))}});
        }
    }
    outcome.reading = {{"kind", "json"}, {"recordsPath", screen.recordsPath()}, {"columns", columns}};

    JsonImportScreenInputs taskInputs;
    taskInputs.mode = JsonImportScreenMode::visualFlowTaskOnly;
    JsonImportScreen wizard(std::move(taskInputs), project.worker.get());
    wizard.show();
    QuestionAnswerer taskAnswers(&wizard);
    std::optional<JsonImportWizardSaveResult> saved;
    QObject::connect(&wizard, &JsonImportScreen::saved, [&](const JsonImportWizardSaveResult& r) { saved = r; });
    wizard.loadPath(path);
    QTRY_VERIFY_WITH_TIMEOUT(!wizard.isLoading(), 60000);
    wizard.runPrimary();
    if (!waitForSave(&wizard, [&] { return saved.has_value(); }, outcome)) return;
    outcome.task.inputData = "JSON";
    outcome.task.jsonImportJson = saved->configJson;
    outcome.task.setOutputFields(saved->outputFields);
    outcome.taskSaved = true;
    outcome.storedForms.push_back(settingsOfThePartsKeys("JSON", saved->configJson,
                                                         {"version", "filePath", "recordsPath", "tableName", "columnNames",
                                                          "sourceKeys", "columnTypes", "columnDateFormats",
                                                          "columnDateTimeFormats", "columnDecimals"},
                                                         outcome.reading));
}

// ---- the table, and what the import said it lost

// Each column's name and type, then every row's cells as DuckDB writes them (null for NULL),
// in the table's order.
Json tableCells(const std::string& table) {
    auto& db = DuckDbManager::instance();
    const std::string quoted = "main." + sqlQuoteIdentifier(table);
    const DbRows described = db.query("SELECT column_name, data_type FROM information_schema.columns WHERE table_schema = "
                                      "'main' AND table_name = '" + config_text::replaceAll(table, "'", "''") +
                                      "' ORDER BY ordinal_position");
    Json columns = Json::array();
    std::string select;
    for (const DbRow& row : described) {
        const std::string name = dbValueText(row.value(0));
        columns.push_back({{"name", name}, {"type", dbValueText(row.value(1))}});
        select += (select.empty() ? "" : ", ") + std::string("CAST(") + sqlQuoteIdentifier(name) + " AS VARCHAR)";
    }
    Json rows = Json::array();
    if (!select.empty()) {
        for (const DbRow& row : db.query("SELECT " + select + " FROM " + quoted + " ORDER BY rowid")) {
            Json cells = Json::array();
            for (const DbValue& value : row.values()) cells.push_back(isNull(value) ? Json() : Json(dbValueText(value)));
            rows.push_back(std::move(cells));
        }
    }
    return {{"columns", columns}, {"rows", rows}};
}

// The counts the import gave, per column, from its summary lines ("Amount: 2 became empty, 1 was
// rounded (row 4 ...)", "At: 3 date-times written with an offset from UTC stored as UTC (row 1
// ...)") in the command log and in the questions it asked.
Json countedLosses(const std::vector<std::string>& texts) {
    Json losses = Json::object();
    const auto countBefore = [](const std::string& rest, const std::string& words) -> int64_t {
        const std::size_t at = rest.find(words);
        if (at == std::string::npos || at == 0) return 0;
        std::size_t start = at;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(rest[start - 1]))) --start;
        return start == at ? 0 : std::stoll(rest.substr(start, at - start));
    };
    for (std::string text : texts) {
        // The log's summary runs on from its "Imported 3 rows into table "t" from JSON. " sentence.
        const std::size_t from = text.rfind("Imported ", 0) == 0 ? text.find("\" from ") : std::string::npos;
        const std::size_t stop = from == std::string::npos ? from : text.find(". ", from);
        if (stop != std::string::npos) text = text.substr(0, stop + 1) + "\n" + text.substr(stop + 2);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const std::string utcWords = " written with an offset from UTC stored as UTC";
            std::size_t mark = line.find(" became empty");
            if (mark == std::string::npos) mark = line.find(" rounded");
            if (mark == std::string::npos) mark = line.find(utcWords);
            const std::size_t colon = mark == std::string::npos ? mark : line.rfind(": ", mark);
            if (colon == std::string::npos) continue;
            const std::string rest = line.substr(colon + 2);
            const int64_t empty = countBefore(rest, " became empty");
            const int64_t rounded = std::max(countBefore(rest, " were rounded"), countBefore(rest, " was rounded"));
            const int64_t utc = std::max(countBefore(rest, " date-times" + utcWords), countBefore(rest, " date-time" + utcWords));
            if (!empty && !rounded && !utc) continue;
            Json& entry = losses[line.substr(0, colon)];
            if (!entry.is_object()) entry = Json::object();  // a column's first line makes it
            for (const auto& [what, n] : {std::pair{"empty", empty}, std::pair{"rounded", rounded}, std::pair{"utc", utc}})
                entry[what] = std::max<int64_t>(entry.value(what, int64_t{0}), n);
        }
    }
    return losses;
}

std::vector<std::string> loggedSummaries(const std::string& table) {
    std::vector<std::string> texts;
    DuckDbManager::instance().writeDeferredLogRows();
    for (const DbRow& row : DuckDbManager::instance().query(
             "SELECT coalesce(result_summary, '') FROM qxj_meta.command_log WHERE contains(command_text, '" +
             config_text::replaceAll(table, "'", "''") + "')"))
        texts.push_back(dbValueText(row.value(0)));
    return texts;
}

fs::path readerProgram() { return fs::path(__FILE__).parent_path() / "corpus_reading.py"; }

// The independent reading's verdict on one table.
Json independentVerdict(const fs::path& folder, Json job) {
    const fs::path jobFile = folder / "reading.json";
    fernhollow::testing::writeFile(jobFile, job.dump());
    int code = -1;
    const std::string out =
        commandOutput("/usr/bin/python3 " + shellWord(readerProgram().string()) + " " + shellWord(jobFile.string()) + " 2>&1",
                      &code);
    if (code != 0) return {{"failure", out}};
    try {
        return Json::parse(out);
    } catch (const std::exception&) {
        return {{"failure", out}};
    }
}

std::string differenceLine(const std::string& file, const Json& d) {
    std::string line = "  " + file;
    if (d.contains("sheet") && d["sheet"].is_string()) line += " [" + d["sheet"].get<std::string>() + "]";
    if (!d["row"].is_null()) line += " row " + d["row"].dump();
    if (!d["column"].is_null()) line += " column " + d["column"].dump();
    return line + ": " + d["why"].get<std::string>() + ", table " + d["table"].dump() + ", file " + d["source"].dump();
}

// The table held against the independent reading of `reading` (the import's choices): every value
// differing from the file and not counted as lost by the import is a failure. The table's cells.
Json judgeTable(const fs::path& folder, const std::string& file, const std::string& label, const std::string& path,
                Json job, const std::string& table, const std::vector<std::string>& asked) {
    job["path"] = path;
    const Json cells = tableCells(table);
    job["rows"] = cells["rows"];
    std::vector<std::string> lossTexts = loggedSummaries(table);
    lossTexts.insert(lossTexts.end(), asked.begin(), asked.end());
    job["losses"] = countedLosses(lossTexts);
    Json columns = Json::array();
    for (std::size_t c = 0; c < cells["columns"].size(); ++c) {
        Json column = c < job["columns"].size() ? job["columns"][c] : Json::object();
        column["name"] = cells["columns"][c]["name"];
        column["type"] = cells["columns"][c]["type"];
        columns.push_back(std::move(column));
    }
    job["columns"] = columns;
    const Json verdict = independentVerdict(folder, job);
    if (verdict.contains("failure")) {
        ADD_FAILURE() << label << ": the independent reading failed: " << verdict["failure"].get<std::string>();
        return cells;
    }
    std::printf("%s: %lld rows, %lld columns, %lld values compared, %lld counted as lost%s\n", label.c_str(),
                verdict["rows"].get<long long>(), verdict["columns"].get<long long>(),
                verdict["compared"].get<long long>(), verdict["lost"].get<long long>(),
                asked.empty() ? "" : (", " + std::to_string(asked.size()) + " question(s)").c_str());
    std::string shown;
    for (const Json& d : verdict["differences"]) shown += "\n" + differenceLine(file, d);
    if (verdict["more"].get<long long>() > 0) shown += "\n  ... and " + verdict["more"].dump() + " more";
    EXPECT_TRUE(verdict["differences"].empty()) << label << ": values differ from the file" << shown;
    return cells;
}

// ---- the PDF: the report reader's text against pdftotext -layout, word by word

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string pdftotextOf(const std::string& file, const std::string& path) {
    int code = -1;
    const std::string expected = commandOutput("pdftotext -layout " + shellWord(path) + " - 2>/dev/null", &code);
    EXPECT_EQ(code, 0) << "pdftotext could not read " << file;
    return expected;
}

// Every word pdftotext reads is a word of `text` (`what`: the reader's text, a table's rows), as
// often, and `text` has no other: a word glued to its neighbour, cut in two or lost shows as a
// difference. How the words gather into lines (a label beside its figures, a wrapped row) is the
// reader's own.
void expectTheWordsOfPdftotext(const std::string& file, const std::string& expected, const std::string& text,
                               const std::string& what) {
    std::map<std::string, int64_t> balance;  // pdftotext's count minus the other's
    std::map<std::string, std::string> lineOf;
    const auto count = [&](const std::string& whole, int64_t sign) {
        std::istringstream in(whole);
        int64_t words = 0;
        int64_t lines = 0;
        for (std::string line; std::getline(in, line);) {
            for (char& c : line)
                if (c == '\f') c = ' ';
            const std::vector<std::string> found = wordsOf(line);
            lines += !found.empty();
            for (const std::string& word : found) {
                balance[word] += sign;
                lineOf.emplace((sign > 0 ? "p:" : "r:") + word, config_text::trim(line));
                ++words;
            }
        }
        return std::pair{words, lines};
    };
    const auto [words, referenceLines] = count(expected, 1);
    const auto [otherWords, otherLines] = count(text, -1);
    std::vector<std::string> differences;
    for (const auto& [word, n] : balance) {
        if (n == 0) continue;
        const bool lost = n > 0;
        differences.push_back("\"" + word + "\" " + std::to_string(lost ? n : -n) +
                              (lost ? "x only in pdftotext's line: " + lineOf["p:" + word]
                                    : "x only in " + what + "'s line: " + lineOf["r:" + word]));
    }
    std::printf("%s: %s %lld lines (pdftotext %lld), %lld words compared, %zu differ\n", file.c_str(), what.c_str(),
                static_cast<long long>(otherLines), static_cast<long long>(referenceLines),
                static_cast<long long>(words), differences.size());
    std::string shown;
    for (std::size_t i = 0; i < differences.size() && i < 30; ++i) shown += "\n  " + differences[i];
    if (differences.size() > 30) shown += "\n  ... and " + std::to_string(differences.size() - 30) + " more";
    EXPECT_TRUE(differences.empty()) << file << ": " << what << " and pdftotext -layout differ (" << otherWords
                                     << " words against " << words << ")" << shown;
}

void comparePdf(const std::string& file, const std::string& path) {
    std::string text;
    try {
        text = readPrintReportSourceFile(path);
    } catch (const std::exception& error) {
        ADD_FAILURE() << file << ": the report reader refused the file: " << error.what();
        return;
    }
    expectTheWordsOfPdftotext(file, pdftotextOf(file, path), text, "the reader's text");
}

// A print-report task as a hand-written flow stores it: every line with a character on it is a
// record, its one field the whole line.
StoredForm reportTaskOf(const std::string& path) {
    StoredForm stored;
    stored.form = "a print-report task, every line one record";
    stored.task.inputData = "PRINT_REPORT";
    const Json definition = {
        {"import", {{"fromFile", path}}},
        {"recordTypes",
         Json::array({{{"name", "Detail"},
                       {"match", {{"type", "regex"}, {"col", 1}, {"literal", "\\S"}}},
                       {"fields", Json::array({{{"name", "line"},
                                                {"dataType", "string"},
                                                {"location", {{"row", 1}, {"col", 1}}},
                                                {"width", 4000}}})}}})}};
    stored.task.printReportJson = definition.dump(2);
    stored.reading = {{"kind", "pdf"}};
    return stored;
}

// A table's rows, one line each, its cells side by side.
std::string rowsAsText(const Json& cells) {
    std::string text;
    for (const Json& row : cells["rows"]) {
        for (const Json& cell : row)
            if (cell.is_string()) text += cell.get<std::string>() + " ";
        text += "\n";
    }
    return text;
}

// ---- the stored tasks, run in batch

Json flowDocument(const std::vector<AnalyticsTask>& tasks) {
    Json flow = {{"version", "1.0"}, {"tasks", Json::array()}, {"connections", Json::array()}};
    for (const AnalyticsTask& task : tasks) flow["tasks"].push_back(FlowTaskEntry::toJson(task));
    return flow;
}

void saveFlow(const std::vector<AnalyticsTask>& tasks) {
    const Json flow = flowDocument(tasks);
    DuckDbManager::instance().execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('corpus', 'Corpus', '" +
                                      config_text::replaceAll(flow.dump(), "'", "''") + "')");
}

struct BatchRuns {
    std::string firstOutput;
    std::string secondOutput;
    int firstCode = -1;
    int secondCode = -1;
};

BatchRuns runTwice(WizardProject& project) {
    BatchRuns runs;
    DuckDbManager::instance().closeProject();
    const fs::path home = project.dir / "home";
    runs.firstCode = runBatch({project.path(), "--run-flow", "Corpus", "--batch"}, home, runs.firstOutput);
    runs.secondCode = runBatch({project.path(), "--run-flow", "Corpus", "--batch"}, home, runs.secondOutput);
    DuckDbManager::instance().openProject(project.path());
    return runs;
}

// The lines of the second run that the first did not print: what a run of an unchanged file
// says that it should not.
std::vector<std::string> newLines(const std::string& first, const std::string& second) {
    std::set<std::string> before;
    std::istringstream a(first);
    for (std::string line; std::getline(a, line);) before.insert(line);
    std::vector<std::string> fresh;
    std::istringstream b(second);
    for (std::string line; std::getline(b, line);) {
        const std::string lower = config_text::toLower(line);
        if (!before.count(line) && (lower.find("warning") != std::string::npos || lower.find('?') != std::string::npos))
            fresh.push_back(line);
    }
    return fresh;
}

class CorpusFile : public ::testing::TestWithParam<std::string> {};

TEST(Corpus, TheFolderIsThere) {
    if (!fs::is_directory(corpusFolder()))
        GTEST_SKIP() << "No corpus at " << corpusFolder().string() << " (FERNHOLLOW_CORPUS_DIR names another folder)";
    EXPECT_FALSE(corpusFiles().empty()) << corpusFolder().string() << " holds no file";
}

TEST_P(CorpusFile, EveryValueArrivesAsAnIndependentReaderReadsIt) {
    const std::string file = GetParam();
    const std::string path = (corpusFolder() / file).string();
    const std::string extension = lowerExtension(file);
    // The importers the flow runner hands a task's saved settings to, as the application has them.
    registerApplicationHandlers();
    WizardProject project;
    std::vector<ImportOutcome> outcomes;
    std::vector<StoredForm> storedForms;
    if (extension == ".pdf") {
        comparePdf(file, path);
        storedForms.push_back(reportTaskOf(path));
        storedForms.back().form = file + " as " + storedForms.back().form;
    } else if (extension == ".csv" || extension == ".tsv" || extension == ".txt") {
        importCsv(project, path, outcomes.emplace_back());
    } else if (extension == ".xlsx" || extension == ".xlsm") {
        std::vector<std::string> sheets;
        workbookSheets(path, sheets);
        if (sheets.empty()) outcomes.emplace_back().refusal = "no sheet offered";
        for (const std::string& sheet : sheets) importSheet(project, path, sheet, outcomes.emplace_back());
    } else if (extension == ".json" || extension == ".ndjson" || extension == ".geojson") {
        importJson(project, path, outcomes.emplace_back());
    } else {
        FAIL() << file << ": no importer reads files of the kind \"" << extension << "\"";
    }
    if (HasFatalFailure()) return;

    std::vector<AnalyticsTask> tasks;
    std::vector<Json> tables;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        ImportOutcome& outcome = outcomes[i];
        const std::string label = file + (outcome.where.empty() ? "" : " [" + outcome.where + "]");
        if (outcome.table.empty() && !outcome.where.empty()) {
            // A sheet without a value has nothing to import.
            const Json probe = independentVerdict(project.dir.path(), {{"kind", "xlsx"}, {"path", path},
                                                                       {"sheet", outcome.where}, {"skip", 0},
                                                                       {"header", false}, {"emptyProbe", true},
                                                                       {"columns", Json::array()}, {"rows", Json::array()}});
            if (probe.value("values", -1) == 0) {
                std::printf("%s: no value in the sheet; the wizard said: %s\n", label.c_str(), outcome.refusal.c_str());
                tables.emplace_back();
                continue;
            }
        }
        if (outcome.table.empty()) {
            std::printf("%s: refused: %s\n", label.c_str(), outcome.refusal.c_str());
            // A refusal names the file and what in it cannot be read.
            EXPECT_NE(outcome.refusal.find(fs::path(file).filename().string()), std::string::npos)
                << label << ": refused without naming the file: \"" << outcome.refusal << "\"";
            tables.emplace_back();
            continue;
        }
        tables.push_back(judgeTable(project.dir.path(), file, label, path, outcome.reading, outcome.table, outcome.asked));
        for (StoredForm& stored : outcome.storedForms) {
            stored.form = label + " as " + stored.form;
            storedForms.push_back(stored);
        }
        if (outcome.taskSaved) {
            outcome.task.id = "t" + std::to_string(i + 1);
            outcome.task.outputTableName = "corpus_task_" + std::to_string(i + 1);
            outcome.task.position = Point{100, 100 + 100.0 * static_cast<double>(i)};
            tasks.push_back(outcome.task);
        }
    }
    std::set<std::string> storedIds;
    for (std::size_t k = 0; k < storedForms.size(); ++k) {
        AnalyticsTask& task = tasks.emplace_back(storedForms[k].task);
        task.id = "s" + std::to_string(k + 1);
        task.name = "Stored " + std::to_string(k + 1);
        task.outputTableName = "corpus_stored_" + std::to_string(k + 1);
        task.position = Point{400, 100 + 100.0 * static_cast<double>(k)};
        storedIds.insert(task.id);
    }
    if (tasks.empty()) return;
    saveFlow(tasks);

    // The tasks in the Parts' own stored forms, run as the window runs the flow: each table held
    // against the same independent reading.
    const auto judgeStored = [&](const StoredForm& stored, const std::string& table) {
        if (stored.reading.value("kind", "") != "pdf")
            return judgeTable(project.dir.path(), file, stored.form, path, stored.reading, table, {});
        const Json cells = tableCells(table);
        expectTheWordsOfPdftotext(file, pdftotextOf(file, path), rowsAsText(cells), "the print-report task's table");
        return cells;
    };
    std::vector<Json> windowTables;
    if (!storedIds.empty()) {
        // The stored flow as the window opens it: read, then settled as the page settles it.
        LoadedFlow opened = FlowDocumentLoader::loadDocument(flowDocument(tasks));
        try {
            FlowDocumentLoader::settle(opened.tasks, opened.connectors, false, [](AnalyticsTask&) {});
        } catch (const std::exception& error) {
            ADD_FAILURE() << file << ": opening the stored flow in the window says \"Error refreshing field "
                                     "propagation: " << error.what() << "\"";
        }
        FlowRunRequest request;
        request.tasks = &opened.tasks;
        request.connections = opened.connectors;
        request.projectDatabasePath = project.path();
        request.flowId = "corpus";
        request.flowName = "Corpus";
        request.onlyTaskIds = storedIds;
        const FlowRunReport report = VisualFlowSqlRunner::runSqlCode(DuckDbManager::instance(), request);
        EXPECT_EQ(report.outcome, RunOutcome::success) << file << ": the window's run of the stored forms failed: "
                                                       << report.message;
        for (std::size_t k = 0; k < storedForms.size(); ++k)
            windowTables.push_back(judgeStored(storedForms[k], "corpus_stored_" + std::to_string(k + 1)));
    }

    // Every task, run twice in batch: each time the table the wizard made (and the window's run of
    // a stored form), and the second run, of an unchanged file, says nothing the first did not.
    const BatchRuns runs = runTwice(project);
    EXPECT_EQ(runs.firstCode, 0) << file << ": the batch run failed:\n" << runs.firstOutput;
    EXPECT_EQ(runs.secondCode, 0) << file << ": the second batch run failed:\n" << runs.secondOutput;
    const std::vector<std::string> fresh = newLines(runs.firstOutput, runs.secondOutput);
    EXPECT_TRUE(fresh.empty()) << file << ": the second run of the unchanged file said:\n"
                               << config_text::join(fresh, "\n");
    std::size_t next = 0;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (!outcomes[i].taskSaved || outcomes[i].table.empty()) continue;
        const std::string label = file + (outcomes[i].where.empty() ? "" : " [" + outcomes[i].where + "]");
        const Json ran = tableCells(tasks[next++].outputTableName);
        EXPECT_EQ(ran["columns"].dump(), tables[i]["columns"].dump()) << label << ": the task's columns differ";
        const Json& made = tables[i]["rows"];
        EXPECT_EQ(ran["rows"].size(), made.size()) << label << ": the task's rows differ in number";
        for (std::size_t r = 0; r < std::min(ran["rows"].size(), made.size()); ++r) {
            if (ran["rows"][r] == made[r]) continue;
            ADD_FAILURE() << label << " row " << r + 1 << ": the task's table holds " << ran["rows"][r].dump()
                          << ", the wizard's " << made[r].dump();
            break;
        }
    }
    for (std::size_t k = 0; k < windowTables.size(); ++k) {
        const Json ran = tableCells("corpus_stored_" + std::to_string(k + 1));
        EXPECT_EQ(ran["columns"].dump(), windowTables[k]["columns"].dump())
            << storedForms[k].form << ": the batch run's columns differ from the window's";
        EXPECT_TRUE(ran["rows"] == windowTables[k]["rows"])
            << storedForms[k].form << ": the batch run's rows differ from the window's (" << ran["rows"].size()
            << " against " << windowTables[k]["rows"].size() << ")";
    }
}

std::string testNameOf(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFile, ::testing::ValuesIn(corpusFiles()), testNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFile);

}  // namespace
}  // namespace fernhollow::ui::testing
