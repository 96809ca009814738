#pragma once

#include <QWidget>

namespace fernhollow {
class MainPageState;
}

class QBoxLayout;
class QStackedWidget;

namespace fernhollow::ui {

class ShellActions;

// The workspace while no view is open: a general hint, the empty-project welcome with its two
// choice cards, or the getting-started links, chosen from the page state. Every link and card runs
// a shared action; one whose screen is not there yet is shown plain with a tooltip.
class BlankWorkspaceView : public QWidget {
    Q_OBJECT
public:
    BlankWorkspaceView(MainPageState& state, ShellActions& actions, QWidget* parent = nullptr);
    ~BlankWorkspaceView() override;
    // "generalHint", "emptyProjectWelcome", "gettingStarted".
    QString contentName() const;
    bool cardsSideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QWidget* buildGeneralHint();
    QWidget* buildGettingStarted();
    QWidget* buildEmptyProject();

    MainPageState& state_;
    ShellActions& actions_;
    int listenerId_ = 0;
    int shownContent_ = -1;
    QStackedWidget* pages_;
    QBoxLayout* cards_ = nullptr;
    QWidget* orDivider_ = nullptr;
};

}  // namespace fernhollow::ui
