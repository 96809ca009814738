// The rules that stop, refuse or rewrite a JSON or workbook import tried where they must not fire:
// every JSON file and every sheet of every workbook of the corpus as an Import Data task, in the
// configuration the wizard saves, in the one saved before the columns' own header text and the
// list of every key were kept, and in the configuration's own first form (no names of the
// source's own beside the columns'). Each runs and makes the wizard's table; a JSON source then
// meets harmless changes (its records appended again, every record's members in another order, a
// member added) and the run goes on with every value of the run before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/importers/excel/excel_import_column_model.h"
#include "core/importers/excel/excel_workbook_loader.h"
#include "core/importers/excel/xlsx_sheet_profile.h"
#include "core/importers/excel_import_config.h"
#include "core/importers/json/json_document_reader.h"
#include "core/importers/json/json_import_column_settings.h"
#include "core/importers/json/json_tabular_parser.h"
#include "core/importers/json_import_config.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/utils/config_text.h"
#include "app_batch_run.h"
#include "corpus_sweep_support.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using ConfigJson = nlohmann::ordered_json;

fs::path configSweepCorpus() { return testing::sweptCorpusFolder(); }

std::vector<std::string> configSweepFiles() {
    std::vector<std::string> files;
    std::error_code error;
    for (const char* kind : {"json", "xlsx"}) {
        if (!fs::is_directory(configSweepCorpus() / kind, error)) continue;
        for (const auto& entry : fs::directory_iterator(configSweepCorpus() / kind, error))
            if (entry.is_regular_file()) files.push_back(std::string(kind) + "/" + entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The configuration as each stored form holds it: the keys a form never wrote taken out.
enum class ConfigForm { wizardSaved, savedBefore, firstForm };

const char* configFormName(ConfigForm form) {
    switch (form) {
        case ConfigForm::wizardSaved: return "as the wizard saves it";
        case ConfigForm::savedBefore: return "as saved before header texts and the list of every key were kept";
        case ConfigForm::firstForm: return "the configuration's first form";
    }
    return "";
}

std::string configInForm(const std::string& saved, ConfigForm form) {
    ConfigJson config = ConfigJson::parse(saved);
    if (form != ConfigForm::wizardSaved) {
        config.erase("columnHeaders");
        config.erase("everyKeyListed");
    }
    if (form == ConfigForm::firstForm) config.erase("columnSourceNames");
    return config.dump();
}

class CorpusConfigSweepTest : public testing::CorpusSweepProject {
protected:
    // Every column as text, "\x01" for NULL, a line per row in stored order, the names first.
    std::string tableOf(const std::string& table, bool sortedColumns = false) {
        std::vector<std::string> names;
        for (const auto& row : manager_.query("SELECT column_name FROM information_schema.columns WHERE table_name = '" +
                                              table + "' ORDER BY ordinal_position"))
            names.push_back(dbValueText(row.value(0)));
        if (sortedColumns) std::sort(names.begin(), names.end());
        if (names.empty()) return "";
        std::string select;
        for (const std::string& n : names)
            select += (select.empty() ? "" : ", ") + ("CAST(" + sqlQuoteIdentifier(n) + " AS VARCHAR)");
        std::string out = config_text::join(names, "|") + "\n";
        for (const auto& row : manager_.query("SELECT " + select + " FROM main." + sqlQuoteIdentifier(table) + " ORDER BY rowid")) {
            for (std::size_t i = 0; i < row.size(); ++i)
            {
                if (i) out += '|';
                out += isNull(row.value(i)) ? std::string("\x01") : dbValueText(row.value(i));
            }
            out += "\n";
        }
        return out;
    }
};

// The JSON wizard on a file: the records it proposes, every column's proposal.
std::optional<JsonImportConfig> jsonWizardConfig(const std::string& path) {
    const JsonTabularParseResult result = JsonTabularParser::parseDocument(readJsonFileText(path), {}, 100);
    std::vector<std::vector<std::string>> rows;
    for (const auto& record : result.rows) {
        std::vector<std::string> line;
        for (const std::string& column : result.columns) {
            std::string cell;
            for (const auto& [key, text] : record)
                if (key == column) cell = text;
            line.push_back(cell);
        }
        rows.push_back(std::move(line));
    }
    JsonImportColumnSettings settings;
    settings.setPreview(result.columns, std::move(rows));
    std::vector<std::string> recordsPath;
    for (const auto& option : result.dataPaths)
        if (option.label == result.selectedLabel) recordsPath = option.path;
    return settings.tryBuildConfig(path, recordsPath, "swept");
}

// The workbook wizard on one sheet: its rows to skip and header proposed, every column's proposal.
std::optional<ExcelImportConfig> sheetWizardConfig(const std::string& path, const std::string& sheet) {
    ExcelImportColumnModel model;
    model.rows = ExcelWorkbookLoader::loadSheetPreview(path, sheet).value_or(RawSheetRows{});
    model.profile = XlsxSheetProfile::read(path, sheet, ExcelOoxmlPreviewLoader::kPreviewRows);
    widenSheetRows(model.rows, model.profile->width);
    model.proposeRowsToSkip();
    model.proposeHeaderRow();
    model.syncColumnTypes();
    return model.tryBuildConfig(path, sheet, "swept");
}

TEST_P(CorpusConfigSweepTest, EveryStoredConfigurationRunsAndMakesTheWizardsTable) {
    const std::string file = GetParam();
    const std::string original = (configSweepCorpus() / file).string();
    const std::string path = (dir_ / fs::path(file).filename()).string();
    fs::copy_file(original, path, fs::copy_options::overwrite_existing);
    const bool json = file.rfind("json/", 0) == 0;

    // Each configuration the wizard would save on the file, by its sheet ("" for JSON).
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::string> recordsPath;
    if (json) {
        const auto config = jsonWizardConfig(path);
        if (!config) GTEST_SKIP() << file << ": the wizard proposes nothing to import";
        saved.emplace_back("", config->toJsonString());
        recordsPath = config->recordsPath;
    } else {
        for (const std::string& sheet : ExcelOoxmlPreviewLoader::readSheetIndex(path).sheetNames) {
            const auto config = sheetWizardConfig(path, sheet);
            if (config) saved.emplace_back(sheet, config->toJsonString());
        }
    }

    for (const auto& [sheet, wizardJson] : saved) {
        SCOPED_TRACE(sheet);
        std::string wizardTable;
        std::string wizardWarning;
        for (const ConfigForm form : {ConfigForm::wizardSaved, ConfigForm::savedBefore, ConfigForm::firstForm}) {
            SCOPED_TRACE(configFormName(form));
            fs::copy_file(original, path, fs::copy_options::overwrite_existing);
            AnalyticsTask task = testing::wizardImportTask(json ? "JSON" : "EXCEL", "swept");
            const std::string stored = configInForm(wizardJson, form);
            if (json) {
                task.jsonImportJson = stored;
                task.setOutputFields(JsonImportColumnSettings::aclFieldsForConfig(JsonImportConfig::fromJsonString(stored)));
            } else {
                task.excelImportJson = stored;
                task.setOutputFields(ExcelImportColumnModel::aclFieldsForConfig(ExcelImportConfig::fromJsonString(stored)));
            }
            std::string warning;
            ASSERT_EQ(run(task, warning), "") << file << ": the run stopped";
            const std::string table = tableOf("swept");
            if (form == ConfigForm::wizardSaved) {
                wizardTable = table;
                wizardWarning = warning;
            } else {
                EXPECT_EQ(table, wizardTable) << file << ": the table differs from the wizard's task's";
                EXPECT_EQ(warning, wizardWarning) << file;
            }
            std::string again;
            ASSERT_EQ(run(task, again), "") << file << ": the second run of the unchanged file stopped";
            EXPECT_EQ(again, warning) << file << ": the second run of the unchanged file warned otherwise";
            if (!json) continue;

            // The source written again unchanged, in the form the changes are written in, then changed.
            const auto rewrite = [&](const char* change) {
                std::vector<std::string> args = {change, original, path};
                args.insert(args.end(), recordsPath.begin(), recordsPath.end());
                std::string command = "/usr/bin/python3 ";
                command += testing::shellQuoted((fs::path(__FILE__).parent_path() / "corpus_json_sweep.py").string());
                for (const std::string& a : args) {
                    command += ' ';
                    command += testing::shellQuoted(a);
                }
                EXPECT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
            };
            rewrite("same");
            ASSERT_EQ(run(task, warning), "") << file << ": the run on the file written again stopped";
            const std::string before = tableOf("swept", true);
            const std::string beforeWarning = warning;
            const std::string rows = before.substr(before.find('\n') + 1);
            for (const char* change : {"append", "reverse", "add"}) {
                SCOPED_TRACE(change);
                rewrite(change);
                const std::string failure = run(task, warning);
                EXPECT_EQ(failure, "") << file << ": the run after a harmless change stopped";
                if (!failure.empty()) continue;
                const std::string expected = std::string(change) == "append" ? before + rows : before;
                EXPECT_EQ(tableOf("swept", true), expected) << file << ": the values differ from the run before";
                if (std::string(change) == "reverse") {
                    EXPECT_EQ(warning, beforeWarning) << file;
                }
                if (std::string(change) == "add" && beforeWarning.empty()) {
                    // Only a task that lists every key it saw names the one added.
                    const bool named = warning.find("fh_sweep_added") != std::string::npos;
                    EXPECT_EQ(named, form == ConfigForm::wizardSaved) << file << ": " << warning;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusConfigSweepTest, ::testing::ValuesIn(configSweepFiles()), testing::sweptFileTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusConfigSweepTest);

}  // namespace
}  // namespace fernhollow
