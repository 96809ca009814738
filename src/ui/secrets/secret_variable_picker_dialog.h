#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "core/secrets/secret_picker_rows.h"
#include "core/secrets/secrets_repository.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace fernhollow::ui {

class DatabaseWorker;

// "Insert variable or secret": the session's DuckDB variables and every saved secret's insertable
// fields, searchable; a click closes the dialog with the row's placeholder. Nothing is decrypted.
class SecretAwareVariablePickerDialog : public QDialog {
    Q_OBJECT
public:
    SecretAwareVariablePickerDialog(DatabaseWorker& worker, const QString& projectPath, QWidget* parent = nullptr);

    bool isLoading() const { return loading_; }
    const std::optional<std::string>& errorText() const { return error_; }
    const std::vector<SecretPickRow>& rows() const { return rows_; }
    // The chosen placeholder once accepted.
    const QString& chosen() const { return chosen_; }

    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }

signals:
    void loaded();

private:
    void render();
    void fillList();
    void choose(const QString& insertText);

    SecretsRepository repository_;
    bool loading_ = true;
    std::optional<std::string> error_;
    std::vector<SecretPickRow> rows_;
    QString chosen_;
    QStackedWidget* pages_;
    QLabel* errorLabel_;
    QLineEdit* search_;
    QListWidget* list_;
    QLabel* noRows_;
};

// Shows the picker window-modally over `parent`; `done` gets the chosen row's placeholder, or none
// when the dialog was cancelled or dismissed.
void showSecretAwareVariablePickerDialog(QWidget* parent, DatabaseWorker& worker, const QString& projectPath,
                                         std::function<void(std::optional<QString>)> done);

}  // namespace fernhollow::ui
