/*
 * Fills the workspace with one of three pages: a plain hint, a list of action links, or a welcome
 * with two large cards. BlankViewModel picks the page from the mode, whether a project is open and
 * whether it has tables. refresh() throws the old page away and builds a new one, since colours
 * and the enabled state of actions are read while building. State changes rebuild only when the
 * choice differs, while theme and availability changes rebuild regardless. Links and cards trigger
 * the shared ShellActions, so they hold no command logic of their own.
 */
#include "ui/shell/blank_workspace_view.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>

#include "core/shell/blank_view_model.h"
#include "core/shell/main_page_state.h"
#include "ui/shell/hover_button.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// Opacity goes into the colour's alpha before the glyph is drawn. The parent's pixel ratio keeps
// the glyph sharp on scaled screens.
QLabel* iconLabel(const QString& name, int size, qreal opacity, QWidget* parent) {
    auto* l = new QLabel(parent);
    QColor c = Theme::instance().color(ColorRole::onSurface);
    c.setAlphaF(static_cast<float>(opacity));
    l->setPixmap(IconFont::pixmap(name, c, size, parent->devicePixelRatioF()));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLabel* text(const QString& s, TextStyle style, QWidget* parent, bool secondary = false) {
    auto* l = new QLabel(s, parent);
    l->setFont(Theme::font(style));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    if (secondary) l->setProperty("textRole", QStringLiteral("secondary"));
    return l;
}

// One sentence whose "clicking here" runs the action; only the phrase reacts.
QLabel* actionLink(const QString& sentence, QAction* action, QWidget* parent) {
    const auto parts = BlankViewModel::splitLink(sentence.toStdString());
    auto* l = new QLabel(parent);
    // Swaps the "action_" prefix for "link_", so an action named action_x gives link_x. The cut is
    // by length, so the action's name must start with that prefix.
    l->setObjectName(QStringLiteral("link_") + action->objectName().mid(QStringLiteral("action_").size()));
    l->setFont(Theme::font(TextStyle::bodyLarge));
    l->setAlignment(Qt::AlignCenter);
    l->setTextFormat(Qt::RichText);
    // The label shows rich text, so each part is escaped to keep characters such as < or & from
    // being read as markup.
    const QString before = QString::fromStdString(parts.before).toHtmlEscaped();
    const QString phrase = QString::fromStdString(parts.phrase).toHtmlEscaped();
    const QString after = QString::fromStdString(parts.after).toHtmlEscaped();
    // Without a phrase there is nothing to click, so the sentence stays plain text.
    if (phrase.isEmpty()) {
        l->setText(before);
    } else if (action->isEnabled()) {
        // The colour and phrase go into one arg() call, which fills both places in a single pass,
        // so a % in the phrase is not taken for a marker. The href value is not read anywhere; it
        // only makes the phrase a link.
        l->setText(before + QStringLiteral("<a href=\"run\" style=\"color:%1; font-weight:600;\">%2</a>")
                                .arg(Theme::css(Theme::instance().color(ColorRole::primary)), phrase) +
                   after);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        QObject::connect(l, &QLabel::linkActivated, action, [action] { action->trigger(); });
    } else {
        // A disabled action leaves the whole sentence as greyed text, with the action's tooltip on
        // it. The state is read once here; availabilityChanged rebuilds the page when it may have
        // changed.
        l->setText(before + phrase + after);
        l->setToolTip(action->toolTip());
        l->setEnabled(false);
    }
    return l;
}

// A card with an icon, title, description and "Click here"; the whole card runs the action.
class ChoiceCard : public HoverButton {
public:
    // The title is stored as the button's text, which paintEvent() reads back, while the
    // description is only painted. Enabled state and tooltip are copied from the action at this
    // moment, as in actionLink().
    ChoiceCard(QString icon, QString title, QString description, QAction* action, QWidget* parent)
        : HoverButton(parent), icon_(std::move(icon)), description_(std::move(description)) {
        setText(title);
        setObjectName(QStringLiteral("card_") + action->objectName().mid(QStringLiteral("action_").size()));
        setMinimumHeight(196);
        setMinimumWidth(240);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setEnabled(action->isEnabled());
        setToolTip(action->isEnabled() ? QString() : action->toolTip());
        connect(this, &QAbstractButton::clicked, action, [action] { action->trigger(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& theme = Theme::instance();
        const bool hover = hovered();
        const QColor primary = theme.color(ColorRole::primary);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by 2 so that the border, up to 1.5 wide on hover, is not cut off at the widget's
        // edge.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        QColor fill = theme.color(ColorRole::surface);
        // Hovering mixes 8% of the primary colour into the surface, channel by channel: a surface
        // value of 1.0 and a primary value of 0.5 give 0.96.
        if (hover) fill = QColor::fromRgbF(fill.redF() * 0.92f + primary.redF() * 0.08f, fill.greenF() * 0.92f + primary.greenF() * 0.08f,
                                           fill.blueF() * 0.92f + primary.blueF() * 0.08f);
        p.setPen(QPen(hover ? primary : theme.color(ColorRole::outlineVariant), hover ? 1.5 : 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, 12, 12);
        QColor tint = primary;
        tint.setAlphaF(0.14f);
        const QRectF badge(box.left() + 20, box.top() + 20, 44, 44);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(badge, 10, 10);
        const QColor iconColor = isEnabled() ? primary : theme.disabledTextColor();
        // Taking 10 off each side of the 44-pixel badge leaves 24, the size the icon is drawn at.
        p.drawPixmap(badge.toRect().adjusted(10, 10, -10, -10), IconFont::pixmap(icon_, iconColor, 24, devicePixelRatioF()));
        // The badge ends 64 below the top of the box, so the title starts at 76 and the
        // description, 28 further down, at 104.
        const QRectF textBox(box.left() + 20, badge.bottom() + 12, box.width() - 40, box.height());
        p.setPen(isEnabled() ? theme.color(ColorRole::onSurface) : theme.disabledTextColor());
        QFont title = Theme::font(TextStyle::titleMedium);
        title.setBold(true);
        p.setFont(title);
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, text());
        p.setPen(isEnabled() ? theme.color(ColorRole::onSurfaceVariant) : theme.disabledTextColor());
        p.setFont(Theme::font(TextStyle::bodyMedium));
        p.drawText(textBox.adjusted(0, 28, 0, -80), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, description_);
        // A disabled card stops here and shows no "Click here" or arrow.
        if (!isEnabled()) return;
        p.setPen(primary);
        QFont link = Theme::font(TextStyle::titleSmall);
        p.setFont(link);
        // Text drawn at a point sits with its baseline there, so the arrow starts 14 higher to
        // line up with the words. On hover it moves 3 pixels to the right.
        const QPointF foot(box.left() + 20, box.bottom() - 20);
        p.drawText(foot, QStringLiteral("Click here"));
        const int advance = QFontMetrics(link).horizontalAdvance(QStringLiteral("Click here"));
        p.drawPixmap(QPointF(foot.x() + advance + (hover ? 9 : 6), foot.y() - 14),
                     IconFont::pixmap(QStringLiteral("arrow_forward"), primary, 18, devicePixelRatioF()));
    }
private:
    QString icon_;
    QString description_;
};

// "OR" in a small pill between two lines.
class OrDivider : public QWidget {
public:
    explicit OrDivider(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("orDivider")); }
    void setVertical(bool vertical) {
        vertical_ = vertical;
        setFixedSize(vertical ? QSize(40, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 32));
        // setFixedSize() raises the minimum height along with the maximum, so it is lowered again
        // to let the divider stretch from 120 upwards beside the cards.
        if (vertical) setMinimumHeight(120);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& theme = Theme::instance();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme.color(ColorRole::outlineVariant), 1));
        const QPointF c = QRectF(rect()).center();
        // The pill is 36 by 22 around the centre, and its radius of 11 rounds the ends fully.
        // Lines stop 4 short of it and 8 from the edge: at a height of 196 the pill spans 87 to
        // 109, and the lines run 8 to 83 and 113 to 188.
        const QRectF pill(c.x() - 18, c.y() - 11, 36, 22);
        if (vertical_) {
            p.drawLine(QPointF(c.x(), 8), QPointF(c.x(), pill.top() - 4));
            p.drawLine(QPointF(c.x(), pill.bottom() + 4), QPointF(c.x(), height() - 8));
        } else {
            p.drawLine(QPointF(8, c.y()), QPointF(pill.left() - 4, c.y()));
            p.drawLine(QPointF(pill.right() + 4, c.y()), QPointF(width() - 8, c.y()));
        }
        p.setBrush(theme.color(ColorRole::surfaceVariant));
        p.drawRoundedRect(pill, 11, 11);
        p.setPen(theme.color(ColorRole::onSurfaceVariant));
        QFont f = Theme::font(TextStyle::bodySmall);
        f.setBold(true);
        p.setFont(f);
        p.drawText(pill, Qt::AlignCenter, QStringLiteral("OR"));
    }

private:
    bool vertical_ = true;
};

// Centres the content with stretches on all four sides. Its factor of 100 against 1 gives it
// nearly all the width until maxWidth is reached, and the rest then goes to the sides. Content may
// arrive without a parent: it gets the page as parent when the row joins the outer layout.
QWidget* centred(QWidget* content, int maxWidth, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    content->setMaximumWidth(maxWidth);
    row->addWidget(content, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    return page;
}

}  // namespace

BlankWorkspaceView::BlankWorkspaceView(MainPageState& state, ShellActions& actions, QWidget* parent)
    : QWidget(parent), state_(state), actions_(actions) {
    setObjectName(QStringLiteral("blankWorkspace"));
    setProperty("panel", QStringLiteral("surface"));
    // A plain QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);
    // Rebuilds only when the choice of page changes, so other state changes leave the page and its
    // widgets alone.
    listenerId_ = state_.addListener([this] {
        const auto content = static_cast<int>(BlankViewModel::contentFor(state_.mode(), state_.projectDbPath().has_value(),
                                                                         state_.hasProjectTables()));
        if (content != shownContent_) refresh();
    });
    // These two rebuild even for the same content, because the page holds copies of action states
    // and theme colours.
    connect(&actions_, &ShellActions::availabilityChanged, this, &BlankWorkspaceView::refresh);
    connect(&Theme::instance(), &Theme::changed, this, &BlankWorkspaceView::refresh);
    refresh();
}

// The listener captures this, so it must go before the view does; the state therefore has to
// outlive the view.
BlankWorkspaceView::~BlankWorkspaceView() { state_.removeListener(listenerId_); }

QString BlankWorkspaceView::contentName() const { return pages_->currentWidget() ? pages_->currentWidget()->objectName() : QString(); }

// Only the empty project page has cards, so the answer is false on the other two.
bool BlankWorkspaceView::cardsSideBySide() const { return cards_ && cards_->direction() == QBoxLayout::LeftToRight; }

// Replaces the page on show. The old one is deleted later, not at once, because a click inside it
// can trigger an action that leads back here while the clicked widget is still handling its event.
void BlankWorkspaceView::refresh() {
    const auto content = BlankViewModel::contentFor(state_.mode(), state_.projectDbPath().has_value(), state_.hasProjectTables());
    shownContent_ = static_cast<int>(content);
    while (pages_->count() > 0) {
        auto* w = pages_->widget(0);
        pages_->removeWidget(w);
        w->deleteLater();
    }
    // Both point into the page just removed. Only buildEmptyProject() sets them again, and
    // resizeEvent() takes a null cards_ to mean there is nothing to arrange.
    cards_ = nullptr;
    orDivider_ = nullptr;
    QWidget* page = nullptr;
    switch (content) {
        case BlankViewModel::Content::generalHint: page = buildGeneralHint(); break;
        case BlankViewModel::Content::gettingStarted: page = buildGettingStarted(); break;
        case BlankViewModel::Content::emptyProjectWelcome: page = buildEmptyProject(); break;
    }
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
    // The view's own size has not changed, so Qt sends no resize event; this call arranges the new
    // cards for the current width.
    QResizeEvent resize(size(), size());
    resizeEvent(&resize);
}

QWidget* BlankWorkspaceView::buildGeneralHint() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    column->addWidget(iconLabel(QStringLiteral("dashboard"), 72, 0.25, content));
    column->addWidget(text(QStringLiteral("Select a view to get started"), TextStyle::titleLarge, content));
    column->addWidget(text(QStringLiteral("Open a Flow, Table, Script, or Log from the sidebar"), TextStyle::bodyMedium,
                           content, true));
    auto* page = centred(content, 760, pages_);
    // contentName() reports this object name, so each builder gives its page a different one.
    page->setObjectName(QStringLiteral("generalHint"));
    return page;
}

