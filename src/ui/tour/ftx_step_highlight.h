#pragma once

#include <QWidget>

#include "core/tour/ftx_step.h"

class QVariantAnimation;

namespace fernhollow {
class FtxController;
}

namespace fernhollow::ui {

// A pulsing amber frame around one control while the tour waits on its step (the command log's
// "Save As New SQL Script" button). Otherwise the control looks and behaves as without it. The
// frame takes no clicks and goes with the control.
//
//   new FtxStepHighlight(FtxStepId::createScriptFromLog, saveButton);
class FtxStepHighlight : public QWidget {
    Q_OBJECT
public:
    FtxStepHighlight(FtxStepId step, QWidget* control);
    FtxStepHighlight(FtxController& tour, FtxStepId step, QWidget* control);
    ~FtxStepHighlight() override;

    bool isPulsing() const;
    double pulse() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void follow();

    FtxController& tour_;
    FtxStepId step_;
    QWidget* control_;
    QVariantAnimation* pulse_;
    int listenerId_ = 0;
};

}  // namespace fernhollow::ui
