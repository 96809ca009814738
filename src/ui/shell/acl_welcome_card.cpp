/*
 * Builds a centred welcome card whose buttons call back to the host, and keeps its icon and text
 * sizes in step with the host's height. Construction makes the widgets, and restyle() then puts
 * colours and sizes on them, both there and on a theme change. A resize sets the card's width and
 * restyles when sizesFor() gives new values. The backdrop colour decides how much of the widget
 * counts: while it is invalid a mask cuts the widget down to the card, and once valid the whole
 * area is painted.
 */
#include "ui/shell/acl_welcome_card.h"

#include <algorithm>
#include <cmath>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

QPushButton* welcomeButton(const QString& text, const QString& glyph, const char* objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setIcon(IconFont::icon(glyph, Theme::instance().color(ColorRole::onPrimary)));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

AclWelcomeCard::AclWelcomeCard(std::function<void()> select, std::function<void()> recent, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("aclWelcome"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("aclWelcomeCard"));
    card_->setMaximumWidth(kMaxWidth);
    // Maximum makes the size hint the tallest the card gets, so spare height goes to the stretches
    // above and below and keeps it centred.
    card_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(40, 32, 40, 32);
    column->setSpacing(12);
    icon_ = new QLabel(card_);
    icon_->setObjectName(QStringLiteral("aclWelcomeIcon"));
    icon_->setAlignment(Qt::AlignCenter);
    column->addWidget(icon_);
    title_ = new QLabel(QStringLiteral("Welcome to Fernhollow"), card_);
    title_->setObjectName(QStringLiteral("aclWelcomeTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);
    line_ = new QLabel(QStringLiteral("To get started, select an ACL project file"), card_);
    line_->setObjectName(QStringLiteral("aclWelcomeLine"));
    line_->setAlignment(Qt::AlignCenter);
    line_->setWordWrap(true);
    column->addWidget(line_);
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    QPushButton* choose =
        welcomeButton(QStringLiteral("Select ACL Project"), QStringLiteral("folder_open"), "welcomeSelectAclProject", card_);
    connect(choose, &QPushButton::clicked, this, [select = std::move(select)] {
        if (select) select();
    });
    buttons->addWidget(choose);
    // An empty callback leaves this button out, so the lambda needs no check, unlike the one for
    // select.
    if (recent) {
        QPushButton* recentButton =
            welcomeButton(QStringLiteral("Recent ACL Projects"), QStringLiteral("history"), "welcomeRecentAclProjects", card_);
        connect(recentButton, &QPushButton::clicked, this, [recent = std::move(recent)] { recent(); });
        buttons->addWidget(recentButton);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    outer->addStretch(1);
    outer->addWidget(card_, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    // Only the card takes the pointer: laid over a canvas, the rest of it stays in use.
    card_->installEventFilter(this);
    connect(&Theme::instance(), &Theme::changed, this, [this] { restyle(); });
    // Runs last because it writes to the card, icon and both labels, which must exist by then.
    restyle();
}

AclWelcomeCard::Sizes AclWelcomeCard::sizesFor(int height) {
    const double factor = std::clamp(height / 600.0, 0.7, 1.2);
    const auto scaled = [factor](double base, int low, int high) {
        return std::clamp(static_cast<int>(std::lround(base * factor)), low, high);
    };
    return {factor, scaled(64, 48, 80), scaled(24, 18, 28), scaled(16, 14, 18)};
}

void AclWelcomeCard::setBackdrop(const QColor& colour) {
    backdrop_ = colour;
    // An earlier mask would clip the backdrop to the card's rectangle, so it goes; eventFilter()
    // sets no new one while the colour is valid.
    clearMask();
    update();
}

void AclWelcomeCard::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!backdrop_.isValid()) return;
    QPainter painter(this);
    painter.fillRect(rect(), backdrop_);
}

void AclWelcomeCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // As wide as the room allows, up to the card's width, so the title stays on one line.
    card_->setFixedWidth(std::max(0, std::min(kMaxWidth, event->size().width() - 48)));
    // Below 420 and above 720 the factor stays at its limit, so resizing within those ranges
    // restyles nothing.
    const Sizes next = sizesFor(event->size().height());
    if (next.icon != sizes_.icon || next.title != sizes_.title || next.line != sizes_.line || next.factor != sizes_.factor)
        restyle();
}

// A mask limits both painting and pointer input, so it has to follow the card whenever the layout
// moves or resizes it. The event is only observed and still reaches the card.
bool AclWelcomeCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == card_ && !backdrop_.isValid() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        setMask(QRegion(card_->geometry()));
    return QWidget::eventFilter(watched, event);
}

void AclWelcomeCard::restyle() {
    sizes_ = sizesFor(height());
    const auto& theme = Theme::instance();
    // The selector names the card because QLabel derives from QFrame: a bare QFrame rule would
    // draw the border round the labels too.
    card_->setStyleSheet(QStringLiteral("QFrame#aclWelcomeCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                             .arg(Theme::css(theme.color(ColorRole::card)), Theme::css(theme.color(ColorRole::outlineVariant))));
    icon_->setPixmap(IconFont::pixmap(QStringLiteral("folder_open"), theme.color(ColorRole::primary), sizes_.icon));
    QFont title = Theme::font(TextStyle::headlineSmall);
    title.setPixelSize(sizes_.title);
    title.setBold(true);
    title_->setFont(title);
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(theme.color(ColorRole::onSurface))));
    QFont line = Theme::font(TextStyle::bodyLarge);
    line.setPixelSize(sizes_.line);
    line_->setFont(line);
    line_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(theme.color(ColorRole::onSurfaceVariant))));
}

}  // namespace fernhollow::ui
