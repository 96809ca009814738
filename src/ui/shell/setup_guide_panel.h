#pragma once

#include <QFrame>
#include <QPointer>

#include "core/models/app_settings.h"

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace fernhollow::ui {

class ShellActions;

// The first-run setup checklist floating over a host view (12 pixels from its right edge and
// `bottomOffset` from its bottom). Each row opens its settings page; once every row is resolved
// the guide can be closed for good (`dismissRequested`), before that Close hides it for this run
// only (`closeForRunRequested`). Minimizing is not stored. It rises above the workspace's save
// buttons rather than lie over them, and over a table or the canvas it shows as its pill until opened there.
class SetupGuidePanel : public QFrame {
    Q_OBJECT
public:
    SetupGuidePanel(QWidget* host, int bottomOffset, ShellActions& actions);

    void setSettings(const AppSettings& settings);
    bool isMinimized() const { return minimized_; }
    void setMinimized(bool minimized);
    // Shown as its pill: minimized by the user, or waiting beside content it would cover.
    bool isCollapsed() const;
    // Hidden until the application is started again; the stored settings are left as they are.
    void closeForRun();
    bool closeOffered() const;
    double progress() const;
    // Bottom-right over the host, above any of the save buttons it would cover.
    void place();

signals:
    void dismissRequested();
    void closeForRunRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // The visible content of the host that the expanded card would lie over, if any.
    // Where the guide's right side goes: the host's corner, or left of a panel standing there.
    int rightEdge() const;
    QWidget* coveredContent() const;

    QWidget* host_;
    int bottomOffset_;
    ShellActions& actions_;
    AppSettings settings_;
    bool minimized_ = false;
    bool closedForRun_ = false;
    bool placing_ = false;
    QPointer<QWidget> expandedOver_;
    QWidget* card_;
    QWidget* pill_;
    QVBoxLayout* rows_;
    QProgressBar* bar_;
    QToolButton* close_;
};

}  // namespace fernhollow::ui
