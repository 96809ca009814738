#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QString>

#include "core/models/app_mode.h"

class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace fernhollow::ui {

// The text styles every help page shares, from the theme on view.
QColor helpTextColor();
QFont helpBodyFont();
QFont helpSectionTitleFont();
QFont helpSubSectionTitleFont();
QFont helpBoldInlineFont();

// "• " then the bold lead, then the text, on one wrapping line.
QLabel* helpBulletLine(const QString& text, const QString& lead, QWidget* parent);

// One item of a help page, top to bottom.
struct HelpItem {
    enum class Kind { paragraph, italic, sectionTitle, subTitle, bullet, tasks, tip };
    Kind kind;
    QString text;
    QString lead;      // the bullet's bold lead
    int pixelSize = 0;  // a title enlarged for one heading; 0 keeps the style's size
};

// The "Tasks" section of a help page: every task the mode shows, with its text and an example.
void addTaskHelpSection(QVBoxLayout* column, AppMode mode, QWidget* parent);

struct HelpPageLook {
    QString objectName;
    QString title;
    int titleSize;
    int bodyWidth;
    int bodyHeight;
    AppMode tasksMode;  // the mode of the Tasks item
};

// A modal help page with a scrolling body and one "Close" button.
QDialog* openHelpPage(QWidget* context, const HelpPageLook& look, const std::vector<HelpItem>& items,
                      std::function<void()> closed = {});

}  // namespace fernhollow::ui
