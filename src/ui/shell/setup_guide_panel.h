#pragma once

#include <QFrame>

#include "core/models/app_settings.h"

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace fernhollow::ui {

class ShellActions;

// The first-run setup checklist floating over a host view (12 pixels from its right edge and
// `bottomOffset` from its bottom). Each row opens its settings page; once every row is resolved
// the guide can be closed for good (`dismissRequested`). Minimizing is not stored.
class SetupGuidePanel : public QFrame {
    Q_OBJECT
public:
    SetupGuidePanel(QWidget* host, int bottomOffset, ShellActions& actions);

    void setSettings(const AppSettings& settings);
    bool isMinimized() const { return minimized_; }
    void setMinimized(bool minimized);
    bool closeOffered() const;
    double progress() const;

signals:
    void dismissRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void place();

    QWidget* host_;
    int bottomOffset_;
    ShellActions& actions_;
    AppSettings settings_;
    bool minimized_ = false;
    QWidget* card_;
    QWidget* pill_;
    QVBoxLayout* rows_;
    QProgressBar* bar_;
    QToolButton* close_;
};

}  // namespace fernhollow::ui
