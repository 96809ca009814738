/*
 * Shows the state of a running table import and lets the user cancel it. The dialog passes each
 * report to its view, which turns it into texts through AclImportProgressText and shows either the
 * spinner page or the ring page of one stack. The ring keeps its last fraction and colours and
 * asks for a repaint only when they change. Cancelling goes through a separate question that
 * shares the token with the dialog, and a "yes" only makes a request on that token; the dialog
 * stays up until finish() is called.
 */
#include "ui/interchange/acl_import_progress_view.h"
#include "ui/shell/qt_text.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/interchange/acl_import_progress_text.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

constexpr int kSquare = 140;
constexpr int kSpinner = 48;
constexpr int kEmptyHeight = 200;


// A widget rather than layout spacing, so that setProgress() can hide the gap along with the label
// it belongs to.
QWidget* gap(int height, QWidget* parent) {
    auto* spacer = new QWidget(parent);
    spacer->setFixedHeight(height);
    return spacer;
}

}  // namespace

DonutProgressRing::DonutProgressRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("aclImportRing"));
}

void DonutProgressRing::setFraction(double fraction) {
    // NaN never equals itself, so without the second test each repeated NaN would count as a
    // change and repaint.
    if (fraction == fraction_ || (std::isnan(fraction) && std::isnan(fraction_))) return;
    fraction_ = fraction;
    // Counts requests, not paints: Qt may merge several update() calls into one paint event.
    ++repaints_;
    update();
}

void DonutProgressRing::setColors(const QColor& arc, const QColor& track) {
    if (arc == arc_ && track == track_) return;
    arc_ = arc;
    track_ = track;
    ++repaints_;
    update();
}

void DonutProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double d = std::min(width(), height());
    // Stroke and radius are shares of half the shorter side, so the ring fits any size. With a
    // side of 140 the radius is 54.6 and the stroke 15.4; the outer edge lies at 54.6 + 7.7 =
    // 62.3, inside the 70 available.
    const double stroke = 0.22 * d / 2;
    const double radius = 0.78 * d / 2;
    QPen pen(track_, stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    // NaN is handled before the clamp, which would pass it through. It draws as an empty ring, and
    // 1.2 draws as a full one.
    const double fraction = std::isnan(fraction_) ? 0.0 : std::clamp(fraction_, 0.0, 1.0);
    if (!(fraction > 0)) return;
    pen.setColor(arc_);
    painter.setPen(pen);
    // Qt's angles are in 1/16 degree, counter-clockwise from three o'clock.
    const QRectF square(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // The start is twelve o'clock and a negative span runs clockwise: 0.25 gives -1440, a quarter
    // turn that ends at three o'clock.
    painter.drawArc(square, 90 * 16, -static_cast<int>(std::lround(fraction * 360.0 * 16)));
}

AclToQxjImportProgressView::AclToQxjImportProgressView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("aclImportProgressView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This stretch and its twin at the end of the column keep the content vertically centred.
    column->addStretch(1);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("aclImportHeading"));
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setFont(Theme::font(TextStyle::titleMedium));
    heading_->setWordWrap(true);
    detailGap_ = gap(8, this);
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("aclImportDetail"));
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setFont(Theme::font(TextStyle::bodyMedium));
    squareGap_ = gap(20, this);
    column->addWidget(heading_);
    column->addWidget(detailGap_);
    column->addWidget(detail_);
    column->addWidget(squareGap_);

    square_ = new QWidget(this);
    // The fixed size keeps the layout still when the stack changes between spinner and ring.
    square_->setFixedSize(kSquare, kSquare);
    auto* squareLayout = new QVBoxLayout(square_);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(square_);
    squareLayout->addWidget(stack_);
    auto* spinnerPage = new QWidget(stack_);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinner_ = new BusySpinner(kSpinner, spinnerPage, 3);
    spinner_->setObjectName(QStringLiteral("aclImportSpinner"));
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    ring_ = new DonutProgressRing(stack_);
    auto* ringLayout = new QVBoxLayout(ring_);
    // A child of the ring, so the percentage is drawn on top of it, in its centre.
    percent_ = new QLabel(ring_);
    percent_->setObjectName(QStringLiteral("aclImportPercent"));
    QFont large = Theme::font(TextStyle::titleLarge);
    large.setWeight(QFont::DemiBold);
    percent_->setFont(large);
    percent_->setAlignment(Qt::AlignCenter);
    ringLayout->addWidget(percent_, 0, Qt::AlignCenter);
    // The spinner page must be added first: setProgress() selects it as index 0.
    stack_->addWidget(spinnerPage);
    stack_->addWidget(ring_);
    column->addWidget(square_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Needs ring_, so it comes after the widgets are built; the connection below repeats it on
    // each theme change.
    applyColors();
    connect(&Theme::instance(), &Theme::changed, this, [this] { applyColors(); });
    setProgress(std::nullopt);
}

