/*
 * Draws the start screen's pieces by hand: the backdrop, the brand mark, the action tiles and the
 * recent project rows. The constructors only store content and set size rules, while each
 * paintEvent works out its geometry, colours and text cuts afresh from the current size, plus
 * hovered() for the two button types. Both button types pin their height through sizeHint and a
 * fixed vertical policy, and the fixed pixel offsets in their painting rely on that height. Icons
 * and the mark are rendered for the widget's device pixel ratio.
 */
#include "ui/shell/start_screen_parts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <random>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// In field order: points, seed, line width, link distance, dot radius. Sparser layers link over
// longer distances (86 points at 105 px, 40 points at 220 px), so they still form a network.
const StartScreenBackground::Layer kLayers[] = {
    {86, 42, 0.65, 105, 1.0},
    {64, 137, 0.55, 165, 0.85},
    {40, 201, 0.45, 220, 0.7},
};

QFont lookFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

}  // namespace

StartScreenBackground::StartScreenBackground(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("startScreenBackground"));
    // Qt does not erase the widget before painting, so paintEvent has to cover every pixel; its
    // gradient fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Positions are drawn as fractions of the area and scaled afterwards, so a resize stretches the
// same pattern instead of scattering new points.
QVector<QPointF> StartScreenBackground::layerPoints(const Layer& layer, const QSizeF& size) {
    std::mt19937 generator(layer.seed);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    QVector<QPointF> points;
    points.reserve(layer.points);
    for (int i = 0; i < layer.points; ++i) {
        // Each draw advances the generator: one more draw, or another order, would change the
        // points that follow.
        const double x = fraction(generator);
        const double y = fraction(generator);
        points.append({x * size.width(), y * size.height()});
    }
    return points;
}

void StartScreenBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor(0x0B, 0x12, 0x26));
    gradient.setColorAt(0.55, QColor(0x11, 0x1D, 0x3B));
    gradient.setColorAt(1, QColor(0x0A, 0x2A, 0x4A));
    p.fillRect(rect(), gradient);

    for (const auto& layer : kLayers) {
        const auto points = layerPoints(layer, size());
        for (int i = 0; i < points.size(); ++i) {
            // Starting at i + 1 visits each pair once; a second pass over a translucent line would
            // brighten it. 86 points make 3655 pairs per paint, so the cost grows with the square
            // of the count.
            for (int j = i + 1; j < points.size(); ++j) {
                const QPointF d = points[i] - points[j];
                const qreal distance = std::hypot(d.x(), d.y());
                // This also keeps the fade factor below above zero.
                if (distance >= layer.linkDistance) continue;
                // Closer points get a stronger line: alpha 22 at distance 0, 14 at half the link
                // distance, and about 6 just short of it.
                const int alpha = qRound(((1 - distance / layer.linkDistance) * 0.065 + 0.022) * 255);
                p.setPen(QPen(QColor(255, 255, 255, alpha), layer.lineWidth));
                p.drawLine(points[i], points[j]);
            }
        }
        // Without this the dots would be outlined with the pen of the last link.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 14));
        for (const auto& point : points) p.drawEllipse(point, layer.dotRadius, layer.dotRadius);
    }

    p.save();
    // With the origin at the centre the text turns about the middle of the widget, and the
    // rectangle below is laid out around (0, 0). It is twice the widget's width to leave the large
    // letters room.
    p.translate(rect().center());
    p.rotate(-8);
    p.setPen(QColor(255, 255, 255, 10));
    p.setFont(lookFont(qMax(120, height() / 3), QFont::Black));
    p.drawText(QRect(-width(), -height() / 2, width() * 2, height()), Qt::AlignCenter, QStringLiteral("QXJ"));
    p.restore();
}

