/*
 * Shows the recent ACL projects as a layer over the window and supplies what the core code needs
 * to open one on the page. A click on a row, on the clear entry or outside the panel ends in
 * finish, which closes the layer and then runs at most one of the caller's two callbacks. The
 * opener turns page and window into a set of service callbacks, which the file selection uses too.
 * openServices leaves the question about the canvas's tasks unset, so a caller has to add it
 * before passing the set on.
 */
#include "ui/acl/project/recent_acl_projects_menu.h"

#include <chrono>

#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/shell/main_page_state.h"
#include "core/shell/recent_acl_projects.h"
#include "ui/acl/project/acl_messages.h"
#include "ui/acl/project/acl_project_dialogs.h"
#include "ui/acl/project/acl_project_page.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/main_window.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/sidebar_dialogs.h"

namespace fernhollow::ui {
namespace {

using namespace acl_messages;
namespace texts = recent_acl_texts;

// Shared by the panel's fixed width, the shortening of long names and the centering, which must
// agree.
constexpr int kPanelWidth = 300;

// Uses the wall clock, since a steady clock's values could not be compared with times kept from an
// earlier run.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// One row: a flat button holding two lines, or one line with an icon.
QPushButton* row(QWidget* panel, const QString& objectName) {
    auto* button = new QPushButton(panel);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // QPushButton works out its size from its own text and icon, not from labels laid out inside
    // it, so the row needs an explicit minimum height. Project rows raise it to 50 for their two
    // lines.
    button->setMinimumHeight(44);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 6px; }"
                                         "QPushButton:hover { background: %1; }")
                              .arg(Theme::css(Theme::instance().color(ColorRole::surfaceVariant))));
    return button;
}

// Labels lie on top of the button; letting mouse events through them makes the whole row clickable
// and keeps its hover colour.
QLabel* passive(QLabel* label) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

RecentAclProjectsMenu* RecentAclProjectsMenu::showSubmenu(QWidget* window, bool centerOnScreen,
                                                          const RecentListStorage::Folders& folders,
                                                          std::function<void()> onClear,
                                                          std::function<void(const std::string&)> onOpen) {
    // The rows and their relative times are worked out once, here, and do not change while the
    // menu is open.
    const auto rows = recentAclMenuRows(RecentAclProjectsManager::getRecentProjects(folders), nowMs());
    if (rows.empty()) {
        MessageBar::show(window, QString::fromLatin1(texts::kNoRecentProjects), MessageBar::Kind::info);
        // Callers must expect null: an empty list shows a message instead of a menu.
        return nullptr;
    }
    auto* menu = new RecentAclProjectsMenu(window, centerOnScreen, rows);
    menu->onClear_ = std::move(onClear);
    menu->onOpen_ = std::move(onOpen);
    menu->show();
    menu->raise();
    // The window owns the menu and closing it deletes it, so a caller should not hold the plain
    // pointer beyond that.
    return menu;
}

