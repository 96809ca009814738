// The chart PNG export: image sizes with and without the footer, the footer's lines, the
// QXJ_Metadata chunk, the refusal of a scatter chart without points, and the suggested names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QDir>
#include <QImage>

#include "chart_test_support.h"
#include "core/visualization/png_metadata_chunk.h"
#include "support/test_support.h"
#include "ui/shell/theme.h"
#include "ui/visualization/category_axes.h"
#include "ui/visualization/drawing/chart_geometry.h"
#include "ui/visualization/visualization_png_exporter.h"

namespace fernhollow {
namespace {

using testing::chartConfig;
using testing::row;
using ui::VisualizationPngExporter;

// Builds export jobs by hand, gives them to VisualizationPngExporter and judges what comes out. A
// job goes one of two ways: saveToPath writes a file, which is read back as an image and, for the
// metadata, as raw bytes, or renderImage returns the picture in memory and its pixels are
// examined. categoryJob supplies the starting job for the bar, pie, line and column tests, which
// change its rows or settings before exporting. The last two tests draw nothing and check the
// footer's text and the file names.
std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps a copy of the exported image with the suite's screenshots, to be looked at.
void keepScreen(const std::filesystem::path& path, const QString& name) {
    const QString folder = QStringLiteral(FERNHOLLOW_BINARY_DIR "/screens/") + testing::kChartSuite;
    QDir().mkpath(folder);
    // QFile::copy refuses to overwrite, so without this removal a second run of the suite would
    // keep the picture of the first.
    QFile::remove(folder + "/" + name + ".png");
    QFile::copy(QString::fromStdString(path.string()), folder + "/" + name + ".png");
}

// Four categories, which is where the metadata's recordCount of 4 comes from. Callers that need
// other data replace the rows after the call.
VisualizationPngJob categoryJob(VisualizationChartType type) {
    VisualizationPngJob job{chartConfig(type)};
    job.rows = {row("North", 1200), row("South", 600), row("East", 300), row("West", 150)};
    job.sourceTable = "Sales";
    job.query = "SELECT 1";
    return job;
}

TEST(VisualizationPngExport, WritesTheChartAtTwiceItsSizeWithTheMetadataChunk) {
    testing::TempDir dir;
    struct Case {
        VisualizationChartType type;
        bool footer;
        int height;
        const char* name;
    };
    // At twice the size, 1920 by 1440 pixels stand for a picture of 960 by 720, and 1680 for a
    // height of 840, so the footer adds 120.
    const Case cases[] = {
        {VisualizationChartType::bar, false, 1440, "export_bar"},
        {VisualizationChartType::pie, true, 1680, "export_pie_footer"},
        {VisualizationChartType::line, true, 1680, "export_line_footer"},
    };
    for (const Case& c : cases) {
        VisualizationPngJob job = categoryJob(c.type);
        job.includeFooter = c.footer;
        job.visualizationName = "Regional sales";
        const auto path = dir / (std::string(c.name) + ".png");
        { std::ofstream(path) << "an older file"; }
        // The path already holds text, written by a stream that closed at the end of its
        // statement, so this also checks that an existing file is replaced. No value returned
        // means success; a returned string is the reason for the failure.
        ASSERT_EQ(VisualizationPngExporter::saveToPath(job, path.string()), std::nullopt);
        const QImage image(QString::fromStdString(path.string()));
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.width(), 1920);
        EXPECT_EQ(image.height(), c.height);
        const auto text = readPngItXtChunk(fileBytes(path));
        ASSERT_TRUE(text) << c.name;
        const auto document = nlohmann::json::parse(*text);
        EXPECT_EQ(document["visualizationType"], std::string(enumId(c.type)));
        EXPECT_EQ(document["recordCount"], 4);
        EXPECT_EQ(document["visualizationName"], "Regional sales");
        EXPECT_EQ(document["query"], "SELECT 1");
        keepScreen(path, QString::fromLatin1(c.name));
    }
}

// One job goes twice to the same path: refused for want of points, then accepted once it has them.
// That rules out the path and the chart type as the cause of the refusal.
TEST(VisualizationPngExport, AScatterChartWithoutPointsWritesNothing) {
    testing::TempDir dir;
    VisualizationPngJob job{VisualizationConfig("Invoices")};
    job.config.chartType = VisualizationChartType::scatter;
    const auto path = dir / "scatter.png";
    EXPECT_EQ(VisualizationPngExporter::saveToPath(job, path.string()),
              std::optional<std::string>("No valid points to export for scatter PNG."));
    // A refused export must not leave an empty or half-written file behind.
    EXPECT_FALSE(std::filesystem::exists(path));

    // The remainder puts the points a little off a straight line: point 7 has y = 21 + 2 = 23. A
    // trend line through them is therefore no perfect fit.
    for (int i = 0; i < 40; ++i) {
        ScatterPoint p;
        p.x = i;
        p.y = 3.0 * i + (i % 5);
        job.points.push_back(p);
    }
    job.config.xAxisField = "Cost";
    job.config.yAxisField = "Price";
    job.config.trendLine = ScatterTrendLine::linear;
    job.config.showTrendStats = true;
    // The statistics are worked out from the points as they stand at this call, so it has to come
    // after the loop that adds them.
    job.trendStats = ScatterTrendStats::fromPoints(job.points);
    job.includeFooter = true;
    ASSERT_EQ(VisualizationPngExporter::saveToPath(job, path.string()), std::nullopt);
    EXPECT_EQ(QImage(QString::fromStdString(path.string())).height(), 1680);
    keepScreen(path, QStringLiteral("export_scatter_footer"));
}

// A picture has nobody to scroll it: a bar list longer than the image is cut at the edge, and its
// right margin, where a scroll bar would sit, shows only the background below the one long bar.
TEST(VisualizationPngExport, ALongBarListIsDrawnWithoutAScrollBar) {
    VisualizationPngJob job = categoryJob(VisualizationChartType::bar);
    // One huge amount against 240 amounts of 1 leaves a single long bar, so further down no bar
    // comes near the right margin.
    job.rows = {row("Head office", 1000000)};
    for (int i = 0; i < 240; ++i) job.rows.push_back(row("Branch " + std::to_string(i), 1));
    const QImage image = VisualizationPngExporter::renderImage(job, QDateTime::currentDateTime());
    ASSERT_FALSE(image.isNull());
    const QRgb surface = ui::Theme::instance().color(ColorRole::surface).rgb();
    const int scale = image.width() / VisualizationPngExporter::kWidth;
    int foreign = 0;
    const int right = scale * (VisualizationPngExporter::kWidth - 20);
    // With a kWidth of 960 and a scale of 2, right is 1880 and the columns examined are 1860 to
    // 1877. In a picture 1440 high the rows run from 720 to 1391, below the long bar and clear of
    // the bottom edge.
    for (int y = image.height() / 2; y < image.height() - scale * 24; ++y) {
        for (int x = right - scale * 10; x < right - scale; ++x) foreign += image.pixel(x, y) != surface ? 1 : 0;
    }
    EXPECT_EQ(foreign, 0);
    const QString folder = QStringLiteral(FERNHOLLOW_BINARY_DIR "/screens/") + testing::kChartSuite;
    QDir().mkpath(folder);
    image.save(folder + QStringLiteral("/export_long_bar_list.png"));
}

// The ink of the category labels under the plot, read back from the picture: the bottom-most band
// of rows with dark pixels, cut into runs of inked columns wherever 14 or more columns are blank
// (wider than a blank between words, narrower than the 10 pixels kept between two labels at twice
// the size). Each run is one label.
std::vector<std::pair<int, int>> bottomLabelRuns(const QImage& image) {
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 110; };
    const auto rowInked = [&](int y) {
        for (int x = 0; x < image.width(); ++x)
            if (dark(x, y)) return true;
        return false;
    };
    // Climbs from the last row to the first one with ink. In a picture without any, bottom ends at
    // 0 and the function returns no runs.
    int bottom = image.height() - 1;
    while (bottom > 0 && !rowInked(bottom)) --bottom;
    int top = bottom;
    // Two lines of a label with the air between them belong to the band.
    for (int blank = 0; top > 0 && blank < 12; --top) blank = rowInked(top - 1) ? 0 : blank + 1;
    std::vector<std::pair<int, int>> runs;
    int blank = 1000;
    for (int x = 0; x < image.width(); ++x) {
        bool inked = false;
        for (int y = top; y <= bottom && !inked; ++y) inked = dark(x, y);
        if (!inked) {
            ++blank;
            continue;
        }
        // With ink up to column 101, ink at 115 follows 13 blank columns and extends the run,
        // while ink at 116 follows 14 and opens a new one.
        if (blank >= 14 || runs.empty()) runs.push_back({x, x});
        runs.back().second = x;
        blank = 0;
    }
    return runs;
}

