#pragma once

#include "ui/tour/ftx_floating_panel.h"

class QLabel;
class QPushButton;

namespace fernhollow {
class FtxController;
}

namespace fernhollow::ui {

// The tour's step panel: the step's title and counter (3/22), its instruction or, once the
// action is done, its success text, and Back, "Cancel walkthrough" and "Skip step" or Next. No
// demonstration clip ships with this build, so the panel shows the step without one.
class FtxStepPanel : public FtxFloatingPanel {
    Q_OBJECT
public:
    FtxStepPanel(FtxController& tour, QWidget* host);

    // Shows the controller's current state.
    void refresh();

protected:
    double panelWidth(QSizeF host) const override;
    QPointF firstPosition(QSizeF host, QSizeF panel) const override;

private:
    FtxController& tour_;
    QLabel* text_;
    QPushButton* back_;
    QPushButton* cancel_;
    QPushButton* skip_;
    QPushButton* next_;
};

}  // namespace fernhollow::ui
