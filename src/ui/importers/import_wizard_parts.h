#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QWidget>

#include <string>

#include "ui/shell/background_task.h"

class QHBoxLayout;
class QLayout;
class QLineEdit;
class QTableView;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace fernhollow::ui {

// Pieces every import wizard page is made of.

// The page background: the secondary container colour over the surface, 0.22 in a dark theme
// and 0.3 in a light one.
QColor importWizardCanvasColor();
// A rounded card with a vertical layout (returned through `layout`).
QFrame* importWizardCard(QVBoxLayout** layout);
// A pane's large bold title.
QLabel* importWizardPaneTitle(const QString& text);
// A small label above a control.
QLabel* importWizardFieldLabel(const QString& text);
// A folder button with its tooltip; drawn in the error colour while `missing` is set.
QToolButton* importWizardFolderButton(const QString& tooltip, const QString& objectName);
void setImportWizardFolderMissing(QToolButton* button, bool missing);
// The card "Table name" with its field, added to `layout`.
QLineEdit* addImportTableNameCard(QVBoxLayout* layout, const QString& objectName, const QString& placeholder);
// A bold title with the counts line at its right ("<rows> preview rows · <columns> columns"),
// added to `layout`; returns the counts label.
QLabel* addImportPreviewHeading(QVBoxLayout* layout, const QString& title, const QString& countsObjectName);
// The open-file dialog of a wizard: one existing file; `chosen` gets a non-empty path.
void openImportFileChooser(QWidget* page, const QString& title, const QString& filter, const QString& objectName,
                           std::function<void(const std::string&)> chosen);
// Validation problems stay 4 seconds; failures are red and stay until replaced.
void showImportWizardNotice(QWidget* page, const QString& text);
void showImportWizardFailure(QWidget* page, const QString& text);

// A one-line label that cuts its text with an ellipsis to the width it is given.
class ImportElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The "File" card: the chosen file's name (or "No file selected" in bold red) and a folder button;
// with a hint, a second line holds the file's folder, or the hint while no file is chosen. Object
// names: <prefix>FileName, <prefix>FileFolder, <prefix>FolderName.
class ImportFileBox : public QFrame {
    Q_OBJECT
public:
    ImportFileBox(const QString& prefix, const QString& folderTooltip, const QString& emptyHint = {},
                  QWidget* parent = nullptr);
    void setPath(const std::string& path);
    QToolButton* folder() const { return folder_; }
    // More controls beside the file (the Excel sheet list).
    void addBeside(QLayout* layout);

private:
    QLabel* name_;
    QLabel* folderName_ = nullptr;
    QToolButton* folder_;
    QString emptyHint_;
    QHBoxLayout* row_;
};

// A preview area: a progress bar while loading, else a centred placeholder text when there is
// nothing to show, else the content.
class ImportPreviewArea : public QStackedWidget {
    Q_OBJECT
public:
    ImportPreviewArea(const QString& placeholder, QWidget* content, QWidget* parent = nullptr);
    void showState(bool loading, bool hasContent);
};

// "Ignore lines": a digits-only field with a green plus and a red minus. Object names:
// <prefix>IgnoreRows, <prefix>IgnoreMore, <prefix>IgnoreFewer.
class ImportIgnoreLinesRow : public QWidget {
    Q_OBJECT
public:
    ImportIgnoreLinesRow(const QString& prefix, QWidget* parent = nullptr);
    // Shows the text without reporting it as an edit.
    void setText(const std::string& text);

signals:
    void edited(const QString& text);
    void adjusted(int delta);

private:
    QLineEdit* field_;
};

// Raw rows of a file for the left pane: cells as the file holds them, the first `shaded` rows
// shaded and dimmed (the lines to ignore).
class ImportRawRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void reset(std::vector<std::vector<std::string>> rows, int shaded);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<std::vector<std::string>> rows_;
    int columns_ = 0;
    int shaded_ = 0;
};
QTableView* newImportRawRowsView(ImportRawRowsModel* model, const QString& objectName);

// The bar between two panes: a small grip in its middle, the column-resize pointer, and its tooltip
// after a short hover (shorter than the style's tooltip delay).
class ImportPaneDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGripWidth = 2;
    static constexpr int kGripHeight = 40;
    static constexpr int kTooltipDelayMs = 400;
    static constexpr const char* kTooltip = "Drag to resize panes";

    explicit ImportPaneDivider(QWidget* parent = nullptr);
    QRect gripRect() const;
    bool tooltipPending() const;
    // A drag starts: no tooltip over it.
    void cancelTooltip();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QTimer* tooltipTimer_;
    bool hovered_ = false;
};

// Two panes with a divider 8 wide between them that keeps each pane at least 200 wide; below
// 408 the panes share the width equally without a divider.
class ImportSplitPanes : public QWidget {
    Q_OBJECT
public:
    ImportSplitPanes(QWidget* left, QWidget* right, QWidget* parent = nullptr);
    double splitFraction() const { return fraction_; }
    // Moves the divider by dx of a width of `width`.
    void dragBy(double dx, double width);
    ImportPaneDivider* divider() const { return divider_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* left_;
    QWidget* right_;
    ImportPaneDivider* divider_;
    double fraction_ = 0.5;
    int pressX_ = 0;
};

}  // namespace fernhollow::ui