// Column and line pictures keep their category labels: as many as stand apart, each whole (a run
// no wider than the widest label), none run into its neighbour.
TEST(VisualizationPngExport, CategoryLabelsStandWholeAndApart) {
    const QString folder = QStringLiteral(FERNHOLLOW_BINARY_DIR "/screens/") + testing::kChartSuite;
    QDir().mkpath(folder);
    const std::vector<std::string> departments = {
        "Marketing",  "Finance and Controlling", "Human Resources",  "Research and Development", "Operations",
        "Sales Europe", "Sales Americas",        "Customer Service", "Information Technology",   "Legal and Compliance"};
    std::vector<std::string> days;
    // The first of each month, padded to two digits, and then 2024-12-30: 13 dates in all, the
    // last of them 29 days after the one before.
    for (int m = 1; m <= 12; ++m) days.push_back("2024-" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "-01");
    days.push_back("2024-12-30");
    struct Case {
        VisualizationChartType type;
        std::vector<std::string> categories;
        size_t least;  // labels at the least
        const char* name;
    };
    const Case cases[] = {
        {VisualizationChartType::column, departments, 5, "export_column_long_labels"},
        {VisualizationChartType::line, days, 7, "export_line_dates"},
    };
    const QFont font = ui::CategoryAxes::labelFont();
    for (const Case& c : cases) {
        VisualizationPngJob job = categoryJob(c.type);
        job.rows.clear();
        double widest = 0;
        for (size_t i = 0; i < c.categories.size(); ++i) {
            job.rows.push_back(row(c.categories[i], 361754.5 - 20000.37 * static_cast<double>(i)));
            widest = std::max(widest, ui::chart::twoLineWidth(QString::fromStdString(c.categories[i]), font));
        }
        job.config.showValue = true;
        const QImage image = VisualizationPngExporter::renderImage(job, QDateTime::currentDateTime());
        image.save(folder + "/" + QString::fromLatin1(c.name) + ".png");
        const int scale = image.width() / VisualizationPngExporter::kWidth;
        const auto runs = bottomLabelRuns(image);
        EXPECT_GE(runs.size(), c.least) << c.name;
        EXPECT_LE(runs.size(), c.categories.size()) << c.name;
        // The widest label is measured before scaling and gets 2 units to spare: for a width of 60
        // and a scale of 2 the limit is 124 pixels. Two long labels grown together would exceed
        // it.
        for (const auto& [from, to] : runs) EXPECT_LE(to - from + 1, scale * (widest + 2)) << c.name << " at " << from;
    }
}

