#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "core/models/task_type.h"

class QPainter;

namespace fernhollow::ui {

// Everything a tile shows, gathered by the scene from the task, the page and the theme.
struct TileLook {
    QString type;
    QString name;
    QString icon;
    QColor color;  // the display colour: greyed when the task is inactive
    QStringList details;
    bool filterDetail = false;  // the detail line is an Extract Data filter (size 9)
    QString outputLine;         // empty: none
    // A configured Import Data task: the kind of source and its table or file (both empty: none).
    QString importKind;
    QString importName;
    bool showName = true;
    bool showInputPoint = true;
    bool showOutputPoint = true;
    bool hovered = false;
    bool glowing = false;  // the candidate target of a connection being drawn
    bool selected = false;
    bool needsAttention = false;
    bool conversionWarning = false;  // the last run's import left values that did not convert
    bool userDisabled = false;
    bool liveFollowed = false;
    bool staleRun = false;  // not run, an earlier run's output from other settings or inputs is there
    bool outputNotKept = false;  // its last run stands, but its table went with that session
    bool transparent = false;
    TaskStatus runStatus = TaskStatus::notProcessed;  // notProcessed for inactive tasks
    double runPhase = 0.0;                            // 0..1 of the run frame's animation
    bool dark = false;
    QColor primary;

    friend bool operator==(const TileLook&, const TileLook&) = default;
};

// Paints a tile in its 156 x 160 footprint (local coordinates, top-left at the origin). Stateless.
class TaskTilePainter {
public:
    static constexpr double kWidth = 156.0;
    static constexpr double kHeight = 160.0;
    // The card area that takes clicks and drags, within the footprint.
    static QRectF cardArea() { return QRectF(10, 10, 136, 140); }

    static void paint(QPainter& painter, const TileLook& look);
    // The run status frame around the card area.
    static void paintRunFrame(QPainter& painter, const QRectF& rect, TaskStatus status, double phase);
    // A kind's glyph: the painted Benford curve for "Benford Analysis", else the font's icon.
    static void paintTypeIcon(QPainter& painter, const QRectF& square, const QString& type, const QString& icon,
                              const QColor& color);

private:
    static void paintCard(QPainter& painter, const TileLook& look);
    static void paintShadow(QPainter& painter, const QRectF& card, const TileLook& look);
    static void paintConnectionPoint(QPainter& painter, QPointF centre, const QColor& color, bool hovered);
    static void paintChip(QPainter& painter, const QString& text, QPointF anchor, bool alignRight);
    static void paintAttentionBadge(QPainter& painter);
    static void paintConversionWarningBadge(QPainter& painter);
};

}  // namespace fernhollow::ui
