/*
 * Draws a row of section banners above a table's columns and keeps them lined up with its header.
 * rebuild groups neighbouring columns whose fields share a line type into runs, makes one banner
 * per run and widens columns too narrow for theirs; reposition then places the banners from the
 * header's current section positions. Resizing, header geometry changes and sideways scrolling
 * call reposition alone, while a theme change makes the banners anew from the columns last given.
 */
#include "ui/importers/report_section_banners.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/importers/report_filter_dialogs.h"
#include "ui/importers/report_line_colours.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace report_section_banners_detail {

struct SectionTint {
    LineType type;
    const char* label;
};

// Each banner in its section's line colours.
constexpr SectionTint kSectionTints[] = {
    {LineType::header, "HEADER"}, {LineType::data, "DATA"}, {LineType::footer, "FOOTER"}};

// The fallback index 2 relies on the footer staying the third entry of the table.
const SectionTint& tintFor(LineType type) {
    for (const SectionTint& tint : kSectionTints) {
        if (tint.type == type) return tint;
    }
    return kSectionTints[2];  // any other run is shown as the footer's
}

constexpr int kBannerRowHeight = 60;
constexpr int kSummaryWidth = 220;

}  // namespace report_section_banners_detail

ReportSectionBanners::ReportSectionBanners(ReportReaderController& controller, QTableWidget* table, QWidget* parent)
    : QWidget(parent), controller_(controller), table_(table) {
    setObjectName("reportSectionBanners");
    setFixedHeight(report_section_banners_detail::kBannerRowHeight);
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { reposition(); });
    connect(table_->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { reposition(); });
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { reposition(); });
    // rebuild assigns to columnFields_, so it is given a copy and not a reference to the member it
    // overwrites.
    connect(&Theme::instance(), &Theme::changed, this, [this] { rebuild(std::vector<int>(columnFields_)); });
}

void ReportSectionBanners::rebuild(const std::vector<int>& columnFields) {
    using namespace report_section_banners_detail;
    columnFields_ = columnFields;
    // Later: a banner's own button may be what changed the controller.
    for (Run& run : runs_) {
        // Hidden at once, because deleteLater leaves the old banner alive until control is back in
        // the event loop.
        run.banner->hide();
        run.banner->deleteLater();
    }
    runs_.clear();
    const auto& fields = controller_.fields();
    // Each entry of columnFields must be a valid index into the controller's fields; the column
    // count below bounds the column, not the entry.
    const auto typeAt = [&](int column) {
        return fields[static_cast<std::size_t>(columnFields[static_cast<std::size_t>(column)])].rowType;
    };
    const int columns = static_cast<int>(std::min(columnFields.size(), fields.size()));
    for (int c = 0; c < columns;) {
        const LineType type = typeAt(c);
        // Extends the run while the next column has the same type: header, header, data gives the
        // runs 0 to 1 and 2 to 2.
        int end = c;
        while (end + 1 < columns && typeAt(end + 1) == type) ++end;
        const SectionTint& tint = tintFor(type);
        // The tint's type, not the column's, so a run shown as the footer's also counts the
        // footer's fields and edits its filters.
        const LineType section = tint.type;
        // Counts over all the controller's fields, so two separate runs of one section show the
        // same number.
        const auto count = std::count_if(fields.begin(), fields.end(),
                                         [section](const PrintReportFieldDefinition& f) { return f.rowType == section; });
        const ReportLineColours colours = reportLineColours(section);
        auto* banner = new QFrame(this);
        banner->setObjectName(QStringLiteral("reportBanner%1").arg(tint.label));
        // The selector names the banner's own object, since a plain QFrame rule would also give
        // its labels, which are frames too, a border and background.
        banner->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-right: 1px solid rgba(0,0,0,60); }"
                                             " QLabel { color: %3; background: transparent; }")
                                  .arg(banner->objectName(), Theme::css(colours.background), Theme::css(colours.text)));
        auto* column = new QVBoxLayout(banner);
        column->setContentsMargins(6, 2, 6, 2);
        column->setSpacing(0);
        auto* top = new QHBoxLayout;
        auto* name = new QLabel(QStringLiteral("<b>%1</b>").arg(tint.label));
        QFont bold = name->font();
        bold.setPixelSize(14);
        name->setFont(bold);
        top->addWidget(name);
        auto* edit = new QToolButton;
        edit->setObjectName(QStringLiteral("reportBannerEdit%1").arg(tint.label));
        edit->setText(QStringLiteral("✎"));
        edit->setAutoRaise(true);
        edit->setToolTip(QStringLiteral("Edit %1 row type definitions").arg(tint.label));
        top->addWidget(edit);
        top->addStretch();
        column->addLayout(top);
        QFont small = name->font();
        small.setPixelSize(10);
        small.setBold(false);
        const QString summaryText = reportFilterSummary(controller_, section);
        auto* summary = new QLabel(QFontMetrics(small).elidedText(summaryText, Qt::ElideRight, kSummaryWidth));
        summary->setObjectName("reportBannerSummary");
        summary->setToolTip(summaryText);
        summary->setFont(small);
        // Plain text keeps angle brackets in a filter from being read as markup.
        summary->setTextFormat(Qt::PlainText);
        column->addWidget(summary);
        auto* counted = new QLabel(QStringLiteral("%1 field%2").arg(count).arg(count == 1 ? "" : "s"));
        counted->setObjectName("reportBannerCount");
        counted->setFont(small);
        column->addWidget(counted);
        QFont mono(QStringLiteral("DejaVu Sans Mono"));
        mono.setStyleHint(QFont::Monospace);
        connect(edit, &QToolButton::clicked, this,
                [this, section, mono] { showReportFiltersDialog(this, controller_, mono, section); });
        banner->show();
        // Columns narrower than their banner widen, so its name and summary are not cut.
        QHeaderView* header = table_->horizontalHeader();
        // The run's last column takes the whole shortfall: with 90 pixels spanned, 140 needed and
        // a last column of 40, that column becomes 90. Resizing emits sectionResized, so
        // reposition can run here with the runs gathered so far.
        int spanned = 0;
        for (int i = c; i <= end; ++i) spanned += header->sectionSize(i);
        const int needed = banner->sizeHint().width();
        if (spanned < needed) header->resizeSection(end, header->sectionSize(end) + needed - spanned);
        runs_.push_back({c, end, banner});
        c = end + 1;
    }
    reposition();
}

// Clips each banner to the part of its run that is scrolled into view and hides it when nothing is
// left. A run from -30 to 120 in a 400 pixel viewport gets width 120, starting at the origin.
void ReportSectionBanners::reposition() {
    const QHeaderView* header = table_->horizontalHeader();
    // The row starts where the headings do, past the table's vertical heading.
    // Global positions: while the screen is being built the two may not share a window yet.
    const int origin = header->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
    for (const Run& run : runs_) {
        const int left = header->sectionViewportPosition(run.firstColumn);
        const int right = header->sectionViewportPosition(run.lastColumn) + header->sectionSize(run.lastColumn);
        const int shownLeft = std::max(0, left);
        const int shownRight = std::min(header->viewport()->width(), right);
        run.banner->setVisible(shownRight > shownLeft);
        run.banner->setGeometry(origin + shownLeft, 0, std::max(0, shownRight - shownLeft),
                                height());
    }
}

}  // namespace fernhollow::ui
