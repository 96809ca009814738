#pragma once

#include <optional>
#include <string>

class QComboBox;

namespace fernhollow::ui {

// The drop-downs of the reader's field dialogs; each entry's data is the format's storage id.
QComboBox* newReportDateFormatCombo(const std::optional<std::string>& storageId);
QComboBox* newReportDateTimeFormatCombo(const std::optional<std::string>& storageId);
// "0 decimals", "1 decimal", "2 decimals" ... "8 decimals"; the index is the number.
QComboBox* newReportDecimalsCombo(int decimals);

}  // namespace fernhollow::ui
