#pragma once

#include <QDialog>

#include "core/project_items/meta_item_rows.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace fernhollow::ui {

class DatabaseWorker;

// The properties of a stored flow or script: its description (editable) and when it was created
// and last changed. "Save" stores the trimmed description on the database worker (NULL when
// empty) and closes; a failure keeps the dialog open and reports through `failed`.
class ItemPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    ItemPropertiesDialog(const QString& title, const MetaItemKind& kind, MetaItemProperties properties,
                         std::string projectPath, DatabaseWorker& worker, QWidget* parent = nullptr);

    QPlainTextEdit* descriptionEdit() const { return description_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* updatedLabel() const { return updated_; }

signals:
    void failed(const QString& message);

private:
    void save();
    void setSaving(bool saving);

    MetaItemKind kind_;
    MetaItemProperties properties_;
    std::string projectPath_;
    DatabaseWorker& worker_;
    QPlainTextEdit* description_;
    QLabel* updated_;
    QPushButton* cancel_;
    QPushButton* save_;
};

}  // namespace fernhollow::ui
