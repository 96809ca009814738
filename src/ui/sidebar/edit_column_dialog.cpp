/*
 * Lets the user rename a column and pick its new type, and settles the text format when a text
 * column turns into a date or date-time. The constructor and onTypeChanged start infer, which asks
 * the sample loader for values and fills in the format in its callback. Picks in the boxes are
 * written straight into result_, and refresh brings the widgets into line with result_ and
 * inferring_. submit checks the name and the format and is the one path to accept.
 */
#include "ui/sidebar/edit_column_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/utils/config_text.h"

namespace fernhollow::ui {
namespace {

using T = EditableColumnType;
// The type box is filled in this order, but the current type is selected by its enum number, so
// the position of each entry has to equal its numeric value.
constexpr T kTypes[] = {T::string, T::numeric, T::date, T::dateTime, T::boolean};

const std::vector<TextDateTimeFormat>& offeredDateTimeFormats() {
    static const std::vector<TextDateTimeFormat> formats = {
        TextDateTimeFormat::isoDateTimeMs,  TextDateTimeFormat::isoDateTime,   TextDateTimeFormat::isoDateTimeTMs,
        TextDateTimeFormat::isoDateTimeT,   TextDateTimeFormat::usMdyDateTimeMs, TextDateTimeFormat::usMdyDateTime};
    return formats;
}

}  // namespace

// result_ starts as a full copy of the edit, so fields the dialog has no widget for come back as
// given.
EditColumnDialog::EditColumnDialog(const TableSchemaColumnEdit& column, std::vector<std::string> otherNames,
                                   SampleLoader loadSamples, QWidget* parent)
    : QDialog(parent), column_(column), result_(column), otherNames_(std::move(otherNames)),
      loadSamples_(std::move(loadSamples)) {
    setObjectName(QStringLiteral("editColumnDialog"));
    setWindowTitle(QStringLiteral("Edit field"));
    setFixedWidth(400);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(QString::fromStdString(column.newName), this);
    name_->setObjectName(QStringLiteral("fieldNameField"));
    form->addRow(QStringLiteral("Field name"), name_);
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("fieldTypeBox"));
    for (T type : kTypes) type_->addItem(QString::fromStdString(editableColumnTypeWord(type)), static_cast<int>(type));
    type_->setCurrentIndex(static_cast<int>(column.newType));
    form->addRow(QStringLiteral("Field type"), type_);
    dateFormatLabel_ = new QLabel(QStringLiteral("Date format"), this);
    dateFormat_ = new QComboBox(this);
    dateFormat_->setObjectName(QStringLiteral("dateFormatBox"));
    for (const auto& format : TextDateFormat::values())
        dateFormat_->addItem(QString::fromStdString(format.label()), static_cast<int>(format.value()));
    form->addRow(dateFormatLabel_, dateFormat_);
    dateTimeFormatLabel_ = new QLabel(QStringLiteral("DateTime format"), this);
    dateTimeFormat_ = new QComboBox(this);
    dateTimeFormat_->setObjectName(QStringLiteral("dateTimeFormatBox"));
    for (const auto& format : offeredDateTimeFormats())
        dateTimeFormat_->addItem(QString::fromStdString(format.label()), static_cast<int>(format.value()));
    form->addRow(dateTimeFormatLabel_, dateTimeFormat_);
    layout->addLayout(form);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("inferProgress"));
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    layout->addWidget(progress_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("fieldError"));
    error_->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    error_->setWordWrap(true);
    layout->addWidget(error_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    // ActionRole keeps the button box from accepting by itself; the click goes to submit, which
    // can refuse and leave the dialog open.
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::ActionRole);
    ok_->setObjectName(QStringLiteral("okButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, &EditColumnDialog::submit);
    connect(name_, &QLineEdit::returnPressed, this, &EditColumnDialog::submit);
    // activated fires on the user's pick and not on setCurrentIndex, so refresh can set the format
    // boxes without calling back into these handlers.
    connect(type_, &QComboBox::activated, this, &EditColumnDialog::onTypeChanged);
    connect(dateFormat_, &QComboBox::activated, this, [this](int i) {
        result_.dateFormat = TextDateFormat(static_cast<TextDateFormat::Value>(dateFormat_->itemData(i).toInt()));
    });
    connect(dateTimeFormat_, &QComboBox::activated, this, [this](int i) {
        result_.dateTimeFormat =
            TextDateTimeFormat(static_cast<TextDateTimeFormat::Value>(dateTimeFormat_->itemData(i).toInt()));
    });
    // An edit that already turns text into a date or date-time needs its format at once. This
    // comes after the widgets are built because infer calls refresh, which touches them.
    if (column.oldType == T::string && column.newType == T::date) infer(false);
    if (column.oldType == T::string && column.newType == T::dateTime) infer(true);
    refresh();
    name_->setFocus();
}

// Both formats are dropped before a new inference, as infer returns early when the wanted one is
// set. Picking the same date type again therefore samples the column again and replaces a format
// chosen by hand.
void EditColumnDialog::onTypeChanged(int index) {
    if (index < 0) return;
    result_.newType = static_cast<T>(type_->itemData(index).toInt());
    const bool fromText = column_.oldType == T::string;
    if (result_.newType == T::date && fromText) {
        result_.dateFormat.reset();
        result_.dateTimeFormat.reset();
        infer(false);
    } else if (result_.newType == T::dateTime && fromText) {
        result_.dateFormat.reset();
        result_.dateTimeFormat.reset();
        infer(true);
    } else if (result_.newType != T::date) {
        // A date-time column that was not text keeps its dateTimeFormat here; submit clears it.
        result_.dateFormat.reset();
        if (result_.newType != T::dateTime) result_.dateTimeFormat.reset();
    }
    refresh();
}

void EditColumnDialog::infer(bool dateTime) {
    if (dateTime ? result_.dateTimeFormat.has_value() : result_.dateFormat.has_value()) return;
    inferring_ = true;
    refresh();
    // The loader may answer after the dialog is gone; the pointer is then null and the answer is
    // dropped.
    QPointer<EditColumnDialog> self(this);
    loadSamples_(column_.oldName, [self, dateTime](std::optional<std::vector<std::string>> samples) {
        if (!self) return;
        if (dateTime) {
            // When the loader delivers no samples, a fixed format is proposed, isoDateTime here
            // and usMdySlash for dates, and the user can still change it.
            self->result_.dateTimeFormat =
                samples ? inferTextDateTimeFormat(*samples) : TextDateTimeFormat(TextDateTimeFormat::isoDateTime);
        } else {
            self->result_.dateFormat = samples ? inferTextDateFormat(*samples) : TextDateFormat(TextDateFormat::usMdySlash);
        }
        self->inferring_ = false;
        self->refresh();
    });
}

void EditColumnDialog::refresh() {
    const bool fromText = column_.oldType == T::string;
    const bool showDate = fromText && result_.newType == T::date;
    const bool showDateTime = fromText && result_.newType == T::dateTime;
    dateFormatLabel_->setVisible(showDate);
    dateFormat_->setVisible(showDate && !inferring_);
    dateTimeFormatLabel_->setVisible(showDateTime);
    dateTimeFormat_->setVisible(showDateTime && !inferring_);
    progress_->setVisible(inferring_);
    // findData gives -1 for a format the box does not list, which leaves the box without a
    // selection while result_ keeps the format.
    if (result_.dateFormat) dateFormat_->setCurrentIndex(dateFormat_->findData(static_cast<int>(result_.dateFormat->value())));
    if (result_.dateTimeFormat)
        dateTimeFormat_->setCurrentIndex(dateTimeFormat_->findData(static_cast<int>(result_.dateTimeFormat->value())));
    ok_->setEnabled(!inferring_);
    adjustSize();
}

// Enter in the name field comes here even while OK is disabled; a text column still waiting for
// the format of its chosen type is then stopped by the format checks below.
void EditColumnDialog::submit() {
    const std::string name = config_text::trim(name_->text().toStdString());
    auto fail = [this](const QString& text) { error_->setText(text); };
    if (!isValidTableColumnName(name)) return fail(QStringLiteral("Enter a valid field name (no empty name or double quotes)."));
    for (const auto& other : otherNames_) {
        // Both sides are trimmed, so "total " in the list clashes with a typed "total".
        if (config_text::trim(other) == name) {
            return fail(QStringLiteral("Another field already uses the name \"%1\".").arg(QString::fromStdString(name)));
        }
    }
    const bool fromText = column_.oldType == T::string;
    if (fromText && result_.newType == T::date && !result_.dateFormat) return fail(QStringLiteral("Select a date format."));
    if (fromText && result_.newType == T::dateTime && !result_.dateTimeFormat)
        return fail(QStringLiteral("Select a datetime format."));
    // The name is stored once the checks have passed. Formats that do not belong to the final type
    // are then cleared, so a text column switched from date to numeric returns neither.
    result_.newName = name;
    if (!(fromText && result_.newType == T::date)) result_.dateFormat.reset();
    if (!(fromText && result_.newType == T::dateTime)) result_.dateTimeFormat.reset();
    accept();
}

}  // namespace fernhollow::ui
