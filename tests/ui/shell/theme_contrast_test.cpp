// Colours that must read in either theme: a fixed colour lifted off a ground that would swallow
// it, the message bar's words on its colour, the drop-down box's arrow in the box's own fill and
// the scroll bar's thumb on the ground it stands on.
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

#include "support/pixel_contrast.h"
#include "ui/shell/colour_contrast.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

const ThemeKind kThemes[] = {ThemeKind::light, ThemeKind::dark};

const char* themeName(ThemeKind theme) { return theme == ThemeKind::dark ? "dark" : "light"; }

// A window in the theme's card colour, shown offscreen.
std::unique_ptr<QWidget> themedHost(ThemeKind theme, QSize size) {
    Theme::instance().apply(theme);
    auto host = std::make_unique<QWidget>();
    host->setAutoFillBackground(true);
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, Theme::instance().color(ColorRole::card));
    host->setPalette(palette);
    host->resize(size);
    host->show();
    (void)QTest::qWaitForWindowExposed(host.get());
    return host;
}

TEST(LegibleColour, KeepsAColourThatReadsAndLiftsOneThatDoesNotJustFarEnoughInItsHue) {
    struct Case {
        QRgb ink, ground;
        bool kept;
    };
    const Case cases[] = {
        {0xFF8E24AA, 0xFF2D2D2D, false},  // the flows' purple on the dark sidebar
        {0xFFD32F2F, 0xFF24282B, false},  // the high-risk red on the dark results panel
        {0xFF33658A, 0xFF1E1E1E, false},  // the exports' colour on a dark dialog
        {0xFFBDBDBD, 0xFFFFFFFF, false},  // pale grey on white goes darker
        {0xFF1E1E1E, 0xFF1E1E1E, false},  // the ground's own colour
        {0xFF43A047, 0xFFFFFFFF, true},   // the flows' green on the light sidebar
        {0xFFEF6C00, 0xFFFFFFFF, true},   // the medium-risk orange on white
        {0xFF90CAF9, 0xFF1E1E1E, true},
    };
    for (const Case& c : cases) {
        const QColor ink = QColor::fromRgba(c.ink), ground = QColor::fromRgba(c.ground);
        const QColor shown = legibleOn(ink, ground);
        const std::string what = ink.name().toStdString() + " on " + ground.name().toStdString();
        EXPECT_GE(contrastRatio(shown, ground), kLegibleContrast) << what;
        EXPECT_EQ(shown == ink, c.kept) << what << " became " << shown.name().toStdString();
        if (c.kept || ink.hsvSaturation() < 40) continue;
        EXPECT_LE(std::abs(shown.hsvHue() - ink.hsvHue()), 6) << what << " became " << shown.name().toStdString();
        // Not further than needed: the lift stops soon after the bar is reached.
        EXPECT_LT(contrastRatio(shown, ground), kLegibleContrast + 0.6) << what << " became " << shown.name().toStdString();
    }
}

TEST(MessageBarColours, EveryKindsWordsReadOnItsColourInBothThemes) {
    for (const ThemeKind theme : kThemes) {
        auto host = themedHost(theme, {700, 240});
        for (const auto kind : {MessageBar::Kind::success, MessageBar::Kind::error, MessageBar::Kind::warning,
                                MessageBar::Kind::info}) {
            MessageBar* bar = MessageBar::show(host.get(), QStringLiteral("No update address is set."), kind, 60000);
            ASSERT_NE(bar, nullptr);
            QApplication::processEvents();
            auto* text = bar->findChild<QLabel*>(QStringLiteral("messageBarText"));
            ASSERT_NE(text, nullptr);
            const QImage image = host->grab().toImage();
            const QRect area(text->mapTo(host.get(), QPoint(0, 0)), text->size());
            const QColor ground = testing::commonestPixel(image, area);
            EXPECT_GE(contrastRatio(testing::mostDistinctPixel(image, ground, area), ground), 4.5)
                << themeName(theme) << " kind " << static_cast<int>(kind) << " on " << ground.name().toStdString();
        }
    }
    Theme::instance().apply(ThemeKind::light);
}

// The arrow shows in the box's own fill: no button of another look stands in the field with its
// edges running down the box (the base style's raised button stood past the rounded edge).
TEST(DropDownBox, ItsArrowShowsInTheFieldsOwnFillInBothThemes) {
    for (const ThemeKind theme : kThemes) {
        auto host = themedHost(theme, {320, 80});
        auto* layout = new QVBoxLayout(host.get());
        auto* combo = new QComboBox(host.get());
        combo->addItems({QStringLiteral("Light"), QStringLiteral("Dark")});
        layout->addWidget(combo);
        layout->addStretch();
        QApplication::processEvents();
        const QImage image = combo->grab().toImage();
        const QColor fill = Theme::instance().color(ColorRole::inputFill);
        // Inside the edge, right of the text: a column unlike the fill over most of the height is
        // the side of something drawn into the field.
        const int top = 4, bottom = image.height() - 5;
        for (int x = image.width() / 2; x < image.width() - 1; ++x) {
            int unlike = 0;
            for (int y = top; y <= bottom; ++y) unlike += contrastRatio(image.pixelColor(x, y), fill) > 1.05 ? 1 : 0;
            EXPECT_LT(unlike, (bottom - top + 1) * 6 / 10) << themeName(theme) << " column " << x << " of " << image.width();
        }
        // And the arrow shows, in the box's text colour.
        const QRect arrow(image.width() - 24, 0, 22, image.height());
        EXPECT_GE(contrastRatio(testing::mostDistinctPixel(image, fill, arrow), fill), kLegibleContrast) << themeName(theme);
    }
    Theme::instance().apply(ThemeKind::light);
}

// A scroll bar is its thumb on the ground it stands on: the groove shows that ground (not a
// pattern of its own) and the thumb stands out from it.
TEST(ScrollBarLook, TheThumbStandsOnTheGroundItselfInBothThemes) {
    for (const ThemeKind theme : kThemes) {
        auto host = themedHost(theme, {40, 300});
        auto* bar = new QScrollBar(Qt::Vertical, host.get());
        bar->setRange(0, 1000);
        bar->setPageStep(100);
        bar->setGeometry(10, 0, bar->sizeHint().width(), 300);
        bar->show();
        QApplication::processEvents();
        const QImage image = host->grab().toImage();
        const QColor ground = Theme::instance().color(ColorRole::card);
        const QRect groove(bar->geometry().left(), 150, bar->width(), 140);  // below the thumb at the top
        int unlike = 0;
        for (int y = groove.top(); y <= groove.bottom(); ++y)
            for (int x = groove.left(); x <= groove.right(); ++x) unlike += image.pixelColor(x, y) != ground ? 1 : 0;
        EXPECT_EQ(unlike, 0) << themeName(theme);
        const QRect thumb(bar->geometry().left(), 0, bar->width(), 40);
        EXPECT_GE(contrastRatio(testing::mostDistinctPixel(image, ground, thumb), ground), kLegibleContrast)
            << themeName(theme);
        EXPECT_EQ(bar->width(), 14) << "as wide as the base style's, so the layouts keep their room";
    }
    Theme::instance().apply(ThemeKind::light);
}

}  // namespace
}  // namespace fernhollow::ui
