#pragma once

#include <QMargins>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSize>

class QDialog;

namespace fernhollow::ui {

// Makes a built dialog close (reject, as its Close or Cancel) on a click outside it. A modal
// dialog never sees a click on the window below, so the dialog itself spans its window: the
// window is shown dimmed and the dialog's contents are drawn as a card in the middle, at the size
// the dialog had. Call after the contents are laid out and before the dialog is shown.
//
//   auto* column = beginDialog(dialog, ...);   // fill it
//   OutsideClickCloser::install(dialog);
//   dialog->open();
class OutsideClickCloser : public QObject {
    Q_OBJECT
public:
    // `cardSize`, when given, is the card's size; otherwise the size the dialog would take alone.
    static OutsideClickCloser* install(QDialog* dialog, QSize cardSize = {});

    // Where the card stands in the dialog's own coordinates.
    QRect card() const { return card_; }
    // While false a click outside does nothing (a dialog that is busy).
    void setEnabled(bool enabled) { enabled_ = enabled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OutsideClickCloser(QDialog* dialog, QSize cardSize);
    // Spans the window and centres the card in it.
    void cover();

    QDialog* dialog_;
    QPointer<QWidget> window_;
    QSize cardSize_;
    QMargins margins_;
    QRect card_;
    QPixmap under_;  // the window as it was when the card was placed, drawn dimmed around the card
    bool enabled_ = true;
};

}  // namespace fernhollow::ui
