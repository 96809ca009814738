#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "core/models/app_mode.h"
#include "core/tour/walkthrough_pages.h"

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace fernhollow::ui {

// The pulsing red outline of one window region, above everything in the window; clicks pass.
class WalkthroughFrame : public QWidget {
    Q_OBJECT
public:
    explicit WalkthroughFrame(QWidget* window);
    double opacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* pulse_;
};

// The older, passive walkthrough: a card of pages (title, text, Previous, "3 / 14", Next or
// Done) over a half-dark barrier covering the window, each page outlining its region of the
// window. A click on the barrier or Escape closes it. It stores nothing.
//
//   FirstTimeWalkthrough::showOver(&window, AppMode::Fernhollow);
class FirstTimeWalkthrough : public QWidget {
    Q_OBJECT
public:
    static FirstTimeWalkthrough* showOver(QWidget* window, AppMode mode);
    ~FirstTimeWalkthrough() override;

    int pageIndex() const { return index_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    // The region's outline on view, if any.
    WalkthroughFrame* frame() const { return frame_; }
    void next();
    void previous();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FirstTimeWalkthrough(QWidget* window, AppMode mode);
    void showPage(int index);
    void showFrame();
    void removeFrame();
    void finish();
    void fitWindow();

    QWidget* window_;
    const std::vector<WalkthroughPage>& pages_;
    int index_ = 0;
    QWidget* card_;
    QLabel* title_;
    QLabel* text_;
    QLabel* counter_;
    QPushButton* previous_;
    QPushButton* next_;
    QPointer<WalkthroughFrame> frame_;
};

}  // namespace fernhollow::ui