// The widget itself is a layer meant to cover the whole window, with the panel as a child on top;
// this is how clicks beside the panel reach mousePressEvent.
RecentAclProjectsMenu::RecentAclProjectsMenu(QWidget* window, bool centerOnScreen, const std::vector<RecentAclMenuRow>& rows)
    : QWidget(window), centered_(centerOnScreen), panel_(new QFrame(this)) {
    setObjectName(QStringLiteral("recentAclProjectsMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The style sheet below selects the panel by this name, so the two have to change together.
    panel_->setObjectName(QStringLiteral("recentAclProjectsPanel"));
    panel_->setProperty("panel", QStringLiteral("card"));
    panel_->setAutoFillBackground(true);
    panel_->setStyleSheet(QStringLiteral("#recentAclProjectsPanel { background: %1; border: 1px solid %2; border-radius: 8px; }")
                              .arg(Theme::css(Theme::instance().color(ColorRole::surface)),
                                   Theme::css(Theme::instance().color(ColorRole::outlineVariant))));
    panel_->setFixedWidth(kPanelWidth);
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    if (centerOnScreen) {
        auto* heading = new QLabel(QString::fromLatin1(texts::kMenuHeading), panel_);
        heading->setObjectName(QStringLiteral("recentHeading"));
        heading->setFont(Theme::font(TextStyle::titleMedium));
        heading->setContentsMargins(8, 4, 8, 6);
        column->addWidget(heading);
    }
    const QColor dim = Theme::instance().color(ColorRole::onSurfaceVariant);
    for (const auto& entry : rows) {
        auto* button = row(panel_, QStringLiteral("recentAclProject"));
        button->setProperty("path", q(entry.path));
        auto* lines = new QVBoxLayout(button);
        lines->setContentsMargins(10, 4, 10, 4);
        lines->setSpacing(0);
        auto* name = passive(new QLabel(button));
        name->setFont(Theme::font(TextStyle::bodyLarge));
        // The margins take 2 x 8 for the panel and 2 x 10 for the row, leaving 264 of the 300
        // pixels. Shortening to 260 keeps the name within that.
        name->setText(QFontMetrics(name->font()).elidedText(q(entry.displayName), Qt::ElideRight, kPanelWidth - 40));
        name->setToolTip(q(entry.path));
        lines->addWidget(name);
        auto* when = passive(new QLabel(q(entry.relativeTime), button));
        when->setFont(Theme::font(TextStyle::bodySmall));
        when->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(dim)));
        lines->addWidget(when);
        button->setMinimumHeight(50);
        // The path is copied into the lambda because `rows` belongs to the caller and is gone by
        // the time of a click.
        connect(button, &QPushButton::clicked, this, [this, path = entry.path] { finish(path); });
        column->addWidget(button);
    }
    auto* line = new QFrame(panel_);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::outlineVariant))));
    column->addWidget(line);
    const QColor red = Theme::instance().color(ColorRole::error);
    auto* clear = row(panel_, QStringLiteral("clearRecentAclProjects"));
    auto* clearLine = new QHBoxLayout(clear);
    clearLine->setContentsMargins(10, 0, 10, 0);
    auto* icon = passive(new QLabel(clear));
    icon->setPixmap(IconFont::pixmap(QStringLiteral("clear_all"), red, 20, devicePixelRatioF()));
    clearLine->addWidget(icon);
    auto* clearText = passive(new QLabel(QString::fromLatin1(texts::kClearEntry), clear));
    clearText->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(red)));
    clearLine->addWidget(clearText, 1);
    // Clearing takes the same way out as a project, with a marker in place of a path, so finish
    // has to compare with the marker before treating the answer as a path.
    connect(clear, &QPushButton::clicked, this, [this] { finish(texts::kClearMarker); });
    column->addWidget(clear);
    // A child widget does not follow its parent's size by itself, so the window's resize events
    // are watched to place the layer again.
    window->installEventFilter(this);
    place();
}

// In a window of 1000 x 800 the centered panel goes to x = (1000 - 300) / 2 = 350 and y = 800 *
// 0.35 = 280. The other form has the fixed position 150, 80. The layer takes the window's size
// first, because width() and height() are read from it.
void RecentAclProjectsMenu::place() {
    auto* window = parentWidget();
    setGeometry(window->rect());
    panel_->adjustSize();
    const int x = centered_ ? (width() - kPanelWidth) / 2 : 150;
    const int y = centered_ ? static_cast<int>(height() * 0.35) : 80;
    panel_->move(x, y);
}

bool RecentAclProjectsMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    // The resize is observed, not swallowed: the base class gets the event and the window still
    // handles it.
    return QWidget::eventFilter(watched, event);
}

// A press outside the panel dismisses the menu with an empty answer. A press inside it that misses
// the buttons leaves the menu open.
void RecentAclProjectsMenu::mousePressEvent(QMouseEvent* event) {
    if (!panel_->geometry().contains(event->position().toPoint())) finish({});
}

void RecentAclProjectsMenu::finish(const std::string& answer) {
    hide();
    // Deletion on close is deferred to the event loop, so the callbacks and `answer`, which may
    // live in a lambda owned by this menu's connections, still exist for the lines below.
    close();
    // The answer runs once the layer is gone.
    if (answer.empty()) return;
    if (answer == texts::kClearMarker) {
        if (onClear_) onClear_();
    } else if (onOpen_) {
        onOpen_(answer);
    }
}

void RecentAclProjectsMenu::clearProjects(QWidget* window, const RecentListStorage::Folders& folders) {
    // The dialog answers after this function has returned, so the folders are copied and the
    // window is tracked by a QPointer. The list is cleared even if the window has gone; just the
    // message is left out.
    QPointer<QWidget> view(window);
    auto* dialog = ConfirmDialog::ask(window, QString::fromLatin1(texts::kClearTitle), QString::fromLatin1(texts::kClearQuestion),
                                      QStringLiteral("Clear"), true, [view, folders] {
                                          RecentAclProjectsManager::clearRecentProjects(folders);
                                          if (view) {
                                              MessageBar::show(view, QString::fromLatin1(texts::kCleared),
                                                               MessageBar::Kind::success);
                                          }
                                      });
    dialog->setObjectName(QStringLiteral("clearRecentAclProjectsDialog"));
}

