#include "ui/shell/theme.h"

#include <algorithm>

#include <QApplication>
#include <QPalette>
#include <QRegularExpression>

#include "ui/shell/colour_contrast.h"
#include "ui/shell/themed_indicator_style.h"

namespace fernhollow::ui {
namespace {

struct PaletteSlot {
    QPalette::ColorRole qtRole;
    ColorRole role;
};

// How the theme's roles fill Qt's palette (used by widgets without a style sheet rule).
constexpr PaletteSlot kPaletteSlots[] = {
    {QPalette::Window, ColorRole::background},
    {QPalette::WindowText, ColorRole::onSurface},
    {QPalette::Base, ColorRole::surface},
    {QPalette::AlternateBase, ColorRole::surfaceVariant},
    {QPalette::Text, ColorRole::onSurface},
    {QPalette::Button, ColorRole::surfaceVariant},
    {QPalette::ButtonText, ColorRole::onSurface},
    {QPalette::Highlight, ColorRole::primary},
    {QPalette::HighlightedText, ColorRole::onPrimary},
    {QPalette::ToolTipBase, ColorRole::inverseSurface},
    {QPalette::ToolTipText, ColorRole::onInverseSurface},
    {QPalette::PlaceholderText, ColorRole::onSurfaceVariant},
    {QPalette::Link, ColorRole::primary},
    {QPalette::BrightText, ColorRole::error},
    {QPalette::Light, ColorRole::outlineVariant},
    {QPalette::Mid, ColorRole::outline},
    {QPalette::Dark, ColorRole::outline},
};

struct Placeholder {
    const char* name;
    ColorRole role;
};

constexpr Placeholder kPlaceholders[] = {
    {"background", ColorRole::background},      {"onBackground", ColorRole::onBackground},
    {"surfaceVariant", ColorRole::surfaceVariant}, {"onSurfaceVariant", ColorRole::onSurfaceVariant},
    {"surface", ColorRole::surface},            {"onSurface", ColorRole::onSurface},
    {"card", ColorRole::card},                  {"primary", ColorRole::primary},
    {"onPrimary", ColorRole::onPrimary},        {"outlineVariant", ColorRole::outlineVariant},
    {"outline", ColorRole::outline},            {"inputFill", ColorRole::inputFill},
    {"inputBorderFocused", ColorRole::inputBorderFocused}, {"inputBorder", ColorRole::inputBorder},
    {"raisedButtonBackground", ColorRole::raisedButtonBackground},
    {"raisedButtonText", ColorRole::raisedButtonText},
    {"textButtonText", ColorRole::textButtonText}, {"error", ColorRole::error},
    {"inverseSurface", ColorRole::inverseSurface}, {"onInverseSurface", ColorRole::onInverseSurface},
};

// The application style sheet; {role} is replaced by the role's colour of the active theme.
// Dialogs draw an edge of their own: where no window manager frames them, a dialog in the card
// colour would run into the page it opens over. A drop-down opens as a list under (or over) its
// box: the menu-like popup sized itself a few pixels short of its rows under X, hiding the last
// behind a scroll arrow. Its arrow is a picture in the rounded box (the base style's raised button
// stood out past its right edge). Scroll bars are a thumb in the theme's colours on the ground they
// stand on (the base style's checkered groove read as a bright stripe in the dark theme), as wide
// as before so no layout moves.
const char* const kStyleTemplate = R"(
QMainWindow { background: {background}; }
QDialog { background: {card}; border: 1px solid {outline}; }
QWidget[panel="surface"] { background: {surface}; border-radius: 12px; }
QWidget[panel="surfaceVariant"] { background: {surfaceVariant}; border-radius: 12px; }
QWidget[panel="card"] { background: {card}; border-radius: 8px; }
QWidget[panel="background"] { background: {background}; }
QLabel { color: {onSurface}; background: transparent; }
QLabel[textRole="secondary"] { color: {onSurfaceVariant}; }
QLabel[textRole="error"] { color: {error}; }
QMenuBar { background: transparent; color: {onSurface}; font-weight: bold; }
QMenuBar::item { padding: 6px 10px; border-radius: 6px; background: transparent; }
QMenuBar::item:selected { background: {surfaceVariant}; }
QMenu { background: {card}; color: {onSurface}; border: 1px solid {outlineVariant}; padding: 4px 0; }
QMenu::item { padding: 8px 16px 8px 12px; min-height: 24px; }
QMenu::item:selected { background: {surfaceVariant}; }
QMenu::item:disabled { color: {outline}; }
QMenu::separator { height: 1px; background: {outlineVariant}; margin: 4px 0; }
QMenu::icon { padding-left: 8px; }
QToolTip { background: {inverseSurface}; color: {onInverseSurface}; border: none; padding: 4px 6px; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {
  background: {inputFill}; color: {onSurface}; border: 1px solid {inputBorder}; border-radius: 8px; padding: 6px 8px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus { border: 2px solid {inputBorderFocused}; padding: 5px 7px; }
QPushButton { background: {raisedButtonBackground}; color: {raisedButtonText}; border: none;
  border-radius: 16px; padding: 8px 18px; font-weight: 600; }
QPushButton:disabled { background: {outlineVariant}; color: {outline}; }
QPushButton[flat="true"] { background: transparent; color: {textButtonText}; }
QPushButton[flat="true"]:hover { background: {surfaceVariant}; }
QToolButton { background: transparent; color: {onSurface}; border: none; border-radius: 6px; padding: 4px; }
QToolButton:hover { background: {surfaceVariant}; }
QToolButton:disabled { color: {outline}; }
QListView, QTreeView, QTableView { background: {surface}; color: {onSurface}; border: none; }
QComboBox { combobox-popup: 0; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 16px; border: none; background: transparent; }
QComboBox::down-arrow { image: url({dropDownArrow}); width: 10px; height: 10px; }
QSpinBox { padding-right: 20px; }
QSpinBox::up-button, QSpinBox::down-button { subcontrol-origin: border; width: 18px; border: none; background: transparent; }
QSpinBox::up-button { subcontrol-position: top right; }
QSpinBox::down-button { subcontrol-position: bottom right; }
QSpinBox::up-button:hover, QSpinBox::down-button:hover { background: {surfaceVariant}; border-radius: 4px; }
QSpinBox::up-arrow { image: url({dropUpArrow}); width: 8px; height: 8px; }
QSpinBox::down-arrow { image: url({dropDownArrow}); width: 8px; height: 8px; }
QComboBox QAbstractItemView { border: 1px solid {outline}; }
QComboBox QAbstractItemView::item { min-height: 22px; }
QScrollBar:vertical { background: transparent; width: 14px; border: none; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 14px; border: none; margin: 0; }
QScrollBar::handle { background: {scrollThumb}; border-radius: 4px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: {onSurfaceVariant}; }
QScrollBar::handle:vertical { min-height: 28px; margin: 2px 3px; }
QScrollBar::handle:horizontal { min-width: 28px; margin: 3px 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QProgressBar { background: {surfaceVariant}; border: none; border-radius: 3px; max-height: 6px; }
QProgressBar::chunk { background: {primary}; border-radius: 3px; }
QSplitter::handle { background: transparent; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget#qt_scrollarea_viewport, QScrollArea > QWidget > QWidget { background: transparent; }
)";

}  // namespace

Theme& Theme::instance() {
    static Theme theme;
    return theme;
}

QColor Theme::color(ThemeKind theme, ColorRole role) {
    return QColor::fromRgba(ThemePalette::color(theme, role));
}

QColor Theme::disabledColor() const { return QColor::fromRgba(ThemePalette::disabledColor(kind_)); }
QColor Theme::disabledTextColor() const { return QColor::fromRgba(ThemePalette::disabledTextColor(kind_)); }

QFont Theme::font(TextStyle style) {
    const auto spec = ThemePalette::textStyle(style);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(spec.pixelSize);
    f.setWeight(static_cast<QFont::Weight>(spec.weight));
    return f;
}

QString Theme::css(const QColor& color) { return color.name(QColor::HexArgb); }

QString Theme::styleSheet() const {
    QString sheet = QString::fromUtf8(kStyleTemplate);
    for (const auto& [name, role] : kPlaceholders) {
        sheet.replace(QStringLiteral("{") + QString::fromLatin1(name) + QStringLiteral("}"), css(color(role)));
    }
    sheet.replace(QStringLiteral("{scrollThumb}"), css(withAlpha(color(ColorRole::onSurfaceVariant), 0.55)));
    // The arrow in the ink that reads on the box's fill.
    const bool darkInk = inkFor(color(ColorRole::inputFill)) != QColor(Qt::white);
    sheet.replace(QStringLiteral("{dropDownArrow}"), darkInk ? QStringLiteral(":/theme/drop_down_arrow_dark.svg")
                                                             : QStringLiteral(":/theme/drop_down_arrow_light.svg"));
    sheet.replace(QStringLiteral("{dropUpArrow}"), darkInk ? QStringLiteral(":/theme/drop_up_arrow_dark.svg")
                                                           : QStringLiteral(":/theme/drop_up_arrow_light.svg"));
    return sheet;
}

void Theme::apply(ThemeKind theme) {
    kind_ = theme;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QPalette palette;
        for (const auto& slot : kPaletteSlots) palette.setColor(slot.qtRole, color(slot.role));
        palette.setColor(QPalette::Disabled, QPalette::Text, disabledTextColor());
        palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledTextColor());
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledTextColor());
        app->setPalette(palette);
        // Once: the check boxes read the theme's colours when they are painted.
        if (!indicatorStyleSet_) QApplication::setStyle(new ThemedIndicatorStyle);
        indicatorStyleSet_ = true;
        // Qt 6.4 repolishes a replaced application sheet through its cache of styled objects,
        // which can still hold objects deleted before they were ever polished: clearing the sheet
        // first restyles only the widgets that exist.
        if (!app->styleSheet().isEmpty()) app->setStyleSheet(QString());
        app->setStyleSheet(styleSheet());
    }
    emit changed(theme);
}

void Theme::applySetting(const std::string& themeMode) {
    if (!systemChecked_) {
        // The desktop's own palette, read before we replace it.
        systemIsDark_ = QApplication::palette().color(QPalette::Window).lightness() < 128;
        systemChecked_ = true;
    }
    apply(themeChoiceFor(themeMode).effective(systemIsDark_));
}

QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

}  // namespace fernhollow::ui
