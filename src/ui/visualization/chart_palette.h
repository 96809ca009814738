#pragma once

#include <array>
#include <cstddef>

#include <QColor>

namespace fernhollow::ui {

// The colours every chart shares: the i-th drawn element (row, series, pie section, scatter
// group) takes entry i mod 10; comparison lines and their legend entries are red.
class ChartPalette {
public:
    static constexpr std::array<unsigned, 10> kColors{
        0xFF1976D2u,  // blue
        0xFF00897Bu,  // teal
        0xFF7B1FA2u,  // purple
        0xFFEF6C00u,  // orange
        0xFFFBC02Du,  // yellow
        0xFF388E3Cu,  // green
        0xFF5C6BC0u,  // indigo
        0xFFD81B60u,  // pink
        0xFF0097A7u,  // cyan
        0xFF6D4C41u,  // brown
    };
    static constexpr unsigned kComparison = 0xFFE53935u;

    static QColor color(size_t index) { return QColor::fromRgba(kColors[index % kColors.size()]); }
    static QColor comparison() { return QColor::fromRgba(kComparison); }
};

}  // namespace fernhollow::ui
