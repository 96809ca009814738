/*
 * Builds the format and decimals drop-downs with a valid entry already chosen. Format entries
 * carry their storage id as item data, so the preset is found by id and not by its label.
 */
#include "ui/importers/report_field_type_inputs.h"

#include <QComboBox>

#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "ui/shell/qt_text.h"

namespace fernhollow::ui {

QComboBox* newReportDateFormatCombo(const std::optional<std::string>& storageId) {
    auto* combo = new QComboBox;
    combo->setObjectName("reportDateFormat");
    for (TextDateFormat f : TextDateFormat::values()) combo->addItem(q(f.label()), q(f.storageId()));
    // A missing or unknown id falls back to usMdySlash.
    const TextDateFormat chosen = TextDateFormat::fromStorageId(storageId).value_or(TextDateFormat::usMdySlash);
    combo->setCurrentIndex(combo->findData(q(chosen.storageId())));
    return combo;
}

QComboBox* newReportDateTimeFormatCombo(const std::optional<std::string>& storageId) {
    auto* combo = new QComboBox;
    combo->setObjectName("reportDateTimeFormat");
    for (TextDateTimeFormat f : TextDateTimeFormat::values()) {
        // The seconds variant is left out of the list, so a preset naming it is shown as
        // isoDateTime below; otherwise findData() would return -1 for it.
        if (f != TextDateTimeFormat::isoDateTimeSeconds) combo->addItem(q(f.label()), q(f.storageId()));
    }
    auto chosen = TextDateTimeFormat::fromStorageId(storageId).value_or(TextDateTimeFormat::isoDateTimeMs);
    if (chosen == TextDateTimeFormat::isoDateTimeSeconds) chosen = TextDateTimeFormat::isoDateTime;
    combo->setCurrentIndex(std::max(0, combo->findData(q(chosen.storageId()))));
    return combo;
}

QComboBox* newReportDecimalsCombo(int decimals) {
    auto* combo = new QComboBox;
    combo->setObjectName("reportDecimals");
    for (int d = 0; d <= kMostCsvDecimals; ++d)
        combo->addItem(d == 1 ? QStringLiteral("1 decimal") : QStringLiteral("%1 decimals").arg(d));
    // Entries are added from 0 upwards, so index and number agree. Clamping turns -1 into 0 and a
    // too large number into the last entry.
    combo->setCurrentIndex(std::clamp(decimals, 0, kMostCsvDecimals));
    return combo;
}

}  // namespace fernhollow::ui
