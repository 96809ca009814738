/*
 * Builds the start page: a scrollable frosted panel of tiles, an optional ACL section, recent
 * projects and a footer, laid over a separately painted background. Tiles and recent rows report
 * through one signal, chosen, which carries the mode, whether a new project is wanted, and a path
 * for recent entries. present() applies the settings and then starts a deferred load of the recent
 * list, where a generation counter discards loads that a later one has overtaken. Three footer
 * buttons share their actions with the rest of the shell, and resizeEvent() handles whatever
 * depends on the width.
 */
#include "ui/shell/start_screen.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/build_info.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/start_screen_parts.h"

namespace fernhollow::ui {
namespace {

// Used for the content margins and again in resizeEvent() to work out the width left for the
// panel, so both stay in step.
constexpr int kMargin = 28;
constexpr int kPanelMaxWidth = 720;  // when more than 760 is available
constexpr int kAclSideBySide = 560;

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    l->setFont(f);
    // HexArgb keeps the alpha of a translucent colour, which the plain colour name would drop.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return l;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = label(text, 11, QFont::Bold, start_look::kDim, parent);
    // font() gives a copy, so the spacing takes effect only once the font is set on the label
    // again.
    QFont f = l->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    l->setFont(f);
    return l;
}

// The frosted panel: translucent light fill, thin light border.
class GlassPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.setBrush(QColor(255, 255, 255, 18));
        // The half-pixel inset puts the centre of the 1-pixel border on pixel centres; on the bare
        // rectangle the line would straddle two pixels and be cut at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }
};

QToolButton* footerButton(ShellActions& actions, ShellCommand command, const QString& objectName, const QColor& color,
                          QWidget* parent) {
    auto* b = new QToolButton(parent);
    QAction* action = actions.action(command);
    b->setDefaultAction(action);
    // The shared action's icon is drawn for the application's theme; the screen keeps its own dark
    // look, so its glyph follows the screen's text colour (the button takes the action's icon first).
    const auto paintIcon = [b, command, color] {
        b->setIcon(IconFont::icon(QString::fromLatin1(shellCommandInfo(command).icon), color, 18,
                                  QColor(148, 163, 184, 140)));
    };
    paintIcon();
    // A change to the shared action, such as a theme redraw of its icon, puts the action's own
    // icon back on the button, so the glyph is painted again each time. With the button as
    // context, the connection ends when the button is destroyed.
    QObject::connect(action, &QAction::changed, b, paintIcon);
    b->setObjectName(objectName);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; padding: 6px 10px; border-radius: 8px; }"
                                    "QToolButton:hover { background: rgba(255,255,255,0.08); }"
                                    "QToolButton:disabled { color: rgba(148,163,184,0.55); }")
                         .arg(color.name()));
    return b;
}

}  // namespace

