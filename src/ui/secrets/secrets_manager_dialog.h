#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "core/secrets/qxj_secret.h"
#include "core/secrets/secrets_repository.h"

class QLabel;
class QStackedWidget;
class QTableWidget;

namespace fernhollow::ui {

class DatabaseWorker;
class SecretFormDialog;
struct SecretFormResult;

// What the Secrets Manager shows: loading, a load error, or the secrets in name order.
struct SecretsManagerDialogState {
    bool loading = true;
    std::optional<std::string> error;
    std::vector<QxjSecret> secrets;
};

// The one screen where the secrets of a project are added, changed and deleted. It lists them
// without their values; every step runs on the database worker against the dialog's project (opened
// and closed around the step when it is not the open one).
class SecretsManagerDialog : public QDialog {
    Q_OBJECT
public:
    SecretsManagerDialog(DatabaseWorker& worker, const QString& projectPath, QWidget* parent = nullptr);

    // Opens the window (window-modal, deleted when closed); `closed` runs after it has been closed.
    static SecretsManagerDialog* show(QWidget* parent, DatabaseWorker& worker, const QString& projectPath,
                                      std::function<void()> closed = {});

    const SecretsManagerDialogState& state() const { return state_; }
    QTableWidget* table() const { return table_; }
    // The add/edit form on view, if any (tests drive it).
    SecretFormDialog* form() const { return form_; }

    void addOrEditSecret(const std::optional<QxjSecret>& existing);
    void deleteSecret(const std::string& name);

signals:
    // After each load, successful or not (tests wait for it).
    void reloaded();

private:
    void reload();
    void render();
    void fillTable();
    void saveForm(const std::optional<QxjSecret>& existing, const SecretFormResult& result);
    void askDelete(const std::string& name, const std::vector<std::string>& referrers);
    void withDb(std::function<void(DuckDbManager&)> action, std::function<void(const std::string&)> failed);
    QWidget* actionsCell(const QxjSecret& secret);

    DatabaseWorker& worker_;
    std::string path_;
    SecretsRepository repository_;
    SecretsManagerDialogState state_;
    QStackedWidget* pages_;
    QLabel* error_;
    QTableWidget* table_;
    SecretFormDialog* form_ = nullptr;
};

}  // namespace fernhollow::ui
