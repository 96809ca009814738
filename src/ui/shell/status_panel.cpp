/*
 * Turns the main page's state into one line of rich text in a single label. showState() takes the
 * content from StatusBarModel, builds the HTML piece by piece with span() and link(), and replaces
 * the label's whole text, so nothing carries over from the previous state. Clicks travel the other
 * way: the label reports the link's key, and the panel passes it on as its own signal.
 */
#include "ui/shell/status_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>

#include "core/shell/status_bar_model.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// Most colours have a lighter shade for the dark theme; teal is the same in both, and secondary
// comes from the theme. A value outside the listed cases falls through to the onSurface colour.
QColor valueColor(StatusBarContent::ValueColor color) {
    using V = StatusBarContent::ValueColor;
    const auto& theme = Theme::instance();
    const bool dark = theme.isDark();
    switch (color) {
        case V::purple: return dark ? QColor(0xCE, 0x93, 0xD8) : QColor(0x8E, 0x24, 0xAA);
        case V::green: return dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32);
        case V::blue: return dark ? QColor(0x90, 0xCA, 0xF9) : QColor(0x15, 0x65, 0xC0);
        case V::orange: return dark ? QColor(0xFF, 0xB7, 0x4D) : QColor(0xEF, 0x6C, 0x00);
        case V::teal: return QColor::fromRgb(0x00897B);
        case V::secondary: return theme.color(ColorRole::secondary);
        case V::red: return dark ? QColor(0xEF, 0x9A, 0x9A) : QColor(0xC6, 0x28, 0x28);
    }
    return theme.color(ColorRole::onSurface);
}

// The text is escaped, so a name such as A<B shows as typed. It is also filled in last, so a "%1"
// inside it is not taken for a place marker.
QString span(const QString& text, const QColor& color, int weight) {
    return QStringLiteral("<span style=\"color:%1; font-weight:%2;\">%3</span>")
        .arg(color.name(QColor::HexArgb))
        .arg(weight)
        .arg(text.toHtmlEscaped());
}

// The key becomes the href and comes back unchanged as the argument of linkActivated. The joint
// arg() call fills all three markers in one pass, so a "%3" in a value stays as it is.
QString link(const StatusBarContent::Link& link) {
    return QStringLiteral("<a href=\"%1\" style=\"color:%2; font-weight:600; text-decoration:underline;\">%3</a>")
        .arg(QString::fromStdString(link.key), valueColor(link.color).name(QColor::HexArgb),
             QString::fromStdString(link.text).toHtmlEscaped());
}

// Adds the quotes only; callers pass the result to span(), which does the escaping.
QString quoted(const std::string& value) { return QStringLiteral("\"") + QString::fromStdString(value) + QStringLiteral("\""); }

}  // namespace

StatusPanel::StatusPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusPanel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("statusText"));
    label_->setTextFormat(Qt::RichText);
    label_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The keys are not web addresses: with external opening on, the label would try to open them
    // instead of emitting linkActivated.
    label_->setOpenExternalLinks(false);
    connect(label_, &QLabel::linkActivated, this, &StatusPanel::linkActivated);
    QFont f = label_->font();
    f.setPixelSize(13);
    label_->setFont(f);
    row->addWidget(label_);
    // The stretch holds everything to the left and must stay the last item, because
    // addTrailingWidget() inserts just before it.
    row->addStretch(1);
}

void StatusPanel::showState(const MainPageState& state, const std::optional<std::string>& visualizationName) {
    const auto& theme = Theme::instance();
    const auto content = StatusBarModel::content(state, visualizationName);
    const QColor projectColor = theme.isDark() ? theme.color(ColorRole::onSurface) : QColor(Qt::black);
    QString html = content.projectLink
                       ? link(*content.projectLink)
                       : span(QString::fromStdString(content.projectLabel) + QStringLiteral(": "), projectColor, 700) +
                             span(quoted(content.projectValue), projectColor, 700);
    QColor separator = theme.color(ColorRole::onSurface);
    separator.setAlphaF(0.35f);
    // HTML collapses runs of spaces, so the double ones become non-breaking. The replacement runs
    // over the finished markup, where only the text holds double spaces.
    const QString bar = span(QStringLiteral("  |  "), separator, 400).replace(QStringLiteral("  "), QStringLiteral("&nbsp;&nbsp;"));
    // The link and the context are tested separately, so both can appear, each behind its own bar.
    if (content.contextLink) html += bar + link(*content.contextLink);
    if (content.context) {
        html += bar;
        const QColor secondary = theme.color(ColorRole::onSurfaceVariant);
        const QColor value = valueColor(content.context->color);
        if (content.context->value) {
            html += span(QString::fromStdString(content.context->label) + QStringLiteral(": "), secondary, 500) +
                    span(quoted(*content.context->value), value, 600);
        } else {
            // Without a value the label itself takes the value colour, in italics and without a
            // colon.
            html += QStringLiteral("<i>") + span(QString::fromStdString(content.context->label), value, 600) +
                    QStringLiteral("</i>");
        }
    }
    label_->setText(html);
}

void StatusPanel::addTrailingWidget(QWidget* widget) {
    auto* row = static_cast<QHBoxLayout*>(layout());
    // With only the label and the stretch the count is 2, so the first widget goes to index 1 and
    // the next to index 2: they keep the order in which they were added.
    row->insertWidget(row->count() - 1, widget, 0, Qt::AlignVCenter);  // before the stretch
}

QString StatusPanel::plainText() const {
    // Parsing the label's HTML again drops the tags and resolves the entities, leaving the words
    // as displayed.
    QTextDocument doc;
    doc.setHtml(label_->text());
    return doc.toPlainText();
}

}  // namespace fernhollow::ui