StartScreen::StartScreen(ShellActions& actions, QWidget* parent) : QWidget(parent), actions_(actions) {
    setObjectName(QStringLiteral("startScreen"));
    background_ = new StartScreenBackground(this);
    // Lets eventFilter() see the background's paint events, which it reports as painted().
    background_->installEventFilter(this);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("startScreenScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area, its viewport and the content widget would otherwise cover the background
    // with their own fill.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* centre = new QVBoxLayout(content);
    centre->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    // This stretch and its twin below the panel share the spare height, which centres the panel
    // vertically; when the panel is taller than the window, the area scrolls instead.
    centre->addStretch(1);
    panel_ = new GlassPanel(content);
    panel_->setObjectName(QStringLiteral("startPanel"));
    panel_->setMaximumWidth(kPanelMaxWidth);
    auto* shadow = new QGraphicsDropShadowEffect(panel_);
    shadow->setBlurRadius(60);
    shadow->setOffset(0, 18);
    shadow->setColor(QColor(0, 0, 0, 140));
    panel_->setGraphicsEffect(shadow);
    centre->addWidget(panel_, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    scroll->setWidget(content);

    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(32, 28, 32, 20);
    column->setSpacing(12);
    column->addWidget(buildHeader());
    column->addSpacing(8);
    column->addWidget(label(QStringLiteral("How would you like to get started?"), 16, QFont::DemiBold,
                            start_look::kText, panel_));

    auto* newTile = new WelcomeActionTile(QStringLiteral("bolt"), QStringLiteral("New Fernhollow Project"),
                                          QStringLiteral("Modern fernhollow with optional AI assistance"), true, panel_);
    newTile->setObjectName(QStringLiteral("tileNewProject"));
    auto* openTile = new WelcomeActionTile(QStringLiteral("folder_open"), QStringLiteral("Open Fernhollow Project"),
                                           QStringLiteral("Open an existing Fernhollow project"), false, panel_);
    openTile->setObjectName(QStringLiteral("tileOpenProject"));
    // The second field separates creating (true) from opening (false). The tiles know no path, so
    // they leave the third empty; recent rows fill it in.
    connect(newTile, &QAbstractButton::clicked, this, [this] { emit chosen({AppMode::Fernhollow, true, std::nullopt}); });
    connect(openTile, &QAbstractButton::clicked, this, [this] { emit chosen({AppMode::Fernhollow, false, std::nullopt}); });
    column->addWidget(newTile);
    column->addWidget(openTile);
    column->addWidget(buildAclSection());

    recentArea_ = new QWidget(panel_);
    recentArea_->setObjectName(QStringLiteral("recentArea"));
    recentLayout_ = new QVBoxLayout(recentArea_);
    recentLayout_->setContentsMargins(0, 8, 0, 0);
    recentLayout_->setSpacing(6);
    // A child of the panel and not of recentArea_, because it has to be visible while that area is
    // hidden during a load.
    recentSpinner_ = new BusySpinner(20, panel_, 2.5);
    recentSpinner_->setObjectName(QStringLiteral("recentSpinner"));
    column->addWidget(recentSpinner_, 0, Qt::AlignHCenter);
    column->addWidget(recentArea_);
    column->addSpacing(6);
    column->addWidget(buildFooter());
}

QWidget* StartScreen::buildHeader() {
    auto* header = new QWidget(panel_);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* mark = new QLabel(header);
    // The mark is rendered for the device's pixel ratio so that it stays sharp at 60 logical
    // pixels on a high-density display.
    mark->setPixmap(brandMark(60, devicePixelRatioF()));
    mark->setFixedSize(60, 60);
    row->addWidget(mark);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(label(QStringLiteral("Fernhollow"), 28, QFont::Bold, Qt::white, header));
    names->addWidget(label(QStringLiteral("Audit analytics made accessible."), 13, QFont::Normal, start_look::kDim, header));
    row->addLayout(names, 1);
    auto* version = label(QStringLiteral("Version ") + QString::fromStdString(applicationVersion()), 12, QFont::Normal,
                          start_look::kDim, header);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setMaximumWidth(220);
    version->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(version, 0, Qt::AlignTop);
    return header;
}

// Also sets aclSection_, aclTiles_ and aclCreate_, which setSettings() and resizeEvent() use
// without a check, so the constructor has to call this before either can run.
QWidget* StartScreen::buildAclSection() {
    aclSection_ = new QWidget(panel_);
    aclSection_->setObjectName(QStringLiteral("aclSection"));
    auto* column = new QVBoxLayout(aclSection_);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    auto* divider = new QFrame(aclSection_);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.12);"));
    column->addWidget(divider);
    column->addWidget(heading(QStringLiteral("ACL COMPATIBILITY"), aclSection_));
    aclTiles_ = new QGridLayout;
    aclTiles_->setSpacing(8);
    auto* open = new WelcomeActionTile(QStringLiteral("folder_open"), QStringLiteral("Open Existing ACL Project"),
                                       QStringLiteral("Open an existing ACL project"), false, aclSection_);
    open->setObjectName(QStringLiteral("tileOpenAclProject"));
    auto* create = new WelcomeActionTile(QStringLiteral("folder_special"), QStringLiteral("Create ACL-Compatible Project"),
                                         QStringLiteral("Create a project for ACL workflows"), false, aclSection_);
    create->setObjectName(QStringLiteral("tileCreateAclProject"));
    connect(open, &QAbstractButton::clicked, this, [this] { emit chosen({AppMode::ACL_Analytics, false, std::nullopt}); });
    connect(create, &QAbstractButton::clicked, this, [this] { emit chosen({AppMode::ACL_Analytics, true, std::nullopt}); });
    aclTiles_->addWidget(open, 0, 0);
    aclTiles_->addWidget(create, 0, 1);
    // Kept because resizeEvent() moves this tile between the two cells; the other one stays at row
    // 0, column 0.
    aclCreate_ = create;
    column->addLayout(aclTiles_);
    // Hidden until setSettings() finds ACL analytics enabled.
    aclSection_->hide();
    return aclSection_;
}

QWidget* StartScreen::buildFooter() {
    auto* footer = new QWidget(panel_);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(footerButton(actions_, ShellCommand::appSettings, QStringLiteral("footerSettings"), start_look::kText, footer));
    row->addWidget(footerButton(actions_, ShellCommand::help, QStringLiteral("footerHelp"), start_look::kText, footer));
    row->addWidget(footerButton(actions_, ShellCommand::about, QStringLiteral("footerAbout"), start_look::kText, footer));
    row->addStretch(1);
    // Exit is a plain button outside the shared shell actions: it emits exitRequested and leaves
    // the closing to whoever listens.
    auto* exit = new QToolButton(footer);
    exit->setObjectName(QStringLiteral("footerExit"));
    exit->setText(QStringLiteral("Exit"));
    exit->setIcon(IconFont::icon(QStringLiteral("exit_to_app"), start_look::kExit, 18));
    exit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    exit->setCursor(Qt::PointingHandCursor);
    exit->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; padding: 6px 10px; border-radius: 8px; }"
                                       "QToolButton:hover { background: rgba(248,113,113,0.12); }")
                            .arg(start_look::kExit.name()));
    connect(exit, &QToolButton::clicked, this, &StartScreen::exitRequested);
    row->addWidget(exit);
    return footer;
}

