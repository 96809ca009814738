#pragma once

#include <QWidget>

#include "core/models/app_settings.h"
#include "core/shell/recent_projects.h"
#include "core/shell/root_app_state.h"

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace fernhollow::ui {

class ShellActions;
class BusySpinner;

// The full-window landing page while no mode is chosen: the project tiles of the own mode, the ACL
// tiles when ACL compatibility is on, the recent projects of both modes, and the footer. It decides
// nothing: every tile and row emits `chosen` with its ModeSelectionResult.
class StartScreen : public QWidget {
    Q_OBJECT
public:
    StartScreen(ShellActions& actions, QWidget* parent = nullptr);

    // Shows the settings (the ACL section follows `aclAnalyticsEnabled`) and reloads the recent list.
    void present(const AppSettings& settings, const RecentListStorage::Folders& folders = RecentListStorage::defaultFolders());
    void setSettings(const AppSettings& settings);
    bool isLoadingRecents() const { return loadingRecents_; }
    const std::vector<WelcomeRecentEntry>& recents() const { return recents_; }

signals:
    void chosen(const fernhollow::ModeSelectionResult& result);
    void exitRequested();
    // Each time the screen is drawn; its own widget is covered by the background and never drawn.
    void painted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadRecents(const RecentListStorage::Folders& folders);
    void showRecents();
    QWidget* buildHeader();
    QWidget* buildFooter();
    QWidget* buildAclSection();

    ShellActions& actions_;
    QWidget* background_;
    QWidget* panel_;
    QWidget* aclSection_;
    QGridLayout* aclTiles_;
    QWidget* aclCreate_ = nullptr;
    QWidget* recentArea_;
    QVBoxLayout* recentLayout_;
    BusySpinner* recentSpinner_;
    bool loadingRecents_ = false;
    int loadGeneration_ = 0;
    std::vector<WelcomeRecentEntry> recents_;
};

}  // namespace fernhollow::ui
