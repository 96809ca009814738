// Frame times of the report reader on a large report: a text report of N lines (--lines N,
// default 100,000) with a page header every 60 lines and 5 fields on each detail line, all of it
// in the reader. One frame is one paint of the visible part: a scroll step of the report text, a
// scroll step of the extracted-table preview, and a hover over a preview heading (which marks
// the field on the report lines, and in ACL mode its clause in the code preview). Prints the median and the worst frame of each against 16 ms.
// A timed command (offscreen): report_reader_frames_ui_bench [--lines N] [--frames N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>

#include "ui/importers/report_definition_editor.h"
#include "ui/importers/report_reader_screen.h"
#include "ui/importers/report_text_pane.h"

namespace {

using namespace fernhollow;
using namespace fernhollow::ui;

constexpr double kFrameGoalMs = 16.0;
constexpr long kPageLines = 60;

std::string fixed(std::string text, std::size_t width, bool right = false) {
    if (text.size() >= width) return text;
    const std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

std::string reportOf(long lines) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 64);
    long detail = 0;
    for (long i = 0; i < lines; ++i) {
        switch (i % kPageLines) {
            case 0:
                text += "ACME LTD         Sales Ledger Listing            Page ";
                text += std::to_string(i / kPageLines + 1);
                text += "\n";
                continue;
            case 1:
                text += "Invoice Account              Date       Branch   Net amount\n";
                continue;
            case 2:
                text += std::string(60, '-') + "\n";
                continue;
            default:
                break;
        }
        ++detail;
        // Built by appending: GCC 12 at -O3 warns falsely on short literal + string sums.
        std::string account = "Account ";
        account += std::to_string(detail % 7919);
        std::string date = "2025-0";
        date += std::to_string(detail % 9 + 1);
        date += "-1";
        date += std::to_string(detail % 10);
        std::string branch = "B";
        branch += std::to_string(detail % 41);
        std::string net = std::to_string(detail * 13 % 100000);
        net += ".";
        net += std::to_string(10 + detail % 90);
        std::string line = fixed(std::to_string(2000000 + detail), 8);
        line += fixed(account, 21);
        line += fixed(date, 11);
        line += fixed(branch, 9);
        line += fixed(net, 12, true);
        text += line + "\n";
    }
    return text;
}

struct Frames {
    std::vector<double> ms;
    void report(const char* what) {
        std::sort(ms.begin(), ms.end());
        const double median = ms[ms.size() / 2];
        const double worst = ms.back();
        std::printf("%-34s median %6.2f ms, worst %6.2f ms over %zu frames: %s\n", what, median, worst, ms.size(),
                    worst <= kFrameGoalMs ? "within 16 ms" : "OVER 16 ms");
    }
};

double timedMs(const std::function<void()>& frame) {
    QElapsedTimer clock;
    clock.start();
    frame();
    return clock.nsecsElapsed() / 1e6;
}

// Scrolls `bar` through its range in `frames` steps, timing each step with its paint.
Frames scrollFrames(QAbstractScrollArea* area, int frames) {
    Frames out;
    QScrollBar* bar = area->verticalScrollBar();
    for (int k = 0; k < frames; ++k) {
        const int value = static_cast<int>(static_cast<long long>(bar->maximum()) * k / std::max(1, frames - 1));
        out.ms.push_back(timedMs([&] {
            bar->setValue(value);
            area->viewport()->repaint();
        }));
    }
    return out;
}

void moveOver(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    long lines = 100000;
    int frames = 60;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--lines")) lines = std::atol(argv[i + 1]);
        if (!std::strcmp(argv[i], "--frames")) frames = std::max(2, std::atoi(argv[i + 1]));
    }
    QApplication app(argc, argv);
    const std::string text = reportOf(lines);

    // The reader on the report with five fields on each detail line; the time of the load.
    const auto prepare = [&](ReportReaderScreen& screen) {
        screen.resize(1440, 900);
        screen.show();
        QApplication::processEvents();
        ReportReaderController& reader = screen.controller();
        reader.addFilter({LineType::data, 0, "2000001", MatchType::numeric});
        const auto field = [&](const char* name, int start, int end, const char* type) {
            reader.createField(name, start, end, LineType::data, std::nullopt, std::nullopt,
                               std::string(type) == "Number" ? std::optional<int>(2) : std::nullopt, type);
        };
        field("Invoice", 0, 7, "String");
        field("Account", 8, 28, "String");
        field("Date", 29, 39, "String");
        field("Branch", 40, 48, "String");
        field("Net", 49, 61, "Number");
        const double loadMs = timedMs([&] { reader.loadReportFromText(text, "/tmp/sales_ledger.txt"); });
        QApplication::processEvents();
        return loadMs;
    };
    // Hovers each preview heading in turn; a frame repaints the report text and `also`.
    const auto hoverFrames = [&](ReportReaderScreen& screen, QWidget* also) {
        ReportTextView* view = screen.textPane()->text();
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        QHeaderView* header = screen.previewTable()->horizontalHeader();
        Frames hover;
        for (int k = 0; k < frames; ++k) {
            const int column = k % header->count();
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
            hover.ms.push_back(timedMs([&] {
                moveOver(header->viewport(), at);
                view->viewport()->repaint();
                if (also) also->repaint();
            }));
        }
        return hover;
    };

    ReportReaderScreen screen({}, nullptr);
    const double loadMs = prepare(screen);
    const ReportReaderController& reader = screen.controller();
    std::printf("report: %ld lines, %d data lines, %zu preview rows; loaded into the reader in %.0f ms (not a frame)\n",
                lines, reader.dataLineCount(), static_cast<std::size_t>(screen.previewTable()->rowCount()), loadMs);

    ReportTextView* view = screen.textPane()->text();
    QTableWidget* preview = screen.previewTable();
    scrollFrames(view, 3);  // the first paints lay out the fonts
    scrollFrames(view, frames).report("report text, scroll step");
    scrollFrames(preview, frames).report("extracted table, scroll step");
    hoverFrames(screen, nullptr).report("hover on a preview heading");
    screen.hide();

    // ACL mode: the hover also highlights the field's clause in the code preview.
    ReportReaderScreenInputs acl;
    acl.aclMode = true;
    ReportReaderScreen aclScreen(acl, nullptr);
    prepare(aclScreen);
    hoverFrames(aclScreen, aclScreen.definitionEditor()->editor()->viewport()).report("hover, ACL code clause too");
    return 0;
}
