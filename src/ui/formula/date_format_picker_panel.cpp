/*
 * Shows a column of radio buttons for the ways to parse dates and reports the choice as a parse
 * spec. A click goes through applyKey, which sets the spec, emits specChanged and redraws; typing
 * in the custom field sets and emits the spec without a redraw. The owner's setSpec and setOptions
 * redraw but emit nothing, so an owner that answers specChanged with setSpec starts no loop. The
 * rows are made anew on each rebuild, while the title, custom field and status line are kept and
 * updated.
 */
#include "ui/formula/date_format_picker_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/config_text.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"
#include "ui/formula/layout_rows.h"

namespace fernhollow::ui {

// The keys are what applyKey accepts and what selectedKey returns: "auto" first, "custom" last,
// and the storage ids of the presets between them. One format of each kind is left out of the
// offer.
std::vector<std::pair<std::string, std::string>> DateFormatPickerPanel::optionsFor(bool dateTime) {
    std::vector<std::pair<std::string, std::string>> options = {{"auto", "Auto (try common formats)"}};
    if (dateTime) {
        for (TextDateTimeFormat format : TextDateTimeFormat::values()) {
            if (format == TextDateTimeFormat::isoDateTimeSeconds) continue;
            options.emplace_back(format.storageId(), format.label());
        }
    } else {
        for (TextDateFormat format : TextDateFormat::values()) {
            if (format == TextDateFormat::usMdySlash2) continue;
            options.emplace_back(format.storageId(), format.label());
        }
    }
    options.emplace_back("custom", "Custom strptime pattern\u2026");
    return options;
}

std::string DateFormatPickerPanel::selectedKey(const FlexibleDateParseSpec& spec) {
    if (spec.mode == FlexibleDateParseMode::custom) return "custom";
    // A preset without an id falls through to "auto", so the returned key is never empty for want
    // of an id.
    if (spec.mode == FlexibleDateParseMode::preset && spec.presetId) return *spec.presetId;
    return "auto";
}

DateFormatPickerPanel::DateFormatPickerPanel(FlexibleDateParseSpec spec, Options options, QWidget* parent)
    : QWidget(parent), spec_(std::move(spec)), options_(std::move(options)) {
    setObjectName("dateFormatPicker");
    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    title_ = new QLabel;
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    titleRow->addWidget(title_);
    titleRow->addStretch(1);
    busyMark_ = new BusySpinner(16);
    titleRow->addWidget(busyMark_);
    suggest_ = new QToolButton;
    suggest_->setObjectName("suggestFormat");
    suggest_->setIcon(IconFont::icon("auto_awesome", Theme::instance().color(ColorRole::primary), 20));
    suggest_->setToolTip("Guess best format from samples");
    suggest_->setAutoRaise(true);
    connect(suggest_, &QToolButton::clicked, this, [this] {
        if (options_.onSuggest) options_.onSuggest();
    });
    titleRow->addWidget(suggest_);
    layout->addLayout(titleRow);
    auto* caption = new QLabel("\u2192 marks the suggested format from your data. Pick any option to override. "
                               "Values that do not match become NULL.");
    caption->setWordWrap(true);
    caption->setStyleSheet("font-size: 12px;");
    layout->addWidget(caption);
    rows_ = new QVBoxLayout;
    layout->addLayout(rows_);
    custom_ = new QLineEdit(spec_.mode == FlexibleDateParseMode::custom
                                ? QString::fromStdString(spec_.customPattern.value_or(""))
                                : QString());
    custom_->setObjectName("customPattern");
    custom_->setPlaceholderText("e.g. %Y%m%d or %d/%m/%Y");
    custom_->setToolTip("Custom strptime pattern");
    // textEdited fires for the user's typing but not for setText, so the panel's own changes to
    // the field do not come back here as a new spec.
    connect(custom_, &QLineEdit::textEdited, this, [this](const QString& text) {
        spec_ = FlexibleDateParseSpec::custom(text.toStdString());
        emit specChanged(spec_);
    });
    layout->addWidget(custom_);
    status_ = new QLabel;
    status_->setWordWrap(true);
    status_->setStyleSheet(QString("color: %1; font-size: 12px;").arg(Theme::css(Theme::instance().color(ColorRole::primary))));
    layout->addWidget(status_);
    rebuild();
}

void DateFormatPickerPanel::setSpec(const FlexibleDateParseSpec& spec) {
    // Read before spec_ is replaced. After a click on another option applyKey has already changed
    // spec_, so the owner's answering setSpec finds false here and the typed pattern stays for a
    // later return to custom. Only a switch away from custom that comes from outside clears the
    // field.
    const bool wasCustom = spec_.mode == FlexibleDateParseMode::custom;
    spec_ = spec;
    if (spec.mode == FlexibleDateParseMode::custom) {
        const QString pattern = QString::fromStdString(spec.customPattern.value_or(""));
        // setText moves the cursor to the end. Skipping it for equal text lets the user type in
        // the middle of a pattern while the owner echoes each change.
        if (pattern != custom_->text()) custom_->setText(pattern);
    } else if (wasCustom) {
        custom_->clear();
    }
    rebuild();
}

void DateFormatPickerPanel::setOptions(const Options& options) {
    options_ = options;
    rebuild();
}

void DateFormatPickerPanel::applyKey(const std::string& key) {
    if (key == "auto") {
        spec_ = FlexibleDateParseSpec{};
    } else if (key == "custom") {
        std::string pattern = config_text::trim(custom_->text().toStdString());
        // Custom is not entered with an empty pattern: a blank field gets %Y-%m-%d, both shown and
        // stored, as a start for editing.
        if (pattern.empty()) {
            pattern = "%Y-%m-%d";
            if (custom_->text().trimmed().isEmpty()) custom_->setText(QString::fromStdString(pattern));
        }
        spec_ = FlexibleDateParseSpec::custom(pattern);
    } else {
        spec_ = FlexibleDateParseSpec::preset(key);
    }
    emit specChanged(spec_);
    rebuild();
}

void DateFormatPickerPanel::rebuild() {
    title_->setText(options_.dateTime ? "DateTime format" : "Date format");
    busyMark_->setVisible(options_.busy);
    // The button gives way to the spinner while busy, and stays hidden when the owner gave no
    // suggest callback.
    suggest_->setVisible(!options_.busy && static_cast<bool>(options_.onSuggest));
    suggest_->setEnabled(options_.enabled);
    clearLayoutRows(rows_);
    const std::string selected = selectedKey(spec_);
    const QColor primary = Theme::instance().color(ColorRole::primary);
    for (const auto& [key, label] : optionsFor(options_.dateTime)) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // An unset suggestion equals no key, so no row gets an arrow.
        auto* arrow = new QLabel(options_.suggestedKey == key ? "\u2192" : "");
        arrow->setFixedWidth(20);
        arrow->setStyleSheet(QString("color: %1;").arg(Theme::css(primary)));
        line->addWidget(arrow);
        auto* radio = new QRadioButton(QString::fromStdString(label));
        radio->setObjectName(QString::fromStdString("format_" + key));
        // A preset id that is not among the offered keys leaves each radio unchecked.
        radio->setChecked(key == selected);
        radio->setEnabled(options_.enabled);
        QFont font = radio->font();
        font.setPixelSize(13);
        font.setWeight(options_.suggestedKey == key || key == selected ? QFont::DemiBold : QFont::Normal);
        radio->setFont(font);
        if (options_.suggestedKey == key) radio->setStyleSheet(QString("color: %1;").arg(Theme::css(primary)));
        connect(radio, &QRadioButton::clicked, this, [this, key = key] {
            // applyKey rebuilds the rows, the clicked radio among them. Queuing it lets the radio
            // finish its own click handling before it is cleared away.
            QMetaObject::invokeMethod(this, [this, key] { applyKey(key); }, Qt::QueuedConnection);
        });
        line->addWidget(radio, 1);
        rows_->addWidget(row);
    }
    custom_->setVisible(spec_.mode == FlexibleDateParseMode::custom);
    custom_->setEnabled(options_.enabled);
    status_->setText(options_.statusText);
    status_->setVisible(!options_.statusText.isEmpty());
}

}  // namespace fernhollow::ui
