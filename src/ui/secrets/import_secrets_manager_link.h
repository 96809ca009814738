#pragma once

#include <functional>
#include <optional>

#include <QPushButton>

namespace fernhollow::ui {

class DatabaseWorker;

// "Update secrets": opens the Secrets Manager on the import screen's project and runs `closed`
// once it has been closed (the screen reloads its secrets then). Hidden without a project path.
// The compact form sits in a toolbar; the normal one at the right end of its row.
class ImportSecretsManagerLink : public QPushButton {
    Q_OBJECT
public:
    ImportSecretsManagerLink(DatabaseWorker& worker, const std::optional<QString>& projectPath,
                             std::function<void()> closed, bool compact = false, QWidget* parent = nullptr);

    void setProjectPath(const std::optional<QString>& projectPath);

private:
    void openManager();

    DatabaseWorker& worker_;
    QString path_;
    std::function<void()> closed_;
};

}  // namespace fernhollow::ui
