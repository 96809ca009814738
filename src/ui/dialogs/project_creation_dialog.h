#pragma once

#include <functional>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace fernhollow::ui {

// "Create New Fernhollow Project": a project name and the folder to save it in. Accepted only with
// a non-blank name and a folder. Open it with open() and read name()/folder() once accepted.
class ProjectCreationDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProjectCreationDialog(QWidget* parent = nullptr);

    QString name() const;  // trimmed
    QString folder() const { return folder_; }
    void setFolder(const QString& folder);
    // Replaces the system folder dialog behind "Browse" (tests); returns "" when cancelled.
    void setFolderChooser(std::function<QString()> chooser) { chooser_ = std::move(chooser); }

private:
    void browse();
    void updateCreate();

    QLineEdit* nameEdit_;
    QLabel* folderLabel_;
    QPushButton* create_;
    QString folder_;
    std::function<QString()> chooser_;
};

}  // namespace fernhollow::ui
