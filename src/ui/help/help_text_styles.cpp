/*
 * Builds modal help pages from a flat list of items. openHelpPage walks the list in order and
 * appends each item to one scrolling column, and a tasks item hands that column to
 * addTaskHelpSection, which adds a row for every ribbon task that has help text. All wording goes
 * through textLabel, so wrapping, mouse selection and colour are decided in one place. The colour
 * is written into a label's style sheet when the label is built, so an open page keeps the theme
 * colour it started with.
 */
#include "ui/help/help_text_styles.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/flow_canvas/task_help.h"
#include "core/flow_canvas/task_palette.h"
#include "ui/canvas/task_tile_painter.h"
#include "ui/dialogs/outside_click_closer.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace help_text_styles_detail {

// Starts from the theme's body font, so the family follows the theme, and overrides only size,
// weight and slant. Weights come in as plain numbers on Qt's scale, where 400 is normal and 700 is
// bold, hence the cast to the enum.
QFont sized(int pixelSize, int weight, bool italic = false) {
    QFont font = Theme::font(TextStyle::bodyMedium);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    return font;
}

// Plain text is the default so that a "<" or "&" in help wording shows as written instead of being
// read as markup. A caller that passes Qt::RichText has to escape its parts first, as
// helpBulletLine does.
QLabel* textLabel(const QString& text, const QFont& font, QWidget* parent, Qt::TextFormat format = Qt::PlainText) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(format);
    label->setWordWrap(true);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(helpTextColor())));
    return label;
}

