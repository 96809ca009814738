#pragma once

#include <string>

#include <QSizeF>

#include "ui/tour/ftx_floating_panel.h"

class QLabel;
class QPushButton;

namespace fernhollow {
class FtxController;
}

namespace fernhollow::ui {

class FtxStepMediaSlot;

// The tour's step panel: the step's title and counter (3/22), its demonstration clip, its
// instruction or, once the action is done, its success text, and Back, "Cancel walkthrough" and
// "Skip step" or Next. The panel widens to the clip.
class FtxStepPanel : public FtxFloatingPanel {
    Q_OBJECT
public:
    FtxStepPanel(FtxController& tour, QWidget* host);

    // Shows the controller's current state.
    void refresh();
    FtxStepMediaSlot* mediaSlot() const { return media_; }

protected:
    double panelWidth(QSizeF host) const override;
    QPointF firstPosition(QSizeF host, QSizeF panel) const override;
    std::optional<QRect> keptInView() const override;

private:
    FtxController& tour_;
    FtxStepMediaSlot* media_;
    std::string shownStep_;
    QSizeF mediaSize_;
    QLabel* text_;
    QPushButton* back_;
    QPushButton* cancel_;
    QPushButton* skip_;
    QPushButton* next_;
};

}  // namespace fernhollow::ui
