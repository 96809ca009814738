// The rules that stop, refuse or rewrite a CSV import tried where they must not fire: every CSV
// file of the corpus (real files written elsewhere) as an Import Data task in each stored form it
// meets (the task's own three-field form, with and without the fields its header gives; the form
// the wizard saves; the wizard's form with the guesses an earlier version saved), run on the file,
// then again on the file unchanged, with its records appended again, and with two columns swapped.
// Every run goes on, keeps every value of the first one, and text columns hold what Python's csv
// module reads from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/importers/csv/csv_import_preview_model.h"
#include "core/importers/csv/csv_layout_guess.h"
#include "core/importers/csv/csv_table_import.h"
#include "core/importers/csv/csv_whole_file_check.h"
#include "core/importers/import_data_output_fields.h"
#include "core/sql_executor/sql_executor.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/utils/config_text.h"
#include "app_batch_run.h"
#include "corpus_sweep_support.h"
#include "query_text.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;

fs::path sweepCorpusFolder() { return testing::sweptCorpusFolder() / "csv"; }

// Gives bare file names, which callers join to the corpus folder. They are sorted because
// directory iteration has no defined order, and the list fixes the order of the generated tests.
std::vector<std::string> sweepCorpusCsvFiles() {
    std::vector<std::string> files;
    std::error_code error;
    // This runs while tests are being registered, before any test body, so a missing folder is met
    // with the error_code overload and an empty list rather than an exception.
    if (!fs::is_directory(sweepCorpusFolder(), error)) return files;
    for (const auto& entry : fs::directory_iterator(sweepCorpusFolder(), error))
        if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Found beside this source through __FILE__, so the source tree must still be at the path it was
// compiled from when the tests run.
std::string sweepScript() { return (fs::path(__FILE__).parent_path() / "corpus_sweep.py").string(); }

// What corpus_sweep.py did or read.
std::string sweepPython(const std::vector<std::string>& args) {
    // Each argument is quoted separately, because delimiters and file names may hold characters
    // the shell would act on. Stderr is joined to the output, so a Python traceback ends up in the
    // returned text: the append and swap callers expect an empty string and fail on it, while the
    // cells caller parses the text as JSON.
    std::string command = "/usr/bin/python3 ";
    command += testing::shellQuoted(sweepScript());
    for (const std::string& arg : args) {
        command += ' ';
        command += testing::shellQuoted(arg);
    }
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[4096];
    // Appends by byte count, so output longer than the buffer arrives whole and zero bytes are
    // kept. If popen gave no pipe, the loop is skipped and the result is empty.
    for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (pipe) pclose(pipe);
    return out;
}

// The file as the CSV wizard opens it: its layout guessed from its head, the encoding detected
// and kept, every column's type guessed.
struct WizardView {
    CsvImportPreviewModel model;
    CsvTextShape shape;       // as the wizard reads the file
    CsvTextShape savedShape;  // as its Save stores it
};

// Builds the model once from the file's head; the tests then take the separator, skipped lines,
// header flag, fields and import specs from it, so the forms of one file share the same guesses.
WizardView openInWizard(const std::string& path) {
    WizardView view;
    CsvImportPreviewModel& model = view.model;
    const CsvFileHead head = readCsvFileHead(path, model.linesWanted(), {});
    // Only when the head stopped short of the file's end does the model also get lines from the
    // rest, read with the head's encoding and starting from its byte count.
    if (!head.wholeFile) model.setSpreadLines(readCsvFileSpread(path, head.readAs, model.quote(), head.bytesRead));
    const CsvLayoutGuess guess = guessCsvLayout(head.lines, 0, model.quote());
    // The guess may hold no separator; the model then keeps the one it already had.
    if (guess.separator) model.setSeparator(*guess.separator);
    model.setIgnoreRowsText(std::to_string(guess.ignoreLines));
    model.setFirstLineIsHeader(guess.header);
    model.setRawLines(head.lines);
    // Both UTF-16 byte orders become the single choice utf16le, so a head read as utf16be also
    // gives a shape of utf16le. Other encodings pass through as they were read.
    const TextEncoding chosen =
        head.readAs == TextEncoding::utf16le || head.readAs == TextEncoding::utf16be ? TextEncoding::utf16le : head.readAs;
    view.shape = {chosen, model.quote()};
    view.savedShape = view.shape;
    // The stored shape drops its encoding only when the file was read as UTF-8 and the head also
    // reports that name. If the head reports another name, the encoding stays. The unsaved shape
    // keeps it either way, and the direct imports below use that one.
    if (chosen == TextEncoding::utf8 && head.encoding == textEncodingName(TextEncoding::utf8)) view.savedShape.encoding.reset();
    return view;
}

// The stored forms of a CSV task.
enum class StoredForm { ownFormNoFields, ownFormHeaderFields, ownFormTypedFields, wizardSaved, earlierWizardSaved, replayed };

const char* formName(StoredForm form) {
    switch (form) {
        case StoredForm::ownFormNoFields: return "the task's own form, no fields";
        case StoredForm::ownFormHeaderFields: return "the task's own form, the fields its header gives";
        case StoredForm::ownFormTypedFields: return "the wizard's types, dates without a format";
        case StoredForm::wizardSaved: return "as the wizard saves it";
        case StoredForm::earlierWizardSaved: return "as an earlier wizard saved it (codes with a leading zero Numeric)";
        case StoredForm::replayed: return "the wizard's logged import, replayed";
    }
    return "";
}

// The task of that form on `path`; none where the form cannot be made of the file (the task's own
// form knows no encoding, no header below title lines, no headerless file).
std::optional<AnalyticsTask> storedTask(StoredForm form, const WizardView& view, const std::string& path) {
    // The result is empty when the form does not fit the file, and the sweep then moves on to the
    // next form. `path` must already hold the file, since one form reads the header from it.
    const CsvImportPreviewModel& m = view.model;
    AnalyticsTask task = testing::wizardImportTask("", "swept");
    // The task's own form is encoded below without a header flag or shape, so it can only describe
    // a file that has a header and the ordinary double quote.
    const bool plain = m.firstLineIsHeader() && m.quote() == '"';
    switch (form) {
        case StoredForm::ownFormNoFields:
            if (!plain) return std::nullopt;
            task.inputData = encodeCsvImportTaskInputData(path, m.activeDelimiter(), m.ignoreFirstRows());
            return task;
        case StoredForm::ownFormHeaderFields: {
            // The fields are read from the path and delimiter alone, with no count of lines to
            // skip, so the header has to be the first line of the file.
            if (!plain || m.ignoreFirstRows() != 0) return std::nullopt;
            std::vector<AclField> fields;
            // An exception here is not a test failure: it leaves the fields empty, and the form is
            // then left out for this file.
            try {
                fields = aclFieldsFromCsvPath(path, encodeCsvDelimiterForStorage(m.activeDelimiter()));
            } catch (const std::exception&) {
            }
            if (fields.empty()) return std::nullopt;  // a header that is not UTF-8 gives no fields
            task.inputData = encodeCsvImportTaskInputData(path, m.activeDelimiter(), 0);
            task.setOutputFields(fields);
            return task;
        }
        // These four start from the same task and the same fields; two of them then alter some
        // fields. For the replayed form the task only shows that the form applies and supplies the
        // trace text, as the test runs logged SQL instead.
        case StoredForm::ownFormTypedFields:
        case StoredForm::replayed:
        case StoredForm::wizardSaved:
        case StoredForm::earlierWizardSaved: {
            task.inputData = encodeCsvImportTaskInputData(path, m.activeDelimiter(), m.ignoreFirstRows(),
                                                          m.firstLineIsHeader(), view.savedShape);
            std::vector<AclField> fields = m.buildTaskOutputFields();
            bool changed = false;
            // The form is part of the loop condition, so other forms skip the loop. Field i and
            // guess reason i must refer to the same column; a field whose reason begins with
            // "leading zero" is rebuilt as Numeric under its old name and start position.
            for (std::size_t i = 0; form == StoredForm::earlierWizardSaved && i < fields.size(); ++i) {
                if (m.guessReason(i).rfind("leading zero", 0) != 0) continue;
                fields[i] = AclField(fields[i].name, "Numeric", fields[i].startPosition, 24, 0);
                changed = true;
            }
            // The field's type stays Date or Datetime; only the extra aclFieldType is cleared.
            for (std::size_t i = 0; form == StoredForm::ownFormTypedFields && i < fields.size(); ++i) {
                if (fields[i].type != "Date" && fields[i].type != "Datetime") continue;
                fields[i].aclFieldType.reset();
                changed = true;
            }
            // A file without such columns would give exactly the wizard's saved task again, so
            // these two forms are dropped unless at least one field was altered.
            if (form != StoredForm::wizardSaved && form != StoredForm::replayed && !changed) return std::nullopt;
            task.setOutputFields(fields);
            return task;
        }
    }
    return std::nullopt;
}

// A harmless change of the file between two runs.
enum class SourceChange { none, recordsAppended, columnsSwapped };

const char* changeName(SourceChange change) {
    switch (change) {
        case SourceChange::none: return "unchanged";
        case SourceChange::recordsAppended: return "its records appended again";
        case SourceChange::columnsSwapped: return "its first two columns swapped";
    }
    return "";
}

// Adds to the project fixture the means to read an imported table back as plain text, so that two
// runs can be compared whatever the column types are.
class CorpusTaskSweepTest : public testing::CorpusSweepProject {
protected:
    // The table's column names, then its rows as text (NULL as "\x01NULL"), in stored order.
    std::vector<std::string> columnsOf(const std::string& table) {
        std::vector<std::string> names;
        for (const auto& row : manager_.query("SELECT column_name FROM information_schema.columns WHERE table_name = '" +
                                              table + "' ORDER BY ordinal_position"))
            names.push_back(dbValueText(row.value(0)));
        return names;
    }
    // Cells come back in the order of `columns`, not of the table, which lets the test read a
    // table with swapped columns in the first run's order. The list must not be empty, because the
    // select list is built from it alone. Ordering by rowid makes rows comparable by index.
    std::vector<std::vector<std::string>> rowsOf(const std::string& table, const std::vector<std::string>& columns) {
        std::string select;
        for (const std::string& c : columns) select += (select.empty() ? "" : ", ") + ("CAST(" + sqlQuoteIdentifier(c) + " AS VARCHAR)");
        std::vector<std::vector<std::string>> rows;
        for (const auto& row : manager_.query("SELECT " + select + " FROM main." + sqlQuoteIdentifier(table) + " ORDER BY rowid")) {
            std::vector<std::string> cells;
            // The marker keeps NULL apart from an empty string when two runs are compared.
            for (std::size_t i = 0; i < row.size(); ++i) cells.push_back(isNull(row.value(i)) ? "\x01NULL" : dbValueText(row.value(i)));
            rows.push_back(std::move(cells));
        }
        return rows;
    }
    // Apostrophes in the column name are doubled because it is placed inside an SQL literal;
    // corpus headers can contain them. A column the table lacks gives an empty string.
    std::string typeOf(const std::string& table, const std::string& column) {
        const auto rows = manager_.query("SELECT data_type FROM information_schema.columns WHERE table_name = '" + table +
                                         "' AND column_name = '" + config_text::replaceAll(column, "'", "''") + "'");
        return rows.empty() ? "" : dbValueText(rows.front().value(0));
    }
};

// Serves failure messages only; rows themselves are compared cell by cell as vectors.
std::string shownRow(const std::vector<std::string>& row) {
    std::string out;
    for (const std::string& cell : row) out += (out.empty() ? "" : "|") + cell;
    return out;
}

// For each form and each change the file is restored, imported, compared with Python's reading if
// the change is none, then changed and imported again. The second table is held against the first.
TEST_P(CorpusTaskSweepTest, EveryStoredFormRunsOnTheFileAndOnHarmlessChangesKeepingEveryValue) {
    const std::string file = GetParam();
    const std::string original = (sweepCorpusFolder() / file).string();
    const std::string path = (dir_ / file).string();
    const WizardView view = openInWizard(original);
    const CsvImportPreviewModel& m = view.model;
    ASSERT_FALSE(m.headers().empty()) << file;
    // Python gets the layout the wizard guessed, as text arguments, so both readers split the file
    // by the same delimiter, skipped lines and header flag.
    const std::string delimiter = normalizeCsvDelimiterForSql(m.activeDelimiter());
    const std::string skip = std::to_string(m.ignoreFirstRows());
    const std::string header = m.firstLineIsHeader() ? "1" : "0";

    // Python's reading of every record's cells.
    const nlohmann::json read = nlohmann::json::parse(sweepPython({"cells", original, delimiter, skip, header}));
    const std::size_t records = read["rows"].size();

    for (const StoredForm form : {StoredForm::ownFormNoFields, StoredForm::ownFormHeaderFields, StoredForm::ownFormTypedFields,
                                  StoredForm::wizardSaved, StoredForm::earlierWizardSaved, StoredForm::replayed}) {
        // The last change of the previous form is still in this file, and storedTask may read its
        // header, so the original is put back first.
        fs::copy_file(original, path, fs::copy_options::overwrite_existing);
        const std::optional<AnalyticsTask> task = storedTask(form, view, path);
        if (!task) continue;
        SCOPED_TRACE(std::string(formName(form)) + ": " + task->inputData);
        for (const SourceChange change : {SourceChange::none, SourceChange::recordsAppended, SourceChange::columnsSwapped}) {
            if (change == SourceChange::columnsSwapped && !m.firstLineIsHeader()) continue;  // read by place
            SCOPED_TRACE(changeName(change));
            // Undoes the change made by the previous pass, so each first run sees the original
            // file.
            fs::copy_file(original, path, fs::copy_options::overwrite_existing);
            std::string warning;
            std::string logged;
            // Returns the failure text, empty on success, and leaves the warnings in `warning`,
            // just as run() does. The `first` flag matters only to the replayed form: the first
            // call makes and logs the import, and the second reuses that logged SQL on the changed
            // file.
            const auto runForm = [&](bool first) {
                if (form != StoredForm::replayed) return run(*task, warning);
                warning.clear();
                if (first) {
                    // The wizard's own import, as it logs it.
                    const CsvTableImport request{m.buildColumnImportSpecs(), m.columnImportSamples(), m.activeDelimiter(), path,
                                                 m.ignoreFirstRows(), "swept", m.firstLineIsHeader(), m.headers().size(),
                                                 view.shape};
                    runCsvTableImport(manager_, request);
                    // The log rows are deferred, so they are written out before the query below
                    // looks for the newest successful import.
                    manager_.writeDeferredLogRows();
                    logged = testing::queryText(manager_, "SELECT command_text FROM qxj_meta.command_log WHERE source = "
                                                          "'csv_import' AND status = 'success' ORDER BY log_id DESC LIMIT 1");
                    // Replayed once on the file it was made of, to say what a replay says.
                }
                const SqlRunResult result = SqlExecutor::executeSqlCodeUnified(logged, manager_, "SQL Script");
                for (const std::string& line : result.importWarnings) warning += line;
                return result.firstError.value_or("");
            };
            const std::string failure = runForm(true);
            // This assertion ends the whole test for the file, since without a first table there
            // is nothing to compare. A failed second run only skips to the next change.
            ASSERT_EQ(failure, "") << file << ": the first run stopped";
            const std::vector<std::string> columns = columnsOf("swept");
            const auto first = rowsOf("swept", columns);
            // Kept as a copy, because the second run overwrites `warning`.
            const std::string firstWarning = warning;

            // Text columns hold the file's cells as written, by the header's name or their place.
            if (change == SourceChange::none) {
                EXPECT_EQ(first.size(), records) << file << ": rows differ in number from Python's reading";
                std::vector<std::string> fileHeader;
                for (const auto& h : read["header"]) fileHeader.push_back(h.get<std::string>());
                // The file's header goes through csvWizardColumnNames first, so that the table's
                // columns are looked up under the names the wizard would give them.
                const std::vector<std::string> named = csvWizardColumnNames(fileHeader);
                std::size_t shown = 0;
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    // Other types are skipped: their values are converted on import, so their text
                    // need not match what the file holds.
                    if (typeOf("swept", columns[c]) != "VARCHAR") continue;
                    std::ptrdiff_t at = -1;
                    for (std::size_t h = 0; h < named.size(); ++h)
                        if (config_text::toLower(named[h]) == config_text::toLower(columns[c])) at = static_cast<std::ptrdiff_t>(h);
                    // Without a header the column's position decides. With a header, a column that
                    // matches no name is left out of this check.
                    if (at < 0 && !m.firstLineIsHeader()) at = static_cast<std::ptrdiff_t>(c);
                    if (at < 0) continue;
                    for (std::size_t r = 0; r < std::min(first.size(), records); ++r) {
                        const auto& cells = read["rows"][r];
                        // A record shorter than the header is expected to give empty text: with
                        // three cells, a column at index 3 expects "".
                        const std::string expected = static_cast<std::size_t>(at) < cells.size() ? cells[at].get<std::string>() : "";
                        // NULL counts as empty here, since Python's cells are plain text and
                        // cannot tell the two apart.
                        const std::string got = first[r][c] == "\x01NULL" ? "" : first[r][c];
                        // A cell that equals the file's text after trimmedHeaderName also passes,
                        // except in the form with header fields, where the text must match
                        // exactly.
                        if (got == expected || (got == trimmedHeaderName(expected) && form != StoredForm::ownFormHeaderFields)) continue;
                        // The count runs across all columns of this pass, so a file that is wrong
                        // throughout prints three messages rather than one per cell.
                        if (shown++ < 3)
                            ADD_FAILURE() << file << " row " << r + 1 << " column \"" << columns[c] << "\": table \"" << got
                                          << "\", file \"" << expected << "\"";
                    }
                }
            }

            // The script reads the original and writes the changed copy to the task's path; any
            // output counts as an error. With no change the file stays as it is, and the second
            // run checks that a repeated import gives the same result.
            if (change == SourceChange::recordsAppended) {
                EXPECT_EQ(sweepPython({"append", original, path, delimiter, skip, header}), "");
            } else if (change == SourceChange::columnsSwapped) {
                EXPECT_EQ(sweepPython({"swap", original, path, delimiter, skip}), "");
            }
            const std::string again = runForm(false);
            EXPECT_EQ(again, "") << file << ": the run after the change stopped";
            if (!again.empty()) continue;
            if (change == SourceChange::none) {
                EXPECT_EQ(warning, firstWarning) << file;
            }
            // Only a silent first run makes a later warning a failure. Appended records are
            // exempt, so a warning after that change is accepted.
            if (firstWarning.empty() && change != SourceChange::recordsAppended) {
                EXPECT_EQ(warning, "") << file << ": the run after a harmless change warned";
            }
            const std::vector<std::string> now = columnsOf("swept");
            // Swapping columns may change their order in the table, so the names are compared as
            // sorted copies. `columns` itself keeps the first run's order for reading the rows.
            std::vector<std::string> sorted = now, before = columns;
            std::sort(sorted.begin(), sorted.end());
            std::sort(before.begin(), before.end());
            if (sorted != before) {
                ADD_FAILURE() << file << ": the columns differ: " << shownRow(now) << "\nthe first run's " << shownRow(columns);
                // Reading rows by the first run's names would fail on a table that lacks one of
                // them.
                continue;
            }
            // Reading by the first run's names lines up swapped columns again. After appending,
            // the expected rows are the first run's twice over in the same order: 10 rows become
            // 20, with row 11 equal to row 1.
            const auto second = rowsOf("swept", columns);
            std::vector<std::vector<std::string>> expected = first;
            if (change == SourceChange::recordsAppended) expected.insert(expected.end(), first.begin(), first.end());
            EXPECT_EQ(second.size(), expected.size()) << file << ": rows differ in number";
            for (std::size_t r = 0; r < std::min(second.size(), expected.size()); ++r) {
                if (second[r] == expected[r]) continue;
                ADD_FAILURE() << file << " row " << r + 1 << ": " << shownRow(second[r]) << "\nexpected "
                              << shownRow(expected[r]);
                // One differing row is enough, as a shifted table would otherwise report every row
                // after it.
                break;
            }
        }
    }
}

