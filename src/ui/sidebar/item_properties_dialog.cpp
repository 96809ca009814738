/*
 * Shows a stored item's description for editing, with its creation and update times, and writes
 * the description back through the database worker. save locks the buttons and posts the job, and
 * one of two handlers unlocks them again. Success refreshes the update time and accepts; failure
 * emits `failed` and leaves the typed text in place for another try.
 */
#include "ui/sidebar/item_properties_dialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/qxj_meta_date_format.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {
namespace {

QString metaTime(const DbValue& value) { return QString::fromStdString(formatQxjMetaDateTime(value)); }

}  // namespace

ItemPropertiesDialog::ItemPropertiesDialog(const QString& title, const MetaItemKind& kind, MetaItemProperties properties,
                                           std::string projectPath, DatabaseWorker& worker, QWidget* parent)
    : QDialog(parent),
      kind_(kind),
      properties_(std::move(properties)),
      projectPath_(std::move(projectPath)),
      worker_(worker),
      description_(new QPlainTextEdit(this)),
      updated_(new QLabel(this)) {
    setObjectName(QStringLiteral("itemPropertiesDialog"));
    // The parameter was moved from in the initialiser list, so the member is read from here on.
    setWindowTitle(title + QStringLiteral(" — ") + QString::fromStdString(properties_.name));
    setFixedWidth(420 + 2 * style()->pixelMetric(QStyle::PM_LayoutLeftMargin));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Description"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    // The layout puts its own spacing between the two widgets as well, so only the rest is added:
    // with a spacing of 6 the spacer is 2 and the gap 8.
    layout->addSpacing(8 - layout->spacing());
    description_->setObjectName(QStringLiteral("descriptionEdit"));
    description_->setPlaceholderText(QStringLiteral("Optional description"));
    description_->setPlainText(QString::fromStdString(properties_.description.value_or("")));
    // Up to four lines high.
    const QFontMetrics metrics(description_->font());
    // Frame and document margin come on top of the text: with a line spacing of 17, a frame of 1
    // and a margin of 4 this is 68 + 2 + 8 = 78 pixels.
    description_->setFixedHeight(metrics.lineSpacing() * 4 + 2 * description_->frameWidth() +
                                 static_cast<int>(description_->document()->documentMargin() * 2));
    layout->addWidget(description_);
    layout->addSpacing(16 - layout->spacing());
    auto* created = new QLabel(QStringLiteral("Created: ") + metaTime(properties_.createdAt), this);
    created->setObjectName(QStringLiteral("createdLabel"));
    layout->addWidget(created);
    layout->addSpacing(4 - layout->spacing());
    updated_->setObjectName(QStringLiteral("updatedLabel"));
    updated_->setText(QStringLiteral("Updated: ") + metaTime(properties_.updatedAt));
    layout->addWidget(updated_);
    auto* buttons = new QDialogButtonBox(this);
    cancel_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    save_ = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setDefault(true);
    layout->addWidget(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &ItemPropertiesDialog::save);
}

void ItemPropertiesDialog::setSaving(bool saving) {
    save_->setEnabled(!saving);
    cancel_->setEnabled(!saving);
    save_->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
}

void ItemPropertiesDialog::save() {
    setSaving(true);
    // The job gets its own copies of the path, kind, id and text and touches no member of the
    // dialog while it runs.
    worker_.post<DbValue>(
        [path = projectPath_, kind = kind_, id = properties_.id,
         text = description_->toPlainText().toStdString()](DuckDbManager& db) {
            // `held` lives to the end of the job, so the project is still held while the
            // description is written.
            const auto held = db.holdProject(path);
            return MetaItemRows::saveDescription(db, kind, id, text);
        },
        this,
        [this](DbValue updatedAt) {
            // A null time leaves the label as it was; the dialog closes either way.
            if (!isNull(updatedAt)) {
                updated_->setText(QStringLiteral("Updated: ") + metaTime(updatedAt));
            }
            setSaving(false);
            accept();
        },
        [this](const DatabaseError& e) {
            setSaving(false);
            emit failed(QStringLiteral("Error saving description: ") + QString::fromStdString(e.message));
        });
}

}  // namespace fernhollow::ui