void AclToQxjImportProgressView::applyColors() {
    const Theme& theme = Theme::instance();
    QColor track = theme.color(ColorRole::outlineVariant);
    // A missing or fully transparent outline colour would leave no usable track, so the
    // background's text colour stands in. Either one then gets the same 0.45 opacity.
    if (!track.isValid() || track.alpha() == 0) track = theme.color(ColorRole::onBackground);
    track.setAlphaF(0.45);
    ring_->setColors(theme.color(ColorRole::primary), track);
}

bool AclToQxjImportProgressView::showsRing() const { return stack_->currentWidget() == ring_; }

void AclToQxjImportProgressView::setProgress(const std::optional<AclToQxjTableImportProgress>& progress) {
    if (!progress) {
        // Nothing reported yet: a spinner in an area of fixed height, nothing else.
        heading_->hide();
        detailGap_->hide();
        detail_->hide();
        squareGap_->hide();
        stack_->setCurrentIndex(0);
        // Leaves room around the 140 square while the texts are hidden; the first real report
        // lifts this minimum again.
        setMinimumHeight(kEmptyHeight);
        return;
    }
    setMinimumHeight(0);
    const AclImportProgressText text = AclImportProgressText::of(*progress);
    heading_->setText(q(text.heading));
    heading_->show();
    detail_->setText(q(text.detail.value_or("")));
    detail_->setVisible(text.detail.has_value());
    // The gap follows the detail line, so a heading without detail has no double space beneath it.
    detailGap_->setVisible(text.detail.has_value());
    squareGap_->show();
    // Without a fraction the spinner shows. The ring keeps its old value on the hidden page until
    // a report with a fraction replaces it.
    if (text.fraction) {
        ring_->setFraction(*text.fraction);
        percent_->setText(q(AclImportProgressText::percent(*text.fraction)));
        stack_->setCurrentWidget(ring_);
    } else {
        stack_->setCurrentIndex(0);
    }
}

AclImportProgressDialog::AclImportProgressDialog(std::shared_ptr<AclImportCancelToken> token, QWidget* parent,
                                                 const QString& title)
    : QDialog(parent), token_(std::move(token)) {
    QVBoxLayout* column = beginDialog(this, QStringLiteral("aclImportProgressDialog"), title, 420);
    view_ = new AclToQxjImportProgressView(this);
    // A default report replaces the bare spinner state set by the view's constructor, so the
    // heading is visible from the start.
    view_->setProgress(AclToQxjTableImportProgress{});
    column->addWidget(view_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("aclImportCancelButton"));
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    // The question becomes a child of this dialog, which is how finish() finds it.
    connect(cancel, &QPushButton::clicked, this, [this] { confirmCancelAclImport(this, token_); });
}

void AclImportProgressDialog::finish() {
    // A confirmation still open goes with it: the import it asked about is over.
    for (auto* question : findChildren<ChoiceDialog*>()) question->close();
    // Calls done() directly because reject() is overridden to do nothing.
    done(QDialog::Accepted);
    // Deletion waits for the event loop, so callers must drop their pointer after finish().
    deleteLater();
}

ChoiceDialog* confirmCancelAclImport(QWidget* parent, std::shared_ptr<AclImportCancelToken> token) {
    // The values stay clear of QDialog's own results, 0 for rejected and 1 for accepted, so
    // neither can be taken for "yes" (301).
    enum Answer { no = 300, yes };
    auto* question = new ChoiceDialog(
        QStringLiteral("Cancel import?"),
        QStringLiteral("Are you sure you want to cancel the import? The table currently being imported will be rolled "
                       "back if it is not finished yet. Any tables that already finished importing will stay in the "
                       "project."),
        {{QStringLiteral("No"), no, false, QStringLiteral("cancelImportNoButton")},
         {QStringLiteral("Yes, cancel import"), yes, true, QStringLiteral("cancelImportYesButton")}},
        no, parent);
    question->setObjectName(QStringLiteral("cancelAclImportDialog"));
    // The returned pointer is valid only until the question closes.
    question->setAttribute(Qt::WA_DeleteOnClose);
    // The handler holds its own share of the token, so the token outlives its other owners while
    // the question is open.
    QObject::connect(question, &QDialog::finished, question, [token = std::move(token)](int answer) {
        if (answer == yes && token) token->requestCancel();
    });
    // open() returns at once; the answer arrives later through finished.
    question->open();
    return question;
}

}  // namespace fernhollow::ui
