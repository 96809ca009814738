/*
 * Runs a modal dialog that turns a source field, an output type and a format into one expression
 * and emits it on Insert. A change of field or type goes through runSuggest, which reads sample
 * values on the database worker and turns them into a suggested format; a format chosen in the
 * panel goes to refresh directly. Both ways end in refresh, which copies the members to the panel,
 * the preview and the button, so state is changed first and shown second. The expression is
 * computed on demand and not stored.
 */
#include "ui/formula/parse_to_date_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/formula/parse_date_helper.h"
#include "core/utils/config_text.h"
#include "ui/formula/date_format_picker_panel.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {

ParseToDateDialog::ParseToDateDialog(std::vector<AclField> fields, DatabaseWorker* database,
                                     std::optional<std::string> dbPath, std::optional<std::string> tableName,
                                     QWidget* parent)
    : QDialog(parent), fields_(std::move(fields)), database_(database), dbPath_(std::move(dbPath)), table_(std::move(tableName)) {
    setObjectName("parseToDate");
    setWindowTitle("Parse to date");
    // The dialog destroys itself once closed, so it must be created on the heap, and pointers to
    // it or its children must not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setMinimumWidth(500);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("Build a date/datetime expression from a source field and format mask, then insert it into your formula.");
    intro->setWordWrap(true);
    intro->setStyleSheet("font-size: 12px;");
    layout->addWidget(intro);
    layout->addWidget(new QLabel("Source field"));
    fieldBox_ = new QComboBox;
    fieldBox_->setObjectName("sourceField");
    for (const AclField& field : fields_) fieldBox_->addItem(QString::fromStdString(field.name));
    fieldBox_->setEnabled(!fields_.empty());
    // The box selected its first item by itself, but its signal is connected further down, so the
    // name is set by hand. Without fields it stays unset and the preview stays empty.
    if (!fields_.empty()) fieldName_ = fields_.front().name;
    layout->addWidget(fieldBox_);
    auto* heading = new QLabel("Output type");
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* date = new QRadioButton("DATE");
    date->setObjectName("outputDate");
    date->setChecked(true);
    timestamp_ = new QRadioButton("TIMESTAMP");
    timestamp_->setObjectName("outputTimestamp");
    layout->addWidget(date);
    layout->addWidget(timestamp_);
    panel_ = new DateFormatPickerPanel(spec_, {});
    layout->addWidget(panel_);
    previewHeading_ = new QLabel("Preview");
    previewHeading_->setFont(bold);
    layout->addWidget(previewHeading_);
    previewText_ = new QLabel;
    previewText_->setObjectName("parsePreview");
    previewText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    previewText_->setWordWrap(true);
    QFont mono("DejaVu Sans Mono");
    mono.setPixelSize(12);
    previewText_->setFont(mono);
    layout->addWidget(previewText_);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    insert_ = buttons->addButton("Insert", QDialogButtonBox::AcceptRole);
    insert_->setObjectName("parseInsert");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The text is tested again, besides the disabled button, so an empty expression is not
    // emitted. The signal goes out before accept() closes the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (preview().isEmpty()) return;
        emit inserted(preview());
        accept();
    });
    layout->addWidget(buttons);

    connect(fieldBox_, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        fieldName_ = name.toStdString();
        runSuggest();
    });
    // One connection covers both buttons: they exclude each other under their common parent, so
    // choosing DATE toggles this one off and arrives as on = false.
    connect(timestamp_, &QRadioButton::toggled, this, [this](bool on) {
        asTimestamp_ = on;
        runSuggest();
    });
    connect(panel_, &DateFormatPickerPanel::specChanged, this, [this](const FlexibleDateParseSpec& spec) {
        spec_ = spec;
        // Without a message for this choice, the earlier status text stays.
        if (auto message = parse_date_helper::messageAfterChoice(spec, suggested_)) status_ = QString::fromStdString(*message);
        refresh();
    });
    refresh();
    // Waits for the event loop, so the first read starts after the constructor has returned. With
    // `this` as context, the call is dropped if the dialog is gone by then.
    QTimer::singleShot(0, this, [this] { runSuggest(); });
}

// The path is only tested here; the read itself goes to database_ without it.
bool ParseToDateDialog::canSample() const {
    return database_ && dbPath_ && !config_text::isBlank(*dbPath_) && table_ && !config_text::isBlank(*table_);
}

// An empty result means there is nothing to insert; refresh and the Insert handler both rely on
// that.
QString ParseToDateDialog::preview() const {
    if (!fieldName_ || fieldName_->empty()) return {};
    return QString::fromStdString(parse_date_helper::buildExpression(asTimestamp_, *fieldName_, spec_));
}

void ParseToDateDialog::runSuggest() {
    if (!canSample() || !fieldName_) {
        refresh();
        return;
    }
    // Shown as busy before the read is posted; both the result and the error callback clear the
    // flag again.
    suggesting_ = true;
    refresh();
    const std::string sql = parse_date_helper::sampleSql(config_text::trim(*table_), *fieldName_);
    // The read works on its own copy of the statement and touches no dialog member; the two
    // callbacks after it do.
    database_->postRead<std::vector<std::string>>(
        [sql](DuckDbManager& manager) {
            std::vector<std::string> samples;
            try {
                for (const DbRow& row : manager.query(sql)) samples.push_back(dbValueText(row.value(0)));
            } catch (const std::exception&) {
                samples.clear();  // a missing table or field reads as no samples
            }
            return samples;
        },
        this,
        [this](std::vector<std::string> samples) {
            // Only the key and the message are kept: spec_ is not written here.
            const auto suggestion = parse_date_helper::suggest(asTimestamp_, samples);
            suggesting_ = false;
            suggested_ = suggestion.presetId;
            status_ = QString::fromStdString(suggestion.message);
            refresh();
        },
        [this](const DatabaseError&) {
            suggesting_ = false;
            // An earlier suggestion may belong to another field or type, so a failed read drops
            // it.
            suggested_.reset();
            status_ = "Could not load samples for format suggestion.";
            refresh();
        });
}

void ParseToDateDialog::refresh() {
    DateFormatPickerPanel::Options options;
    options.dateTime = asTimestamp_;
    options.suggestedKey = suggested_;
    options.statusText = status_;
    options.busy = suggesting_;
    // Stays unset when sampling is impossible; otherwise it repeats the read for the field and
    // type current at that moment.
    if (canSample()) options.onSuggest = [this] { runSuggest(); };
    panel_->setSpec(spec_);
    panel_->setOptions(options);
    const QString text = preview();
    previewHeading_->setVisible(!text.isEmpty());
    previewText_->setVisible(!text.isEmpty());
    previewText_->setText(text);
    insert_->setEnabled(!text.isEmpty());
}

}  // namespace fernhollow::ui
