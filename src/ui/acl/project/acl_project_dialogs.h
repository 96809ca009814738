#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDialog>
#include <QString>

namespace fernhollow::ui {

// "Create New ACL Project": a save-file dialog, then a file holding only the header line.
class AclNewProjectDialog {
public:
    // The save-file dialog: the chosen path, or "" when cancelled (tests replace it).
    using SavePathChooser = std::function<QString(QWidget* parent)>;
    static void setSavePathChooser(SavePathChooser chooser);

    static void createNewProject(QWidget* window, std::function<void(const std::string& path)> created);
};

// "New Script" of the open ACL project; the new script then opens in the editor.
class AclNewScriptDialog {
public:
    static void createNewScript(QWidget* window, const std::optional<std::string>& projectPath,
                                std::function<void()> reload, std::function<void(const std::string&)> openScript);
};

// "ACL Project Info": how many tables, scripts and flows the project holds.
class AclProjectInfoDialog {
public:
    // Opens the dialog (deleted when closed) and returns it.
    static QDialog* showAclProjectInfoDialog(QWidget* window, const std::optional<std::string>& projectName,
                                             const std::string& projectPath);
};

// "Table Properties": a table's layout and data file.
class AclTablePropertiesDialog {
public:
    static QDialog* show(QWidget* window, const std::string& tableName, const std::string& projectPath);
};

}  // namespace fernhollow::ui
