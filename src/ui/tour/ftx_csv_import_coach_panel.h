#pragma once

#include "ui/tour/ftx_floating_panel.h"

namespace fernhollow {
class FtxController;
}

namespace fernhollow::ui {

// The hint card over the CSV import wizard while the tour waits on its import step: what to do
// on this screen, the sample file already chosen. It shows itself only on that step and follows
// the controller; the wizard around it stays usable.
//
//   FtxCsvImportCoachPanel::attachTo(screen);
class FtxCsvImportCoachPanel : public FtxFloatingPanel {
    Q_OBJECT
public:
    FtxCsvImportCoachPanel(FtxController& tour, QWidget* screen);
    ~FtxCsvImportCoachPanel() override;
    static FtxCsvImportCoachPanel* attachTo(QWidget* screen);

protected:
    double panelWidth(QSizeF host) const override;
    QPointF firstPosition(QSizeF host, QSizeF panel) const override;

private:
    void refresh();

    FtxController& tour_;
    int listenerId_ = 0;
};

}  // namespace fernhollow::ui
