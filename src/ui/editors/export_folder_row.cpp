/*
 * Asks for an export folder and shows the current one. chooseExportFolder opens its dialog and
 * returns at once; the folder arrives later through the callback. ExportFolderRow passes it on as
 * folderChosen without touching its label, so the owner has to store it and call setFolder.
 */
#include "ui/editors/export_folder_row.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

void chooseExportFolder(QWidget* parent, std::function<void(const QString&)> chosen) {
    auto* dialog = new QFileDialog(parent, "Select Export Folder");
    dialog->setObjectName("selectExportFolder");
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The callback lives in this connection and goes when the dialog deletes itself on closing.
    // Cancelling does not call it.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString& folder) {
        if (!folder.isEmpty() && chosen) chosen(folder);
    });
    dialog->open();
}

ExportFolderRow::ExportFolderRow(const QString& emptyText, const QString& buttonText, QWidget* parent)
    : QWidget(parent), emptyText_(emptyText) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel;
    label_->setObjectName("exportFolder");
    label_->setMinimumWidth(200);
    // Ignoring the text's width keeps a long path from widening the whole editor.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label_, 1);
    browse_ = new QPushButton(IconFont::icon("folder_open", palette().color(QPalette::ButtonText), 18), buttonText);
    browse_->setObjectName("browseFolder");
    browse_->setToolTip("Browse for folder");
    row->addWidget(browse_);
    connect(browse_, &QPushButton::clicked, this,
            [this] { chooseExportFolder(window(), [this](const QString& folder) { emit folderChosen(folder); }); });
}

void ExportFolderRow::setFolder(const std::optional<std::string>& folder) {
    if (folder && !folder->empty()) {
        const QString text = QString::fromStdString(*folder);
        // At least 200 pixels are assumed, since the label may not be laid out yet: a width of 100
        // gives 200, one of 350 stays. The tooltip keeps the full path.
        label_->setText(label_->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(200, label_->width())));
        label_->setToolTip(text);
        label_->setStyleSheet({});
    } else {
        label_->setText(emptyText_);
        label_->setToolTip({});
        label_->setStyleSheet("color: gray;");
    }
}

}  // namespace fernhollow::ui