void StartScreen::present(const AppSettings& settings, const RecentListStorage::Folders& folders) {
    setSettings(settings);
    loadRecents(folders);
}

// A hidden section takes no space in the panel's layout, so the rows below it move up.
void StartScreen::setSettings(const AppSettings& settings) { aclSection_->setVisible(settings.aclAnalyticsEnabled); }

void StartScreen::loadRecents(const RecentListStorage::Folders& folders) {
    loadingRecents_ = true;
    recentSpinner_->show();
    recentArea_->hide();
    // Each call takes a new number, and its callback runs only if that number is still the latest.
    // If two calls get 5 and 6 before the event loop turns, the callback holding 5 sees 6 and
    // returns, so the list is read once, from the newer folders.
    const int generation = ++loadGeneration_;
    // After the first paint: the lists are small files, read in one go.
    QTimer::singleShot(0, this, [this, folders, generation] {
        if (generation != loadGeneration_) return;
        try {
            recents_ = WelcomeRecentProjectLoader::loadMerged(folders);
        } catch (const std::exception&) {
            recents_.clear();  // a malformed list leaves the tiles usable
        }
        loadingRecents_ = false;
        // Runs after a failed load too: the list is then empty, and showRecents() hides both the
        // spinner and the area.
        showRecents();
    });
}

void StartScreen::showRecents() {
    // takeAt() hands the item over to the caller, and the widgets belong to their parent, not to
    // the layout, so both have to be released here. The grid of rows is a nested layout, so it is
    // emptied first and then deleted as an item itself.
    while (auto* item = recentLayout_->takeAt(0)) {
        if (auto* w = item->widget()) w->deleteLater();
        if (auto* l = item->layout()) {
            while (auto* inner = l->takeAt(0)) {
                if (inner->widget()) inner->widget()->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    recentSpinner_->hide();
    if (recents_.empty()) {
        recentArea_->hide();
        return;
    }
    recentLayout_->addWidget(heading(QStringLiteral("RECENT PROJECTS"), recentArea_));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    // Rounds up so that the left column gets the odd entry, and the order runs down the left
    // column before the right. With 5 entries leftCount is 3: entries 0 to 2 fill rows 0 to 2 on
    // the left, and entries 3 and 4 go to rows 0 and 1 on the right.
    const int leftCount = static_cast<int>((recents_.size() + 1) / 2);
    for (int i = 0; i < static_cast<int>(recents_.size()); ++i) {
        auto* row = new WelcomeRecentProjectRow(recents_[static_cast<size_t>(i)], recentArea_);
        row->setObjectName(QStringLiteral("recentRow_%1").arg(i));
        // The row's handler holds its own copy of the entry, so it does not depend on recents_,
        // which the next load replaces.
        connect(row, &QAbstractButton::clicked, this, [this, entry = recents_[static_cast<size_t>(i)]] {
            emit chosen({entry.mode, false, entry.path});
        });
        grid->addWidget(row, i < leftCount ? i : i - leftCount, i < leftCount ? 0 : 1);
    }
    // Equal stretch factors share the spare width evenly between the two columns.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    recentLayout_->addLayout(grid);
    recentArea_->show();
}

bool StartScreen::eventFilter(QObject* watched, QEvent* event) {
    // A filter runs before the watched widget handles the event, so painted() is emitted just
    // ahead of the actual drawing. The event is then passed on, and the background still paints.
    if (watched == background_ && event->type() == QEvent::Paint) emit painted();
    return QWidget::eventFilter(watched, event);
}

void StartScreen::resizeEvent(QResizeEvent* event) {
    // The background is in no layout, so it is sized by hand here and kept beneath the scroll
    // area.
    background_->setGeometry(rect());
    background_->lower();
    // A window 900 wide leaves 844, and the panel stops at 720; one 800 wide leaves 744, which the
    // panel takes in full. At 300 wide the remainder of 244 is raised to 320, and the scroll area
    // has to scroll sideways.
    const int available = qMax(320, width() - 2 * kMargin);
    const int panelWidth = available > 760 ? kPanelMaxWidth : available;
    panel_->setFixedWidth(panelWidth);
    // The ACL tiles stand side by side from 560 pixels of section width on.
    const bool sideBySide = panelWidth - 64 >= kAclSideBySide;
    // Takes the tile out of its old cell before it is placed again: row 0, column 1 when side by
    // side, or row 1, column 0 when stacked under the other tile.
    aclTiles_->removeWidget(aclCreate_);
    aclTiles_->addWidget(aclCreate_, sideBySide ? 0 : 1, sideBySide ? 1 : 0);
    QWidget::resizeEvent(event);
}

}  // namespace fernhollow::ui
