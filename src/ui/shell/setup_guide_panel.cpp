#include "ui/shell/setup_guide_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "core/shell/setup_guide_state.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace setup_guide_panel_detail {

constexpr int kRightOffset = 12;
constexpr int kClearGap = 8;
// The host's controls the guide must leave free: the command log's, the script editor's and the
// chart editor's save buttons, which the tour and the user reach for in the bottom-right corner.
constexpr std::array<const char*, 6> kKeepClear{"commandLogSave",     "scriptSaveButton",     "scriptSaveAsButton",
                                                "scriptSaveRunButton", "visualizationSavePng", "visualizationSave"};
// Content the card would hide: a table's grid, the flow canvas, the command log's list, an SQL
// script's text and the charts (the editor's preview pane with its note, and the live preview),
// with their scroll bars. Over them the guide waits as its pill, out of the content's way, until
// the user opens it there.
constexpr std::array<const char*, 7> kKeepUncovered{"viewerBody", "flowCanvas",  "commandLogTable",         "sqlText",
                                                    "chartView",  "previewPane", "visualizationLivePreview"};
// Panels at the right edge whose own controls sit in the corner (the assistant's response
// buttons): the guide keeps to the left of them.
constexpr std::array<const char*, 1> kKeepBeside{"chatbotWindow"};

// The icon is drawn again in the colours of every theme switched to.
QToolButton* iconButton(const QString& icon, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    const auto paint = [b, icon] { b->setIcon(IconFont::icon(icon, Theme::instance().color(ColorRole::onSurface), 18)); };
    paint();
    QObject::connect(&Theme::instance(), &Theme::changed, b, paint);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

}  // namespace setup_guide_panel_detail

SetupGuidePanel::SetupGuidePanel(QWidget* host, int bottomOffset, ShellActions& actions)
    : QFrame(host), host_(host), bottomOffset_(bottomOffset), actions_(actions) {
    setObjectName(QStringLiteral("setupGuide"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // The panel floats over its host without a layout of the host's: it follows its own rows.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("setupGuideCard"));
    card_->setProperty("panel", QStringLiteral("card"));
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->setFixedWidth(250);
    card_->setMaximumHeight(300);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(14, 10, 10, 12);
    column->setSpacing(8);
    auto* title = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Setup guide"), card_);
    QFont bold = Theme::font(TextStyle::titleSmall);
    bold.setBold(true);
    heading->setFont(bold);
    title->addWidget(heading, 1);
    auto* minimize = setup_guide_panel_detail::iconButton(QStringLiteral("remove"), QStringLiteral("Minimize"), card_);
    minimize->setObjectName(QStringLiteral("setupGuideMinimize"));
    close_ = setup_guide_panel_detail::iconButton(QStringLiteral("close"), QStringLiteral("Close"), card_);
    close_->setObjectName(QStringLiteral("setupGuideClose"));
    title->addWidget(minimize);
    title->addWidget(close_);
    column->addLayout(title);
    bar_ = new QProgressBar(card_);
    bar_->setObjectName(QStringLiteral("setupGuideProgress"));
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(4);
    bar_->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(110,64,170,0.18); border-radius: 2px; }"
                                       "QProgressBar::chunk { background: #6E40AA; border-radius: 2px; }"));
    column->addWidget(bar_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(2);
    column->addLayout(rows_);
    stack->addWidget(card_);

    pill_ = new QPushButton(this);
    pill_->setObjectName(QStringLiteral("setupGuidePill"));
    static_cast<QPushButton*>(pill_)->setText(QStringLiteral("Setup guide"));
    static_cast<QPushButton*>(pill_)->setIcon(IconFont::icon(QStringLiteral("menu_book"), Qt::white, 18));
    // The expand arrow after the words; the padding keeps the text clear of it.
    pill_->setStyleSheet(QStringLiteral("QPushButton#setupGuidePill { padding-right: 30px; }"));
    auto* arrowRow = new QHBoxLayout(pill_);
    arrowRow->setContentsMargins(0, 0, 10, 0);
    arrowRow->addStretch(1);
    auto* arrow = new QLabel(pill_);
    arrow->setObjectName(QStringLiteral("setupGuidePillArrow"));
    arrow->setPixmap(IconFont::pixmap(QStringLiteral("expand_less"), Qt::white, 18));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrowRow->addWidget(arrow);
    pill_->hide();
    stack->addWidget(pill_);

    connect(minimize, &QToolButton::clicked, this, [this] { setMinimized(true); });
    connect(static_cast<QPushButton*>(pill_), &QPushButton::clicked, this, [this] { setMinimized(false); });
    connect(close_, &QToolButton::clicked, this, [this] {
        if (SetupGuideState::allResolved(settings_)) {
            emit dismissRequested();
        } else {
            emit closeForRunRequested();
        }
    });
    connect(&actions_, &ShellActions::availabilityChanged, this, &SetupGuidePanel::rebuild);
    connect(&Theme::instance(), &Theme::changed, this, &SetupGuidePanel::rebuild);
    host_->installEventFilter(this);
}

void SetupGuidePanel::setSettings(const AppSettings& settings) {
    settings_ = settings;
    setVisible(SetupGuideState::isShown(settings_) && !closedForRun_);
    rebuild();
    // Everything set up: the guide has nothing left to offer and closes for good.
    if (isVisible() && SetupGuideState::allDone(settings_)) {
        hide();
        QTimer::singleShot(0, this, [this] { emit dismissRequested(); });
    }
}

