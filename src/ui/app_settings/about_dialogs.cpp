/*
 * Builds the About dialog and the open-source licences dialog, and the expandable card the latter
 * shows for each notice. Both dialogs follow the same path: beginDialog supplies the column, the
 * content is added to it, addCloseButton ends it, and openDialog shows it without blocking and
 * reports its closing. The cards are filled from one shared list of notices and start collapsed; a
 * click on a card's header is caught by an event filter and toggles its body.
 */
#include "ui/app_settings/about_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/utils/build_info.h"
#include "ui/app_settings/update_check_ui.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/outside_click_closer.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/start_screen_parts.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

// The list is built on the first call from the initializers in the included file and lives until
// the program ends, so callers may keep the returned reference.
const std::vector<OpenSourceLicenseEntry>& openSourceLicenseEntries() {
    static const std::vector<OpenSourceLicenseEntry> entries{
#include "open_source_notices.inc"
    };
    return entries;
}

namespace about_dialogs_detail {

constexpr int kBodyWidth = 500;

// The colour is read from the theme once and written into the style sheet, so a label keeps the
// colour that was current when it was made.
QLabel* grey(const QString& text, QWidget* parent, TextStyle style = TextStyle::bodySmall) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(style));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant))));
    return label;
}

// The dialog's one "Close" button under its body.
void addCloseButton(QDialog* dialog, QVBoxLayout* column, const QString& name) {
    auto* buttons = new QDialogButtonBox(dialog);
    // The click is connected straight to reject, so this button ends the dialog through finished,
    // the same signal openDialog uses to run its callback.
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(name);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(buttons);
}

// The dialog must be created with new, because it deletes itself once closed. open() returns at
// once, so code after this call runs while the dialog is still showing; whatever has to wait for
// the end belongs in the callback. That runs on finished, whatever the result code, and an empty
// callback is simply not connected.
void openDialog(QDialog* dialog, std::function<void()> closed) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (closed) QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)](int) { closed(); });
    dialog->open();
}

}  // namespace about_dialogs_detail

void showAboutDialogCustom(QWidget* context, std::function<std::string()> updateAddress, std::function<void()> closed) {
    using namespace about_dialogs_detail;
    // The context is dereferenced here, so it must not be null; its top-level window becomes the
    // parent, whichever child widget was passed.
    auto* dialog = new QDialog(context->window());
    auto* column = beginDialog(dialog, QStringLiteral("aboutDialog"), QStringLiteral("About"), kBodyWidth + 48);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* icon = new QLabel(dialog);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    // The mark is drawn for the dialog's pixel ratio so that it stays sharp on scaled screens.
    icon->setPixmap(brandMark(120, dialog->devicePixelRatioF()));
    row->addWidget(icon);
    row->addSpacing(20);
    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    text->addStretch();
    auto* name = new QLabel(QStringLiteral("Fernhollow"), dialog);
    name->setObjectName(QStringLiteral("aboutProductName"));
    QFont large = Theme::font(TextStyle::headlineMedium);
    large.setBold(true);
    name->setFont(large);
    text->addWidget(name);
    auto* version = grey(QStringLiteral("Version ") + q(applicationVersion()), dialog, TextStyle::bodyLarge);
    version->setObjectName(QStringLiteral("aboutVersion"));
    text->addWidget(version);
    text->addSpacing(6);
    text->addWidget(new CheckVersionNowButton(std::move(updateAddress), dialog), 0, Qt::AlignLeft);
    text->addStretch();
    row->addLayout(text);
    row->addStretch();
    column->addLayout(row);
    column->addSpacing(12);

    const QString address = QString::fromLatin1(kSupportEmailAddress);
    // The address fills %1 in both places, the link target and the visible text. Passing both
    // values to one arg() call substitutes them in a single pass, so a percent sign inside a value
    // is not taken for a placeholder.
    auto* contact = grey(QStringLiteral("Contact: <a href=\"mailto:%1\" style=\"color: %2; text-decoration: underline;\">%1</a>")
                             .arg(address, Theme::css(Theme::instance().color(ColorRole::primary))),
                         dialog);
    contact->setObjectName(QStringLiteral("aboutContact"));
    contact->setTextFormat(Qt::RichText);
    contact->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // QLabel emits linkActivated only while it does not open links itself. Turning this on would
    // bypass externalUrlOpener, through which the mailto link is meant to go.
    contact->setOpenExternalLinks(false);
    QObject::connect(contact, &QLabel::linkActivated, contact, [](const QString& link) { externalUrlOpener()(QUrl(link)); });
    column->addWidget(contact, 0, Qt::AlignHCenter);
    addCloseButton(dialog, column, QStringLiteral("aboutClose"));
    // Only the About dialog gets this; the licences dialog is opened without it.
    OutsideClickCloser::install(dialog);
    openDialog(dialog, std::move(closed));
}