// The task type's glyph on a square of its colour.
QLabel* taskIcon(const std::string& name, QWidget* parent) {
    constexpr int kSize = 36;
    const PaletteEntry* entry = TaskPalette::find(name);
    // The pixmap is sized in device pixels and then told its ratio, so the painting below keeps
    // working in 36 by 36 logical units. At a ratio of 2 it holds 72 by 72 pixels and stays sharp.
    const qreal ratio = parent->devicePixelRatioF();
    QPixmap pixmap(QSize(kSize, kSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so the corners outside the rounded square must be
    // cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A name the palette does not know still gets a square, in the theme's primary colour and
    // without a glyph.
    painter.setBrush(entry ? QColor::fromRgba(entry->color) : Theme::instance().color(ColorRole::primary));
    painter.drawRoundedRect(QRectF(0, 0, kSize, kSize), 6, 6);
    if (entry)
        TaskTilePainter::paintTypeIcon(painter, QRectF(6, 6, kSize - 12, kSize - 12), qs(name), qs(entry->icon), Qt::white);
    // Painting has to end before the pixmap is handed to the label, because a pixmap should not be
    // copied while a painter is active on it.
    painter.end();
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(kSize, kSize);
    return label;
}

}  // namespace help_text_styles_detail

QColor helpTextColor() { return Theme::instance().color(ColorRole::onSurface); }
QFont helpBodyFont() { return help_text_styles_detail::sized(14, 400); }
QFont helpSectionTitleFont() { return help_text_styles_detail::sized(16, 700); }
QFont helpSubSectionTitleFont() { return help_text_styles_detail::sized(14, 600); }
QFont helpBoldInlineFont() { return help_text_styles_detail::sized(14, 700); }

// Both parts are escaped because the label is rich text. They go into a single arg call so that a
// "%2" inside the lead stays as written, where chained calls would replace it.
QLabel* helpBulletLine(const QString& text, const QString& lead, QWidget* parent) {
    auto* label = help_text_styles_detail::textLabel(
        QStringLiteral("\u2022 <b>%1</b>%2").arg(lead.toHtmlEscaped(), text.toHtmlEscaped()), helpBodyFont(), parent,
        Qt::RichText);
    label->setContentsMargins(0, 0, 0, 4);
    return label;
}

void addTaskHelpSection(QVBoxLayout* column, AppMode mode, QWidget* parent) {
    using namespace help_text_styles_detail;
    column->addSpacing(14);
    auto* title = textLabel(QStringLiteral("Tasks"), helpSectionTitleFont(), parent);
    title->setObjectName(QStringLiteral("helpTasksTitle"));
    column->addWidget(title);
    column->addSpacing(4);
    column->addWidget(textLabel(QStringLiteral("The task ribbon above the workspace lists task types in the order below. Drag a "
                                               "task onto the flow canvas, connect it to upstream tables, then double-click (or "
                                               "right-click \u2192 Edit Task) to configure it."),
                                helpBodyFont(), parent));
    column->addSpacing(10);
    for (const std::string& name : ribbonTaskOrderVisible(mode)) {
        const TaskHelpEntry* entry = taskHelpFor(name);
        // A ribbon task without a help entry is left out of the page altogether, with no empty row
        // in its place.
        if (!entry) continue;
        auto* row = new QWidget(parent);
        row->setObjectName(QStringLiteral("helpTaskRow"));
        // All rows share one object name, so the task name is kept as a property to tell them
        // apart.
        row->setProperty("taskName", qs(name));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(taskIcon(name, row), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(qs(name), sized(15, 700), row));
        auto* description = textLabel(qs(entry->textFor(mode)), sized(14, 400), row);
        description->setObjectName(QStringLiteral("helpTaskText"));
        texts->addWidget(description);
        texts->addWidget(textLabel(QStringLiteral("Example: ") + QString::fromUtf8(entry->example), sized(14, 400, true), row));
        // The stretch of 1 gives the texts all the width the fixed-size icon leaves, which is what
        // they wrap to.
        line->addLayout(texts, 1);
        column->addWidget(row);
        column->addSpacing(10);
    }
}

// Returns as soon as the page is on screen, since open() does not wait for an answer. The dialog
// deletes itself on closing, so the returned pointer must not be used after that. The context must
// not be null: its window becomes the parent.
QDialog* openHelpPage(QWidget* context, const HelpPageLook& look, const std::vector<HelpItem>& items,
                      std::function<void()> closed) {
    using namespace help_text_styles_detail;
    using Kind = HelpItem::Kind;
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(look.objectName);
    dialog->setWindowTitle(look.title);
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(24, 20, 24, 16);
    auto* title = textLabel(look.title, sized(look.titleSize, 700), dialog);
    title->setObjectName(QStringLiteral("helpTitle"));
    outer->addWidget(title);

    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("helpScroll"));
    scroll->setFixedSize(look.bodyWidth, look.bodyHeight);
    // With a resizable body and no horizontal bar, the column takes the viewport's width and long
    // lines wrap instead of running out of view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 14, 0);
    column->setSpacing(4);
    for (const HelpItem& item : items) {
        switch (item.kind) {
            case Kind::sectionTitle:
            case Kind::subTitle: {
                const bool section = item.kind == Kind::sectionTitle;
                column->addSpacing(section ? 14 : 8);
                QFont font = section ? helpSectionTitleFont() : helpSubSectionTitleFont();
                // Only the two title kinds read pixelSize; other items ignore it.
                if (item.pixelSize > 0) font.setPixelSize(item.pixelSize);
                column->addWidget(textLabel(item.text, font, body));
                column->addSpacing(2);
                break;
            }
            case Kind::paragraph:
                column->addWidget(textLabel(item.text, helpBodyFont(), body));
                break;
            case Kind::italic:
            case Kind::tip: {
                QFont font = helpBodyFont();
                font.setItalic(true);
                if (item.kind == Kind::tip) {
                    font.setPixelSize(13);
                    column->addSpacing(10);
                }
                column->addWidget(textLabel(item.text, font, body));
                break;
            }
            case Kind::bullet:
                column->addWidget(helpBulletLine(item.text, item.lead, body));
                break;
            case Kind::tasks:
                addTaskHelpSection(column, look.tasksMode, body);
                break;
        }
    }
    // Takes up the spare height, so a short page stays at the top instead of spreading its lines
    // apart.
    column->addStretch();
    // The body is handed over only after its layout is filled, because a scroll area does not show
    // a widget properly if its layout is added later.
    scroll->setWidget(body);
    outer->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("helpClose"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    outer->addWidget(buttons);
    // finished fires however the dialog is closed. An empty callback is not connected, since
    // calling an empty std::function throws.
    if (closed) QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)](int) { closed(); });
    OutsideClickCloser::install(dialog);
    dialog->open();
    return dialog;
}

}  // namespace fernhollow::ui