QWidget* BlankWorkspaceView::buildGettingStarted() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(12);
    column->addWidget(iconLabel(QStringLiteral("dashboard"), 64, 0.5, content));
    column->addWidget(text(QStringLiteral("Choose what to do next"), TextStyle::headlineSmall, content));
    column->addSpacing(8);
    const std::pair<const char*, ShellCommand> links[] = {
        {"Add new tables by clicking here.", ShellCommand::newTable},
        {"Add a script by clicking here.", ShellCommand::newSqlScript},
        {"Add a new flow by clicking here.", ShellCommand::newVisualFlow},
        {"View the log by clicking here.", ShellCommand::viewCommandLog},
        {"Get AI assistance by clicking here.", ShellCommand::openAiExplorer},
    };
    // Each row becomes a link or greyed text, depending on whether its action is enabled now.
    for (const auto& [sentence, command] : links) {
        column->addWidget(actionLink(QString::fromUtf8(sentence), actions_.action(command), content));
    }
    auto* page = centred(content, 760, pages_);
    page->setObjectName(QStringLiteral("gettingStarted"));
    return page;
}

QWidget* BlankWorkspaceView::buildEmptyProject() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    auto* badge = new QLabel(content);
    {
        const int size = 72;
        // Sized in device pixels but painted in logical ones: at a ratio of 2 the pixmap is 144
        // wide, while the code below still works with 72.
        QPixmap pm(QSize(size, size) * devicePixelRatioF());
        pm.setDevicePixelRatio(devicePixelRatioF());
        // A new pixmap's contents are undefined, so it is cleared before the circle is drawn.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = Theme::instance().color(ColorRole::primary);
        QRadialGradient g(size / 2.0, size / 2.0, size / 2.0);
        QColor inner = primary, outer = primary;
        inner.setAlphaF(0.35f);
        outer.setAlphaF(0.08f);
        g.setColorAt(0, inner);
        g.setColorAt(1, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(0, 0, size, size));
        // An offset of 18 centres the 36-pixel icon in the 72-pixel circle.
        p.drawPixmap(18, 18, IconFont::pixmap(QStringLiteral("insert_chart"), primary, 36, devicePixelRatioF()));
        // Painting has to end before the label takes the pixmap.
        p.end();
        badge->setPixmap(pm);
        badge->setAlignment(Qt::AlignCenter);
    }
    column->addWidget(badge);
    auto* heading = text(QStringLiteral("Welcome to Fernhollow"), TextStyle::headlineSmall, content);
    column->addWidget(heading);
    column->addWidget(text(QStringLiteral("To get started, choose a path"), TextStyle::bodyLarge, content, true));
    column->addSpacing(12);
    auto* cardsHost = new QWidget(content);
    // The direction is only a starting value; resizeEvent() sets the real one. Both cards have a
    // stretch of 1 and so share the space equally, with the divider between them taking none of
    // it.
    cards_ = new QBoxLayout(QBoxLayout::LeftToRight, cardsHost);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(12);
    cards_->addWidget(new ChoiceCard(QStringLiteral("table_chart"), QStringLiteral("Load your first table"),
                                     QStringLiteral("Import spreadsheets, databases, and other data sources."),
                                     actions_.action(ShellCommand::newTable), cardsHost),
                      1);
    auto* divider = new OrDivider(cardsHost);
    // Kept for resizeEvent(), which casts it back to OrDivider without a check, so nothing of
    // another type may be stored here.
    orDivider_ = divider;
    cards_->addWidget(divider);
    cards_->addWidget(new ChoiceCard(QStringLiteral("route"), QStringLiteral("Build your first flow"),
                                     QStringLiteral("Follow a step-by-step guide to create your first analysis."),
                                     actions_.action(ShellCommand::buildFirstAnalysis), cardsHost),
                      1);
    column->addWidget(cardsHost);
    auto* page = centred(content, 860, pages_);
    page->setObjectName(QStringLiteral("emptyProjectWelcome"));
    return page;
}

void BlankWorkspaceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!cards_) return;
    // Works out the room for the cards from the view's width: 48 is the two side margins of 24,
    // and 860 the limit buildEmptyProject() passes to centred(). A width of 800 gives 752, and
    // 1000 gives 860.
    const int available = qMin(860, width() - 48);
    const bool side = available >= BlankViewModel::kCardsSideBySideWidth;
    cards_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The divider turns with the layout: upright between cards side by side, flat between stacked
    // ones.
    static_cast<OrDivider*>(orDivider_)->setVertical(side);
}

}  // namespace fernhollow::ui