LicenseCard::LicenseCard(const OpenSourceLicenseEntry& entry, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("licenseCard"));
    setProperty("licenseName", QString::fromUtf8(entry.name));
    // A style sheet also applies to child widgets, and QLabel is a QFrame too. Selecting by object
    // name keeps the border on the card and off the labels inside it.
    setStyleSheet(QStringLiteral("#licenseCard { border: 1px solid %1; border-radius: 10px; }")
                      .arg(Theme::css(Theme::instance().color(ColorRole::outlineVariant))));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("licenseCardHeader"));
    header_->setCursor(Qt::PointingHandCursor);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(header_);
    icon->setPixmap(IconFont::pixmap(QString::fromLatin1(entry.icon), Theme::instance().color(ColorRole::primary), 28,
                                     devicePixelRatioF()));
    headerRow->addWidget(icon, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* name = new QLabel(QString::fromUtf8(entry.name), header_);
    QFont bold = Theme::font(TextStyle::titleSmall);
    bold.setBold(true);
    name->setFont(bold);
    lines->addWidget(name);
    auto* holder = about_dialogs_detail::grey(QString::fromUtf8(entry.holder), header_);
    holder->setWordWrap(true);
    lines->addWidget(holder);
    lines->addWidget(about_dialogs_detail::grey(QString::fromUtf8(entry.summary), header_));
    headerRow->addLayout(lines, 1);
    chevron_ = new QLabel(header_);
    headerRow->addWidget(chevron_, 0, Qt::AlignVCenter);
    // The header is a plain QWidget with no clicked signal, so the card watches its events and
    // does the toggling in eventFilter.
    header_->installEventFilter(this);
    column->addWidget(header_);

    body_ = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(QStringLiteral("Full License Text"), body_);
    heading->setFont(bold);
    bodyColumn->addWidget(heading);
    text_ = new QPlainTextEdit(body_);
    text_->setObjectName(QStringLiteral("licenseFullText"));
    text_->setReadOnly(true);
    text_->setPlainText(QString::fromUtf8(entry.fullText));
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Long licence texts scroll inside the box instead of stretching the card past this height.
    text_->setMaximumHeight(220);
    text_->setFont(Theme::font(TextStyle::bodySmall));
    text_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: #212121; }"));
    bodyColumn->addWidget(text_);
    column->addWidget(body_);
    // This has to follow the creation of body_ and chevron_, since it uses both; it also gives the
    // chevron its first icon.
    setExpanded(false);
}

// isHidden reports the card's own setting. isVisible would also be false for an expanded body
// whenever the dialog around it is not on screen.
bool LicenseCard::isExpanded() const { return !body_->isHidden(); }

void LicenseCard::setExpanded(bool expanded) {
    body_->setVisible(expanded);
    chevron_->setPixmap(IconFont::pixmap(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                         Theme::instance().color(ColorRole::onSurfaceVariant), 22, devicePixelRatioF()));
}

// The toggle happens on release of the left button, and returning true ends the handling of that
// event. Everything else takes the normal QFrame route, so other buttons do nothing here.
bool LicenseCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        setExpanded(!isExpanded());
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void showOpenSourceLicensesDialog(QWidget* context, std::function<void()> closed) {
    using namespace about_dialogs_detail;
    auto* dialog = new QDialog(context->window());
    auto* column = beginDialog(dialog, QStringLiteral("openSourceLicensesDialog"), QStringLiteral("Open Source Licenses"),
                               kBodyWidth + 48);
    auto* intro = new QLabel(QStringLiteral("Fernhollow includes open source software components. The following notices are "
                                            "provided for compliance with applicable open source licenses."),
                             dialog);
    intro->setObjectName(QStringLiteral("licensesIntro"));
    intro->setWordWrap(true);
    intro->setMargin(10);
    intro->setFrameShape(QFrame::StyledPanel);
    column->addWidget(intro);
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("licensesScroll"));
    // The list takes the width of the viewport, which matters because horizontal scrolling is
    // switched off: the holder lines wrap to fit instead of running out of reach.
    scroll->setWidgetResizable(true);
    // With a fixed height, expanding a card lengthens the scrolled list and leaves the dialog's
    // size alone.
    scroll->setFixedHeight(360);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 6, 0);
    cards->setSpacing(12);
    for (const auto& entry : openSourceLicenseEntries()) cards->addWidget(new LicenseCard(entry, list));
    // The stretch takes up spare height, so a short list keeps its cards together at the top.
    cards->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll);
    addCloseButton(dialog, column, QStringLiteral("licensesClose"));
    openDialog(dialog, std::move(closed));
}

}  // namespace fernhollow::ui