// The task wizard's Save reads the whole file on a database of its own before it stores the types:
// it asks about the columns the wizard's Import asks about and no other, and about none whose
// every value the import keeps.
TEST_P(CorpusTaskSweepTest, TheTaskWizardsSaveAsksAboutTheColumnsTheImportLosesValuesOf) {
    const std::string file = GetParam();
    // The corpus file is used in place, without a copy, because this test never rewrites it.
    const std::string path = (sweepCorpusFolder() / file).string();
    const WizardView view = openInWizard(path);
    const CsvImportPreviewModel& m = view.model;
    const CsvTableImport request{m.buildColumnImportSpecs(), m.columnImportSamples(), m.activeDelimiter(), path,
                                 m.ignoreFirstRows(), "swept", m.firstLineIsHeader(), m.headers().size(), view.shape};
    // Joins the column with its sentence, so the comparisons below cover the order, the columns
    // and the reason given for each.
    const auto named = [](const std::vector<CsvColumnContradiction>& found) {
        std::vector<std::string> columns;
        for (const auto& c : found) columns.push_back(c.column + ": " + csvContradictionSentence(c));
        return columns;
    };
    // The same request is checked three ways: on a separate in-memory database, on the project's
    // database, and during a real import that reports through `asked`. All three lists must agree.
    const std::vector<std::string> onSave = named(checkCsvFileAgainstColumnsInMemory(request));
    EXPECT_EQ(onSave, named(checkCsvFileAgainstColumns(manager_, request))) << file;
    std::vector<CsvColumnContradiction> asked;
    const ConversionCheck lost = runCsvTableImport(manager_, request, &asked);
    EXPECT_EQ(onSave, named(asked)) << file;
    // When nothing was asked, the import must not report any column with lost values. When
    // something was asked, losses are expected and not checked further.
    if (asked.empty()) {
        EXPECT_TRUE(lost.warnings().columns.empty()) << file << ": " << conversionCheckSummary(lost);
    }
}

// GoogleTest needs distinct names, and sweptFileTestName turns each character other than a letter
// or digit into an underscore. Corpus files must therefore differ in more than punctuation:
// a-b.csv and a_b.csv would both become a_b_csv.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTaskSweepTest, ::testing::ValuesIn(sweepCorpusCsvFiles()), testing::sweptFileTestName);
// Without the corpus folder the file list is empty, and GoogleTest would report a parameterized
// suite with no tests as a failure; this line permits it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusTaskSweepTest);

}  // namespace
}  // namespace fernhollow
