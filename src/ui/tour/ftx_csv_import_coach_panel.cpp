/*
 * Fills a floating card once with fixed instructions, then shows or hides it as the tour moves.
 * The constructor registers a listener with the controller, and from then on a notification runs
 * refresh(), which rewrites the counter, sets the visibility and has the base class place the
 * card. The base class calls back here for the width and the first corner.
 */
#include "ui/tour/ftx_csv_import_coach_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/tour/ftx_controller.h"
#include "core/tour/ftx_panel_geometry.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

const char* const kLines[] = {
    "On this screen:",
    "",
    "1) Select the file  <- Already done for this demo",
    "2) Select the separator",
    "3) Select the table name to import the data into",
    "4) Select the field types or leave it to the wizard to guess",
    "5) Click Import",
};

}  // namespace

FtxCsvImportCoachPanel::FtxCsvImportCoachPanel(FtxController& tour, QWidget* screen)
    : FtxFloatingPanel(screen, QStringLiteral("ftxCsvImportCoach")), tour_(tour) {
    setTitle(QStringLiteral("Import CSV"));
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("ftxCoachText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setFont(Theme::font(TextStyle::bodyLarge));
    QStringList lines;
    // Escaped before joining: the arrow in the first step holds a less-than sign that rich text
    // could take for a tag, while the line breaks added afterwards must stay markup.
    for (const char* line : kLines) lines << QString::fromUtf8(line).toHtmlEscaped();
    text->setText(QStringLiteral("<div style=\"line-height: 145%;\">") + lines.join(QStringLiteral("<br>")) +
                  QStringLiteral("</div>"));
    body()->addWidget(text);
    listenerId_ = tour_.addListener([this] { refresh(); });
    refresh();
}

// The listener captures this, so it has to be removed before the panel is gone.
FtxCsvImportCoachPanel::~FtxCsvImportCoachPanel() { tour_.removeListener(listenerId_); }

FtxCsvImportCoachPanel* FtxCsvImportCoachPanel::attachTo(QWidget* screen) {
    return new FtxCsvImportCoachPanel(FtxController::instance(), screen);
}

void FtxCsvImportCoachPanel::refresh() {
    const bool shown = tour_.active() && tour_.currentStep() == FtxStepId::importData;
    setCounter(QString::number(tour_.stepNumber()) + QLatin1Char('/') +
               QString::number(FtxController::interactiveStepCount()));
    setVisible(shown);
    if (shown) place();
}

double FtxCsvImportCoachPanel::panelWidth(QSizeF host) const { return FtxPanelGeometry::coachWidth(host.width()); }

QPointF FtxCsvImportCoachPanel::firstPosition(QSizeF host, QSizeF panel) const {
    const auto p = FtxPanelGeometry::centred({host.width(), host.height()}, {panel.width(), panel.height()});
    return {p.x, p.y};
}

}  // namespace fernhollow::ui
