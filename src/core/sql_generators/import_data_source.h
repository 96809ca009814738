#pragma once

#include <optional>
#include <string>

#include "core/models/analytics_task_model.h"
#include "core/sql_generators/import_data_input.h"
#include "core/sql_generators/wizard_import_config.h"

namespace fernhollow {

// What an Import Data task imports and into which table. Decided once, here, for the generator
// that writes the import, for every task that reads the table and for the flow runner that runs
// wizard imports before the script.
struct ImportDataSource {
    enum class Kind { parquet, csv, printReport, wizard, none };
    Kind kind = Kind::none;
    std::string path;                          // parquet, csv: the file as configured
    ImportDataInput csv;                       // csv: delimiter and lines to skip
    const WizardImportKind* wizard = nullptr;  // wizard: the kind whose code is the inputData
    bool wizardConfigReadable = false;         // wizard: the saved JSON decodes
    std::string tableName;                     // the table the import creates
};

// In this order: a Parquet source, a CSV path, a print-report definition, the wizard kind named by
// inputData with its JSON saved; else none. The table: for files the output name when the user
// gave one (not just the task name), else the file name without extension; for print reports
// resolvePrintReportOutputTableName; for wizard imports the user's output name, else the
// configuration's table; otherwise the trimmed output name, else the task name.
ImportDataSource resolveImportDataSource(const AnalyticsTaskModel& task);

}  // namespace fernhollow