void SetupGuidePanel::setMinimized(bool minimized) {
    minimized_ = minimized;
    // Opened over content: the user wants it there, until that content goes.
    expandedOver_ = minimized ? nullptr : coveredContent();
    place();
}

bool SetupGuidePanel::isCollapsed() const { return !pill_->isHidden(); }

int SetupGuidePanel::rightEdge() const {
    namespace detail = setup_guide_panel_detail;
    int right = host_->width() - detail::kRightOffset;
    for (const char* name : detail::kKeepBeside) {
        for (QWidget* panel : host_->findChildren<QWidget*>(QLatin1String(name))) {
            panel->installEventFilter(const_cast<SetupGuidePanel*>(this));
            if (!panel->isVisible()) continue;
            const QRect area(panel->mapTo(host_, QPoint(0, 0)), panel->size());
            if (area.right() >= right - 1) right = std::min(right, area.left() - detail::kRightOffset);
        }
    }
    return right;
}

QWidget* SetupGuidePanel::coveredContent() const {
    namespace detail = setup_guide_panel_detail;
    const QSize card = card_->sizeHint().boundedTo(card_->maximumSize()).expandedTo(card_->minimumSize());
    const QRect spot(rightEdge() - card.width(), host_->height() - card.height() - bottomOffset_, card.width(),
                     card.height());
    for (const char* name : detail::kKeepUncovered) {
        for (QWidget* content : host_->findChildren<QWidget*>(QLatin1String(name))) {
            content->installEventFilter(const_cast<SetupGuidePanel*>(this));
            if (!content->isVisible()) continue;
            if (spot.intersects(QRect(content->mapTo(host_, QPoint(0, 0)), content->size()))) return content;
        }
    }
    return nullptr;
}

void SetupGuidePanel::closeForRun() {
    closedForRun_ = true;
    hide();
}

bool SetupGuidePanel::closeOffered() const { return !close_->isHidden(); }

double SetupGuidePanel::progress() const { return bar_->value() / 100.0; }

void SetupGuidePanel::rebuild() {
    while (auto* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& theme = Theme::instance();
    for (const auto& row : SetupGuideState::rows(settings_)) {
        const auto command = row.kind == SetupGuideState::RowKind::aiSettings ? ShellCommand::aiSettings
                                                                              : ShellCommand::aclSettings;
        auto* action = actions_.action(command);
        auto* button = new QPushButton(card_);
        button->setObjectName(QStringLiteral("setupRow_") + QString::fromLatin1(shellCommandInfo(command).key));
        button->setProperty("flat", true);
        const QString label = QString::fromStdString(row.label);
        // A row not needed is struck out and paler than the others, yet still readable in every theme.
        const QColor paler = withAlpha(theme.color(ColorRole::onSurface), 0.6);
        QString icon = QStringLiteral("radio_button_unchecked");
        QColor color = theme.color(ColorRole::onSurfaceVariant);
        if (row.done) {
            icon = QStringLiteral("check_circle");
            color = theme.color(ColorRole::success);
        } else if (row.notNeeded) {
            icon = QStringLiteral("block");
            color = paler;
        }
        button->setIcon(IconFont::icon(icon, color, 18));
        button->setText(label);
        QFont f = button->font();
        f.setStrikeOut(row.notNeeded && !row.done);
        button->setFont(f);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 8px; color: %1; }")
                                  .arg(Theme::css(row.notNeeded ? paler : theme.color(ColorRole::onSurface))));
        button->setEnabled(action->isEnabled());
        button->setToolTip(action->isEnabled() ? QString() : action->toolTip());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        rows_->addWidget(button);
    }
    bar_->setValue(static_cast<int>(SetupGuideState::progress(settings_) * 100));
    close_->setToolTip(SetupGuideState::allResolved(settings_) ? QStringLiteral("Close")
                                                               : QStringLiteral("Close until the next start"));
    place();
}

void SetupGuidePanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    place();
}

void SetupGuidePanel::place() {
    namespace detail = setup_guide_panel_detail;
    if (placing_) return;  // showing the card or the pill resizes the panel, which places it again
    placing_ = true;
    QWidget* covered = coveredContent();
    const bool pill = minimized_ || (covered && covered != expandedOver_.data());
    card_->setVisible(!pill);
    pill_->setVisible(pill);
    layout()->activate();
    // The pill over content sits in the strip below the card's offset (the main page's status
    // bar) when the strip is tall enough for it.
    int bottom = bottomOffset_;
    if (pill && covered && bottomOffset_ >= height() + detail::kClearGap) bottom = (bottomOffset_ - height()) / 2;
    QRect spot(rightEdge() - width(), host_->height() - height() - bottom, width(), height());
    for (const char* name : detail::kKeepClear) {
        for (QWidget* control : host_->findChildren<QWidget*>(QLatin1String(name))) {
            // Follows the control's own showing and moving from now on.
            control->installEventFilter(this);
            if (!control->isVisible()) continue;
            const QRect area(control->mapTo(host_, QPoint(0, 0)), control->size());
            if (spot.intersects(area)) spot.moveBottom(area.top() - detail::kClearGap);
        }
    }
    move(spot.topLeft());
    raise();
    placing_ = false;
}

bool SetupGuidePanel::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    const bool hostChange = watched == host_ && (type == QEvent::Resize || type == QEvent::Show);
    const bool controlChange = watched != host_ && (type == QEvent::Show || type == QEvent::Hide ||
                                                    type == QEvent::Move || type == QEvent::Resize);
    if (hostChange || controlChange) place();
    return QFrame::eventFilter(watched, event);
}

}  // namespace fernhollow::ui
