#pragma once

#include <QColor>
#include <QToolButton>

#include "core/shell/theme_palette.h"

namespace fernhollow::ui {

// A rounded pill of the execution toolbar (Run, Continue, Stop): icon and label in the pill's
// colour on that colour at 14 % opacity; disabled, in the theme's disabled colours. Follows its
// default action for text, enabled state and trigger.
class ExecutionPillButton : public QToolButton {
    Q_OBJECT
public:
    ExecutionPillButton(QAction* action, ColorRole colorRole, QString iconName, QWidget* parent = nullptr);

    // Texts the pill shows instead of the action's own (the Stop pill reads "Stopping...").
    void setLabel(const QString& label);
    void setFixedToolTip(const QString& tip);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    ColorRole colorRole_;
    QString iconName_;
    QString label_;
    QString toolTip_;
};

// An icon button of the toolbar that also shows whether the work on view is saved: a small dot,
// green when saved, orange otherwise; " (unsaved changes)" is added to the tooltip while unsaved.
class SaveStatusButton : public QToolButton {
    Q_OBJECT
public:
    explicit SaveStatusButton(QAction* action, QWidget* parent = nullptr);
    void setSaved(bool saved);
    bool isSaved() const { return saved_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool saved_ = true;
};

}  // namespace fernhollow::ui
