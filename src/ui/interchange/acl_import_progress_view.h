#pragma once

#include <memory>
#include <optional>

#include <QColor>
#include <QDialog>
#include <QWidget>

#include "core/interchange/acl_to_qxj_import_progress.h"

class QLabel;
class QStackedWidget;

namespace fernhollow::ui {

class BusySpinner;
class ChoiceDialog;

// A ring that fills clockwise from twelve o'clock by a fraction, over a full track. Repaints only
// when the fraction or a colour changes.
class DonutProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit DonutProgressRing(QWidget* parent = nullptr);
    void setFraction(double fraction);
    void setColors(const QColor& arc, const QColor& track);
    double fraction() const { return fraction_; }
    int repaintRequests() const { return repaints_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    QColor arc_;
    QColor track_;
    int repaints_ = 0;
};

// How far an import of ACL or Arbutus tables has come: a heading, a line of counts and either a
// spinner or the ring with its percentage. Rebuilt from each report; keeps nothing else.
class AclToQxjImportProgressView : public QWidget {
    Q_OBJECT
public:
    explicit AclToQxjImportProgressView(QWidget* parent = nullptr);
    void setProgress(const std::optional<AclToQxjTableImportProgress>& progress);

    QLabel* heading() const { return heading_; }
    QLabel* detail() const { return detail_; }
    QLabel* percent() const { return percent_; }
    DonutProgressRing* ring() const { return ring_; }
    BusySpinner* spinner() const { return spinner_; }
    bool showsRing() const;

private:
    void applyColors();

    QLabel* heading_;
    QLabel* detail_;
    QWidget* detailGap_;
    QWidget* squareGap_;
    QWidget* square_;
    QStackedWidget* stack_;
    BusySpinner* spinner_;
    DonutProgressRing* ring_;
    QLabel* percent_;
};

// The box an import runs under: "Importing from ACL project" (or the caller's title) over the
// progress view, with one "Cancel" button that asks first and then sets the token. Escape and
// clicking beside it do nothing; the import's end closes it (finish()).
class AclImportProgressDialog : public QDialog {
    Q_OBJECT
public:
    AclImportProgressDialog(std::shared_ptr<AclImportCancelToken> token, QWidget* parent,
                            const QString& title = QStringLiteral("Importing from ACL project"));
    AclToQxjImportProgressView* view() const { return view_; }
    void setProgress(const AclToQxjTableImportProgress& progress) { view_->setProgress(progress); }
    void finish();

protected:
    void reject() override {}

private:
    std::shared_ptr<AclImportCancelToken> token_;
    AclToQxjImportProgressView* view_;
};

// "Cancel import?": only "Yes, cancel import" sets the token; any other close counts as "No".
ChoiceDialog* confirmCancelAclImport(QWidget* parent, std::shared_ptr<AclImportCancelToken> token);

}  // namespace fernhollow::ui