TEST(VisualizationPngExport, FooterLinesNameTheSource) {
    const auto config = chartConfig(VisualizationChartType::bar);
    const QDateTime moment(QDate(2025, 3, 7), QTime(14, 5, 9));
    VisualizationCreationSource flow;
    flow.type = VisualizationCreationSourceType::flow;
    flow.flowName = " Year end ";
    flow.taskName = "Chart sales";
    const auto fromFlow = VisualizationRecord::fromConfig(config, "1", "t1", "Sales", flow);
    struct Case {
        std::optional<VisualizationRecord> record;
        std::string table;
        std::optional<std::string> name;
        std::vector<QString> lines;
    };
    // In turn: a record made by a flow names the flow and its task, even though a table is given
    // too; without a record the table is named; with a blank table the source is unknown. Names
    // are trimmed, and a missing or blank one gives way to the chart's own title.
    const Case cases[] = {
        {fromFlow, "Sales", std::nullopt,
         {"Amount by Region", QString::fromUtf8("Source: Year end \u00B7 Chart sales"), "Created: 2025-03-07 14:05:09",
          "Created with Fernhollow"}},
        {std::nullopt, "Sales", std::string("  Q1 chart "),
         {"Q1 chart", "Source table: Sales", "Created: 2025-03-07 14:05:09", "Created with Fernhollow"}},
        {std::nullopt, " ", std::string(" "),
         {"Amount by Region", "Source: (unknown)", "Created: 2025-03-07 14:05:09", "Created with Fernhollow"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::buildVisualizationPngFooterLines(config, c.record, moment, c.table, std::nullopt, c.name), c.lines);
    }
}

TEST(VisualizationPngExport, SuggestsSafeFileNames) {
    // Slash, colon and asterisk become underscores, runs of white space shrink to one space, a
    // title of blanks falls back to a fixed word, and 100 letters are cut to 80.
    const std::pair<QString, QString> stems[] = {
        {"Sales/Cost: A*B", "Sales_Cost_ A_B"},
        {"   ", "visualization"},
        {"Tab\there  and\tthere", "Tab here and there"},
        {QString(100, QChar('a')), QString(80, QChar('a'))},
    };
    for (const auto& [title, stem] : stems) EXPECT_EQ(VisualizationPngExporter::safeFileStem(title), stem);
    EXPECT_EQ(VisualizationPngExporter::completedSavePath("/tmp/chart"), std::optional<std::string>("/tmp/chart.png"));
    EXPECT_EQ(VisualizationPngExporter::completedSavePath("/tmp/CHART.PNG"), std::optional<std::string>("/tmp/CHART.PNG"));
    EXPECT_EQ(VisualizationPngExporter::completedSavePath("  "), std::nullopt);
}

}  // namespace
}  // namespace fernhollow
