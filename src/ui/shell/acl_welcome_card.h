#pragma once

#include <functional>

#include <QColor>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace fernhollow::ui {

// The ACL mode's welcome while no ACL project is open: a card centred in its host, at most 620
// wide, with a folder icon, "Welcome to Fernhollow", "To get started, select an ACL project file"
// and the buttons "Select ACL Project" and, when `recent` is given, "Recent ACL Projects". The
// icon and the texts grow and shrink with the height the host gives it.
class AclWelcomeCard : public QWidget {
    Q_OBJECT
public:
    AclWelcomeCard(std::function<void()> select, std::function<void()> recent, QWidget* parent = nullptr);

    static constexpr int kMaxWidth = 620;
    // Pixel sizes for an available height: the factor is height / 600 within 0.7..1.2.
    struct Sizes {
        double factor;
        int icon;
        int title;
        int line;
    };
    static Sizes sizesFor(int height);

    // Laid over a view that should not show through (the empty canvas and its prompt): the whole
    // host is painted in `colour` and takes the pointer. Otherwise only the card does.
    void setBackdrop(const QColor& colour);

    QFrame* card() const { return card_; }
    Sizes sizes() const { return sizes_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    QFrame* card_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* line_;
    Sizes sizes_{};
    QColor backdrop_;
};

}  // namespace fernhollow::ui
