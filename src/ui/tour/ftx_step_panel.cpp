/*
 * Fills the floating panel with the current step's clip, text and buttons. The buttons only call
 * the controller; the change comes back as a call to refresh(), which reads the whole state anew,
 * so the panel keeps no tour state of its own beyond which step it last showed. The clip's size
 * arrives separately through the media slot's callback and decides the panel's width, so place()
 * runs both after a refresh and after a size report.
 */
#include "ui/tour/ftx_step_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/tour/ftx_controller.h"
#include "core/tour/ftx_panel_geometry.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"
#include "ui/tour/ftx_step_media_slot.h"
#include "ui/tour/ftx_targets.h"

namespace fernhollow::ui {
namespace {

QPushButton* button(const QString& text, const QString& name, bool flat, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty("flat", flat);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

FtxStepPanel::FtxStepPanel(FtxController& tour, QWidget* host)
    : FtxFloatingPanel(host, QStringLiteral("ftxStepPanel")), tour_(tour) {
    media_ = new FtxStepMediaSlot(this);
    body()->addWidget(media_, 0, Qt::AlignHCenter);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("ftxStepText"));
    text_->setWordWrap(true);
    text_->setFont(Theme::font(TextStyle::bodyLarge));
    // Plain text keeps characters such as "<" in a step's text from being read as markup.
    text_->setTextFormat(Qt::PlainText);
    body()->addWidget(text_);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    back_ = button(QStringLiteral("Back"), QStringLiteral("ftxBack"), true, this);
    back_->setIcon(IconFont::icon(QStringLiteral("arrow_back"), Theme::instance().color(ColorRole::primary), 18));
    row->addWidget(back_);
    row->addStretch(1);
    cancel_ = button(QStringLiteral("Cancel walkthrough"), QStringLiteral("ftxCancel"), true, this);
    row->addWidget(cancel_);
    skip_ = button(QStringLiteral("Skip step"), QStringLiteral("ftxSkip"), true, this);
    row->addWidget(skip_);
    next_ = button(QStringLiteral("Next"), QStringLiteral("ftxNext"), false, this);
    row->addWidget(next_);
    body()->addLayout(row);

    // The controller notifies, and the overlay refreshes the panel, after each of these.
    connect(back_, &QPushButton::clicked, this, [this] { tour_.goToPreviousStep(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { tour_.skipPermanently(); });
    connect(skip_, &QPushButton::clicked, this, [this] { tour_.skipCurrentStep(); });
    connect(next_, &QPushButton::clicked, this, [this] { tour_.acknowledgeSuccessAndContinue(); });
    refresh();
}

void FtxStepPanel::refresh() {
    const auto& content = tour_.stepContent();
    setTitle(QString::fromStdString(content.title));
    setCounter(QString::number(tour_.stepNumber()) + QLatin1Char('/') +
               QString::number(FtxController::interactiveStepCount()));
    // Next appears only when the step succeeded and has a success text to show; otherwise the
    // instruction and "Skip step" stay.
    const bool done = tour_.stepSucceeded() && content.successText;
    text_->setText(QString::fromStdString(done ? *content.successText : content.instruction));
    text_->setVisible(!text_->text().isEmpty());
    // The number and title together mark the step. On a new one the old clip's size is dropped, so
    // it does not set the width; on the same step it is kept, because an unchanged clip does not
    // report its size again.
    const std::string step = std::to_string(tour_.stepNumber()) + "|" + content.title;
    if (step != shownStep_) {
        shownStep_ = step;
        mediaSize_ = QSizeF();
    }
    const auto limits = FtxPanelGeometry::mediaLimits({window()->width() * 1.0, window()->height() * 1.0});
    // The callback can run inside this call, for a step without a clip or one that fails at once,
    // and again much later when the video's size is known.
    media_->setClip(content.videoAsset, limits.width - 28, limits.height, [this](QSizeF size) {
        mediaSize_ = size;
        place();
    });
    back_->setVisible(tour_.canGoBack());
    skip_->setVisible(!done);
    next_->setVisible(done);
    next_->setDefault(done);
    // Comes last, since the text and the buttons shown above change the room the panel needs.
    place();
}

double FtxStepPanel::panelWidth(QSizeF) const {
    // The limits come from the whole window, as in refresh(), not from the host size passed in, so
    // the clip and the panel are measured against the same bounds.
    const auto limits = FtxPanelGeometry::mediaLimits({window()->width() * 1.0, window()->height() * 1.0});
    return FtxPanelGeometry::stepPanelWidth({mediaSize_.width(), mediaSize_.height()}, limits.width);
}

QPointF FtxStepPanel::firstPosition(QSizeF host, QSizeF panel) const {
    const auto p = FtxPanelGeometry::stepPanelFirstPosition({host.width(), host.height()}, panel.width());
    return {p.x, p.y};
}

// The step's target stays in view: a card over the column it asks about hides what to click.
std::optional<QRect> FtxStepPanel::keptInView() const {
    const auto& target = tour_.stepContent().highlightTarget;
    return target ? FtxTargets::boundsIn(host(), *target) : std::nullopt;
}

}  // namespace fernhollow::ui
