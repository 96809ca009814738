#pragma once

#include <optional>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QTimer;

namespace fernhollow {
class FtxController;
}

namespace fernhollow::ui {

class FtxStepPanel;

// The dark layer over the page while a tour runs, with a clear hole and an amber outline around
// the control the waiting step points at. It takes no clicks: the page beneath stays usable.
class FtxDimLayer : public QWidget {
    Q_OBJECT
public:
    explicit FtxDimLayer(QWidget* page);
    const std::optional<QRect>& highlight() const { return highlight_; }
    void setHighlight(const std::optional<QRect>& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QRect> highlight_;
};

// Covers the main page with the dim layer and the step panel while the tour is active, and adds
// nothing while it is idle. It follows the controller, the page's size and the target control's
// place (which moves as views and lists change), and opens the completion dialog when the tour
// reaches its end.
class FtxOverlay : public QObject {
    Q_OBJECT
public:
    FtxOverlay(FtxController& tour, QWidget* page);
    ~FtxOverlay() override;

    FtxDimLayer* dimLayer() const { return dim_; }
    FtxStepPanel* panel() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshHighlight();

    FtxController& tour_;
    QWidget* page_;
    FtxDimLayer* dim_;
    QPointer<FtxStepPanel> panel_;
    QTimer* follow_;
    QPointer<QWidget> completion_;
    int listenerId_ = 0;
};

}  // namespace fernhollow::ui
