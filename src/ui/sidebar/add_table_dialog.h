#pragma once

#include <functional>
#include <map>
#include <string>

#include <QDialog>

class QToolButton;

namespace fernhollow::ui {

// The own-mode add-table choices. A choice whose importer is not built yet is shown disabled with a
// tooltip saying so; importers enable their tile by registering a handler.
class AddTableDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddTableDialog(QWidget* parent = nullptr);

    // Process-wide registry of the importers that exist (key -> opener).
    static void registerImporter(const std::string& key, std::function<void(QWidget* parent)> open);
    static void unregisterImporter(const std::string& key);

    QToolButton* tile(const std::string& key) const;

private:
    std::map<std::string, QToolButton*> tiles_;
};

}  // namespace fernhollow::ui
