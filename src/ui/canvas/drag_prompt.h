#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace fernhollow::ui {

// The hint card over an empty canvas: how to start a flow, slowly fading in and out.
class DragPrompt : public QWidget {
    Q_OBJECT
public:
    explicit DragPrompt(QWidget* parent);
    double cardOpacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation fade_;
    double opacity_ = 1.0;
};

}  // namespace fernhollow::ui