// Blocks until the dialog is answered. The numbers given to the buttons come back from exec(), so
// they must match the cases below.
std::optional<LoadAclProjectAnswer> RecentAclProjectOpener::askBeforeLoad(QWidget* window, const char* title,
                                                                          const char* question,
                                                                          const QString& discardLabel) {
    ChoiceDialog dialog(QString::fromLatin1(title), QString::fromLatin1(question),
                        {{QStringLiteral("Cancel"), 1, false, QStringLiteral("cancelButton")},
                         {discardLabel, 2, false, QStringLiteral("discardButton")},
                         {QStringLiteral("Save & Load"), 3, true, QStringLiteral("saveAndLoadButton")}},
                        0, window);
    dialog.setObjectName(QStringLiteral("loadAclProjectDialog"));
    switch (dialog.exec()) {
        case 1: return LoadAclProjectAnswer::cancel;
        case 2: return LoadAclProjectAnswer::discard;
        case 3: return LoadAclProjectAnswer::saveAndLoad;
        // Closing the dialog without a button gives none of the three numbers. The caller receives
        // that as no answer, distinct from a pressed Cancel.
        default: return std::nullopt;
    }
}

void RecentAclProjectOpener::openProject(AclProjectPage& page, const std::string& path) {
    RecentAclProjectOpenServices services = openServices(page);
    services.askSaveBeforeLoad = [window = &page.window()] {
        return askBeforeLoad(window, texts::kLoadTitle, texts::kLoadQuestion, QStringLiteral("Discard"));
    };
    openRecentAclProject(path, services);
}

RecentAclProjectOpenServices RecentAclProjectOpener::openServices(AclProjectPage& page) {
    MainWindow* window = &page.window();
    RecentAclProjectOpenServices services;
    services.canvasHasTasks = [&page] { return page.canvasHasTasks(); };
    // The flow goes into the project that is open now, before the chosen one takes its place.
    services.saveWorkflowAcl = [&page] {
        // saveFlow reports through a callback while this service must return a bool, so a local
        // event loop bridges the two. The lambda refers to these locals, and the wait keeps them
        // alive until it has run. saveFlow therefore has to call it on every path, failures
        // included.
        QEventLoop wait;
        bool finished = false;
        bool saved = false;
        page.saveFlow([&wait, &finished, &saved](bool done) {
            saved = done;
            finished = true;
            wait.quit();
        });
        // If the save answered at once, quit() came before exec() and had no effect; waiting then
        // would never end, hence the flag.
        if (!finished) wait.exec();
        return saved;
    };
    // The chosen project replaces the open one, and its tasks leave the canvas.
    services.setProject = [&page](const std::string& projectPath, const std::string&) {
        // The canvas is emptied first, while the state still names the old project.
        page.clearOpenFlow();
        // A view of the old project's table, log or script goes with it; the (now empty) canvas stays.
        MainPageState& state = page.window().pageState();
        const UiViewMode view = state.viewMode();
        // ViewData, for example, becomes Blank. The mode changes before the names are cleared, so
        // a table or log view is not left up without its name.
        if (view != UiViewMode::ViewFlow && view != UiViewMode::Blank) state.setViewMode(UiViewMode::Blank);
        state.setViewedTableName(std::nullopt);
        state.setViewedLogName(std::nullopt);
        // Set last, so that whatever reacts to the new path no longer finds the old project's
        // table or log name.
        state.setAclProject(projectPath);
    };
    // The lists are filled off the interface thread, so this returns before they are there and
    // later steps cannot count on them.
    services.loadAclProjectData = [&page] { page.reload(); };
    services.showAclProjectInfoDialog = [window](const std::string& projectPath, std::function<void()> closed) {
        QDialog* dialog =
            AclProjectInfoDialog::showAclProjectInfoDialog(window, window->pageState().aclProjectName(), projectPath);
        // `closed` carries the opening sequence on, so it is called at once when there is no
        // dialog. Otherwise the finished signal calls it, however the dialog was ended.
        if (!dialog) return closed();
        QObject::connect(dialog, &QDialog::finished, dialog, [closed](int) { closed(); });
    };
    services.addRecentProject = [&page](const std::string& projectPath, const std::string& name) {
        // The folders are asked from the page at the time of the call, so folders set after
        // openServices still count.
        RecentAclProjectsManager::addRecentProject(projectPath, name, page.recentFolders());
    };
    services.onStartupProjectHandled = [&page] { page.dropStartupRequest(); };
    services.showError = [window](const std::string& message) { error(window, q(message)); };
    services.showSuccess = [window](const std::string& message) { success(window, q(message)); };
    services.repaint = [window] { window->update(); };
    return services;
}

}  // namespace fernhollow::ui
