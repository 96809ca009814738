#pragma once

#include <QColor>

#include "core/print_report/report_line.h"

namespace fernhollow::ui {

// The colours of a line type in the reader, from the active theme: the line's background (its
// container colour at 80 %, taken back toward the page until the text on it reads clearly), the
// text on it, and the fill of its field marks, halfway between the line's colour and the page's,
// so marked text reads as well as the rest. An untyped line has no background.
struct ReportLineColours {
    QColor background;
    QColor text;
    QColor markFill;
};

ReportLineColours reportLineColours(LineType type);

}  // namespace fernhollow::ui
