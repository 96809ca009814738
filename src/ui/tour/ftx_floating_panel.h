#pragma once

#include <optional>

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QPointF>
#include <QRect>
#include <QSizeF>

class QLabel;
class QVBoxLayout;

namespace fernhollow::ui {

// A raised card floating over a host widget, moved by dragging its header (drag mark, bold
// title, step counter). It keeps its place while the host changes, drawn at least 8 inside the
// host and clear of the setup guide; outside the card the host stays fully usable. The tour's
// step panel and the CSV import coach are two of these.
class FtxFloatingPanel : public QFrame {
    Q_OBJECT
public:
    FtxFloatingPanel(QWidget* host, const QString& objectName);

    void setTitle(const QString& title);
    void setCounter(const QString& counter);
    // The top-left corner the panel keeps (the drawn one may be held inside the host).
    std::optional<QPointF> position() const { return position_; }
    // Sizes, places and raises the panel over its host.
    void place();

protected:
    QVBoxLayout* body() const { return body_; }
    virtual double panelWidth(QSizeF host) const = 0;
    // Where the panel first appears, once its size is known.
    virtual QPointF firstPosition(QSizeF host, QSizeF panel) const = 0;
    // What the panel must leave in view on its host (the place the step asks the user to act on).
    virtual std::optional<QRect> keptInView() const { return std::nullopt; }
    QWidget* host() const { return host_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSizeF hostSize() const;
    QSizeF panelSize(double width) const;
    void dragBy(QPointF delta);
    // The window's setup guide when it shows; the panel keeps clear of it and follows its changes.
    QWidget* neighbour() const;

    QWidget* host_;
    bool userPlaced_ = false;
    QWidget* header_;
    QLabel* title_;
    QLabel* counter_;
    QVBoxLayout* body_;
    std::optional<QPointF> position_;
    std::optional<QPointF> dragLast_;
    mutable QList<QPointer<QWidget>> watched_;
};

}  // namespace fernhollow::ui