QPixmap brandMark(int size, qreal devicePixelRatio) {
    // The pixmap is allocated in device pixels but painted in logical ones: size 24 at ratio 2
    // gives 48 x 48 pixels, still addressed as 24 x 24.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined content, and the corners outside the rounded square must stay
    // see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0, QColor(0x2F, 0x9E, 0x6E));
    g.setColorAt(1, QColor(0x1E, 0x5F, 0xA8));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    // For size 24 the glyph is 15 px, and the integer halving puts it at offset 4.
    const int glyph = qRound(size * 0.62);
    p.drawPixmap((size - glyph) / 2, (size - glyph) / 2,
                 IconFont::pixmap(QStringLiteral("account_tree"), Qt::white, glyph, devicePixelRatio));
    return pm;
}

WelcomeActionTile::WelcomeActionTile(QString icon, QString title, QString subtitle, bool primary, QWidget* parent)
    : HoverButton(parent), icon_(std::move(icon)), subtitle_(std::move(subtitle)), primary_(primary) {
    setText(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WelcomeActionTile::sizeHint() const { return {320, 76}; }

void WelcomeActionTile::paintEvent(QPaintEvent*) {
    using namespace start_look;
    const bool hover = hovered();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 4 px margin holds the glow: its widest pen is 7.5 px, of which 3.75 px falls outside the
    // box.
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    if (primary_) {
        // The glow: a few widening translucent outlines.
        for (int i = 3; i >= 1; --i) {
            // The widest outline is the faintest: at rest i = 3 gives 7.5 px at opacity 0.03 and i
            // = 1 gives 2.5 px at 0.09, so the overlap is brightest at the edge.
            p.setPen(QPen(withAlpha(kAccent, (hover ? 0.16 : 0.09) / i), i * 2.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, 14, 14);
        }
    }
    const QColor fill = primary_ ? withAlpha(kAccent, hover ? 0.34 : 0.24) : withAlpha(Qt::white, hover ? 0.11 : 0.06);
    const QColor border = primary_ ? withAlpha(kAccent, hover ? 0.95 : 0.7) : withAlpha(Qt::white, hover ? 0.32 : 0.16);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 14, 14);

    const QRectF badge(box.left() + 14, box.center().y() - 22, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(primary_ ? withAlpha(kAccent, 0.9) : withAlpha(Qt::white, 0.12));
    p.drawRoundedRect(badge, 10, 10);
    // The 10 px inset leaves 24 px of the 44 px badge, matching the icon's size, so it is not
    // rescaled.
    p.drawPixmap(badge.toRect().adjusted(10, 10, -10, -10),
                 IconFont::pixmap(icon_, Qt::white, 24, devicePixelRatioF()));

    // A tile of a pair gives the arrow's room to its words: the whole tile is the button anyway.
    const bool arrowShown = box.width() >= 400;
    const qreal textLeft = badge.right() + 14;
    // A 320 px tile has a 312 px box and no arrow, which leaves 226 px for the text.
    const QRectF textBox(textLeft, box.top() + 12, box.right() - (arrowShown ? 44 : 14) - textLeft, box.height() - 24);
    p.setPen(hover ? Qt::white : kText);
    // A title a narrow tile cannot hold at its size steps down a little before it is cut.
    int titleSize = 15;
    p.setFont(lookFont(titleSize, QFont::DemiBold));
    // Tries 15, 14, 13 and 12 px and stops at the first that fits; at 12 px the title is elided
    // instead.
    while (titleSize > 12 && QFontMetrics(p.font()).horizontalAdvance(text()) > textBox.width())
        p.setFont(lookFont(--titleSize, QFont::DemiBold));
    // Measured after the loop, so the cut matches the size finally chosen.
    const QFontMetrics titleMetrics(p.font());
    // The title sits at the bottom of the upper half and the subtitle at the top of the lower one,
    // so they stay together around the middle.
    p.drawText(QRectF(textBox.left(), textBox.top(), textBox.width(), textBox.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
               titleMetrics.elidedText(text(), Qt::ElideRight, static_cast<int>(textBox.width())));
    p.setPen(hover ? kText : kDim);
    p.setFont(lookFont(12));
    const QFontMetrics subMetrics(p.font());
    p.drawText(QRectF(textBox.left(), textBox.center().y() + 3, textBox.width(), textBox.height() / 2),
               Qt::AlignLeft | Qt::AlignTop, subMetrics.elidedText(subtitle_, Qt::ElideRight, static_cast<int>(textBox.width())));

    if (!arrowShown) return;
    const QColor arrow = withAlpha(Qt::white, hover ? 1.0 : 0.55);
    p.drawPixmap(QPointF(box.right() - 36, box.center().y() - 10),
                 IconFont::pixmap(QStringLiteral("arrow_forward"), arrow, 20, devicePixelRatioF()));
}

WelcomeRecentProjectRow::WelcomeRecentProjectRow(WelcomeRecentEntry entry, QWidget* parent)
    : HoverButton(parent), entry_(std::move(entry)) {
    setText(QString::fromStdString(entry_.displayName));
    // The row shows only an elided folder, so the tooltip carries the full path.
    setToolTip(QString::fromStdString(entry_.path));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WelcomeRecentProjectRow::sizeHint() const { return {280, 62}; }

void WelcomeRecentProjectRow::paintEvent(QPaintEvent*) {
    using namespace start_look;
    const bool hover = hovered();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(Qt::white, 0.07));
        p.drawRoundedRect(box, 10, 10);
    }
    const bool acl = entry_.mode == AppMode::ACL_Analytics;
    const QRectF avatar(box.left() + 8, box.top() + 10, 24, 24);
    QPainterPath circle;
    circle.addEllipse(avatar);
    p.save();
    // The clip rounds off both square pictures; the restore below lifts it before the text is
    // drawn.
    p.setClipPath(circle);
    if (acl) {
        p.fillRect(avatar, QColor(0x64, 0x74, 0x8B));
        p.drawPixmap(avatar.toRect().adjusted(4, 4, -4, -4), IconFont::pixmap(QStringLiteral("description"), Qt::white, 16,
                                                                               devicePixelRatioF()));
    } else {
        p.drawPixmap(avatar.toRect(), brandMark(24, devicePixelRatioF()));
    }
    p.restore();

    const qreal left = avatar.right() + 10;
    const qreal width = box.right() - left - 8;
    const QString name = QString::fromStdString(entry_.displayName);
    const QString ext = QString::fromStdString(entry_.fileExtension());
    QFont nameFont = lookFont(13, QFont::DemiBold);
    QFont extFont = lookFont(13);
    const QFontMetrics nameMetrics(nameFont), extMetrics(extFont);
    const int extWidth = extMetrics.horizontalAdvance(ext);
    // The extension keeps its full width and the name gives way: with 226 px and a 40 px extension
    // the name gets 186. The floor of 0 covers an extension wider than the line.
    const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, qMax(0, static_cast<int>(width) - extWidth));
    const qreal lineTop = box.top() + 6;
    p.setFont(nameFont);
    p.setPen(hover ? Qt::white : kText);
    p.drawText(QPointF(left, lineTop + nameMetrics.ascent()), shownName);
    p.setFont(extFont);
    p.setPen(kDim);
    // Starts where the shortened name ends and uses the name font's ascent, so both parts share a
    // baseline.
    p.drawText(QPointF(left + nameMetrics.horizontalAdvance(shownName), lineTop + nameMetrics.ascent()), ext);

    QFont small = lookFont(11);
    const QFontMetrics smallMetrics(small);
    p.setFont(small);
    p.setPen(kDim);
    // Cutting in the middle keeps the start and the end of the folder path readable.
    p.drawText(QPointF(left, lineTop + 18 + smallMetrics.ascent()),
               smallMetrics.elidedText(QString::fromStdString(entry_.projectDirectory()), Qt::ElideMiddle,
                                       static_cast<int>(width)));
    p.setPen(withAlpha(kDim, 0.8));
    p.drawText(QPointF(left, lineTop + 34 + smallMetrics.ascent()), QString::fromStdString(entry_.relativeTime));
}

}  // namespace fernhollow::ui
