/*
 * Shows a labelled drop-down of secret names and keeps it in step with a project path, a selected
 * name and a reload token set from outside. A new path or token starts a load on the database
 * worker, and its answer refills the list. A counter ties each answer to its request, so a late
 * one cannot overwrite newer data. The list is rebuilt from the stored state each time, so setters
 * may come in any order.
 */
#include "ui/secrets/secret_name_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/data_protection.h"
#include "ui/secrets/project_step.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

SecretNamePicker::SecretNamePicker(DatabaseWorker& worker, const QString& label, QWidget* parent)
    : QWidget(parent), repository_(DpapiSecretEncryption::instance()), worker_(worker) {
    setObjectName(QStringLiteral("secretNamePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    label_ = new QLabel(label, this);
    label_->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(label_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("secretNameCombo"));
    combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label_->setBuddy(combo_);
    row->addWidget(combo_, 1);
    spinner_ = new BusySpinner(18, this);
    spinner_->hide();
    row->addWidget(spinner_);
    column->addLayout(row);
    // activated comes from a user's pick and not from setCurrentIndex, so refilling reports
    // nothing. The first entry holds a null variant, which is passed on as none.
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (filling_ || !onChanged_) return;
        const QVariant value = combo_->itemData(index);
        onChanged_(value.isNull() ? std::nullopt : std::optional<QString>(value.toString()));
    });
    setVisible(false);
    fill();
}

void SecretNamePicker::setProjectPath(const std::optional<QString>& projectPath) {
    // The same path does not load again. None given twice is ignored only while the widget is
    // hidden; if something else has shown it, it is hidden again.
    if (projectPath == projectPath_ && (projectPath || !isHidden())) return;
    projectPath_ = projectPath;
    setVisible(projectPath_.has_value());
    load();
}

void SecretNamePicker::setSelectedName(const std::optional<QString>& name) {
    selected_ = name;
    fill();
}

void SecretNamePicker::setReloadToken(int token) {
    if (token == reloadToken_) return;
    reloadToken_ = token;
    load();
}

void SecretNamePicker::load() {
    // If load 1 is running when the path changes, load 2 raises generation_ to 2. Answer 1 then
    // finds 1 != 2 and is dropped without emitting loadFinished. Clearing the path raises the
    // counter too.
    const int generation = ++generation_;
    if (!projectPath_ || projectPath_->isEmpty()) {
        secrets_.clear();
        loading_ = false;
        fill();
        emit loadFinished();
        return;
    }
    loading_ = true;
    fill();
    const SecretsRepository* repository = &repository_;
    postOnProject<std::vector<QxjSecret>>(
        worker_, projectPath_->toStdString(), this,
        [repository](DuckDbManager& db) { return repository->listSecrets(db); },
        [this, generation](std::vector<QxjSecret> secrets) {
            if (generation != generation_) return;
            secrets_ = std::move(secrets);
            loading_ = false;
            fill();
            emit loadFinished();
        },
        [this, generation](const DatabaseError&) {
            if (generation != generation_) return;
            loading_ = false;
            fill();
            emit loadFinished();
        });
}

void SecretNamePicker::fill() {
    filling_ = true;
    combo_->clear();
    combo_->addItem(QStringLiteral("None \u2014 enter password manually"), QVariant());
    for (const auto& secret : secrets_) {
        QString text = QString::fromStdString(secret.secretName());
        if (secret.requiresReentry()) text += QStringLiteral(" (requires re-entry)");
        // The item data holds the bare name, so the re-entry suffix reaches neither the callback
        // nor the findData lookup below.
        combo_->addItem(text, QString::fromStdString(secret.secretName()));
    }
    int current = 0;
    if (selected_) {
        current = combo_->findData(*selected_);
        // A saved choice that is gone from the project stays shown as it is; the screen decides.
        if (current < 0) {
            combo_->addItem(*selected_, *selected_);
            // With "None" and two secrets the list has three entries; the missing name becomes the
            // fourth, at index 3.
            current = combo_->count() - 1;
        }
    }
    combo_->setCurrentIndex(current);
    combo_->setEnabled(!loading_);
    spinner_->setVisible(loading_);
    filling_ = false;
}

}  // namespace fernhollow::ui
