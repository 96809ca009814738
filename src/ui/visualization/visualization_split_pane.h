#pragma once

#include <functional>

#include <QWidget>

namespace fernhollow::ui {

// Two panes side by side with a 6-pixel divider between them: the left one takes `fraction`
// (clamped to 25 %..75 %) of the width less the divider. Dragging the divider moves the share;
// `dragged` reports each new share, `dragEnded` the release.
class VisualizationSplitPane : public QWidget {
    Q_OBJECT
public:
    VisualizationSplitPane(QWidget* left, QWidget* right, double fraction, QWidget* parent = nullptr);

    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    QWidget* divider() const { return divider_; }
    // The width the two panes share (the pane's width less the divider, at least 0).
    int availableWidth() const;
    // The height the panes ask for. Only a hint: in a low window the layout takes its shortfall
    // from the panes, which scroll inside, instead of pushing them under the rows below.
    QSize minimumSizeHint() const override { return {0, kPreferredMinimumHeight}; }

    static constexpr int kDividerWidth = 6;
    static constexpr int kPreferredMinimumHeight = 280;

signals:
    void dragged(double fraction);
    void dragEnded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* left_;
    QWidget* right_;
    QWidget* divider_;
    double fraction_;
    bool dragging_ = false;
    double dragStartX_ = 0;
    int dragStartWidth_ = 0;
};

}  // namespace fernhollow::ui
