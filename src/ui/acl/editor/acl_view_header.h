#pragma once

#include <functional>

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace fernhollow::ui {

// The top of the ACL mode's workspace views: an icon, a bold title and the workspace close button,
// over a divider. Returns the title label.
QLabel* addAclViewHeader(QVBoxLayout& layout, QWidget* parent, const QString& glyph, const QString& title,
                         std::function<void()> close);

// A view's waiting or empty page: an icon or spinner over a line of text, centred, with the close
// button (when given) in the top right corner. An empty glyph shows the spinner.
QWidget* newAclViewNotice(QWidget* parent, const QString& glyph, const QString& text, std::function<void()> close);

}  // namespace fernhollow::ui
