#pragma once

#include <functional>
#include <map>
#include <string>

#include <QDialog>

class QToolButton;

namespace fernhollow::ui {

// The add-table choices of the own mode's project or of the open ACL project. A choice whose
// importer is not built yet is shown disabled with a tooltip saying so; importers enable their
// tile by registering a handler.
class AddTableDialog : public QDialog {
    Q_OBJECT
public:
    enum class Variant { ownProject, aclProject };
    explicit AddTableDialog(QWidget* parent = nullptr, Variant variant = Variant::ownProject);

    // Process-wide registry of the importers that exist (key -> opener); an ACL-project choice
    // registers under aclImporterKey of its key.
    static void registerImporter(const std::string& key, std::function<void(QWidget* parent)> open);
    static void unregisterImporter(const std::string& key);
    static std::string aclImporterKey(const std::string& key);

    QToolButton* tile(const std::string& key) const;

private:
    std::map<std::string, QToolButton*> tiles_;
};

}  // namespace fernhollow::ui
