#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

class QLabel;
class QPushButton;

namespace fernhollow::ui {

// The export editors' folder line: the folder (or the grey `emptyText`), cut with an ellipsis,
// and a Browse button that opens the folder chooser "Select Export Folder" without blocking.
class ExportFolderRow : public QWidget {
    Q_OBJECT
public:
    ExportFolderRow(const QString& emptyText, const QString& buttonText, QWidget* parent = nullptr);
    void setFolder(const std::optional<std::string>& folder);
    QPushButton* browseButton() const { return browse_; }

signals:
    void folderChosen(const QString& folder);

private:
    QLabel* label_;
    QPushButton* browse_;
    QString emptyText_;
};

// Opens the folder chooser; `chosen` runs with the folder when the user picks one.
void chooseExportFolder(QWidget* parent, std::function<void(const QString&)> chosen);

}  // namespace fernhollow::ui
