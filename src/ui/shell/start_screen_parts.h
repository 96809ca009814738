#pragma once

#include <QWidget>

#include "core/shell/recent_projects.h"
#include "ui/shell/hover_button.h"

namespace fernhollow::ui {

// The start screen's fixed dark look: its colours do not follow the application theme.
namespace start_look {
inline const QColor kAccent{0x3B, 0x82, 0xF6};
inline const QColor kText{0xF1, 0xF5, 0xF9};
inline const QColor kDim{0x94, 0xA3, 0xB8};
inline const QColor kExit{0xF8, 0x71, 0x71};
}  // namespace start_look

// The dark diagonal gradient with the faint network of points, and the "QXJ" watermark.
class StartScreenBackground : public QWidget {
    Q_OBJECT
public:
    explicit StartScreenBackground(QWidget* parent = nullptr);
    struct Layer {
        int points;
        unsigned seed;
        qreal lineWidth;
        qreal linkDistance;
        qreal dotRadius;
    };
    // The points of a layer for an area: the same seed always gives the same points.
    static QVector<QPointF> layerPoints(const Layer& layer, const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A clickable tile: icon badge, title, subtitle and a trailing arrow. The primary tile is drawn in
// the accent colour with a glow.
class WelcomeActionTile : public HoverButton {
    Q_OBJECT
public:
    WelcomeActionTile(QString icon, QString title, QString subtitle, bool primary, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {240, sizeHint().height()}; }
    QString subtitle() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    QString subtitle_;
    bool primary_;
};

// One recent project: mode picture, name with its extension, folder and age. Click to open it.
class WelcomeRecentProjectRow : public HoverButton {
    Q_OBJECT
public:
    explicit WelcomeRecentProjectRow(WelcomeRecentEntry entry, QWidget* parent = nullptr);
    const WelcomeRecentEntry& entry() const { return entry_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WelcomeRecentEntry entry_;
};

// The brand mark drawn in place of an image file.
QPixmap brandMark(int size, qreal devicePixelRatio);

}  // namespace fernhollow::ui
