#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "core/secrets/qxj_secret.h"
#include "core/secrets/secrets_repository.h"

class QComboBox;
class QLabel;

namespace fernhollow::ui {

class BusySpinner;
class DatabaseWorker;

// A drop-down of the project's saved secrets by name, with "None — enter password manually" first.
// It reports a pick through onChanged and never changes the screen's selection by itself. Loads on
// a new project path or reload token; a failed load keeps the previous list, silently.
class SecretNamePicker : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(std::optional<QString>)>;

    SecretNamePicker(DatabaseWorker& worker, const QString& label, QWidget* parent = nullptr);

    // Null hides the picker.
    void setProjectPath(const std::optional<QString>& projectPath);
    void setSelectedName(const std::optional<QString>& name);
    void setReloadToken(int token);
    void setOnChanged(OnChanged onChanged) { onChanged_ = std::move(onChanged); }

    bool isLoading() const { return loading_; }
    const std::vector<QxjSecret>& secrets() const { return secrets_; }
    QComboBox* comboBox() const { return combo_; }

signals:
    // After each load, successful or not (tests wait for it).
    void loadFinished();

private:
    void load();
    void fill();

    SecretsRepository repository_;
    DatabaseWorker& worker_;
    std::optional<QString> projectPath_;
    std::optional<QString> selected_;
    int reloadToken_ = 0;
    int generation_ = 0;
    bool loading_ = false;
    bool filling_ = false;
    std::vector<QxjSecret> secrets_;
    OnChanged onChanged_;
    QLabel* label_;
    QComboBox* combo_;
    BusySpinner* spinner_;
};

}  // namespace fernhollow::ui
