// The tour's committed clips, read back frame by frame: one clip per step, each plays, is not a
// blank screen, shows something happening, begins where the step before it ended, and shows the
// step's own result. scripts/record_tour_clips.sh makes them; this test only reads them.
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/tour/ftx_controller.h"
#include "core/tour/ftx_step_content.h"

namespace fernhollow::ui {
namespace {

const std::filesystem::path kAssets = std::filesystem::path(FERNHOLLOW_TEST_DATA_DIR) / "../..";
// A clip's frame above the page's messages (at the foot, over the workspace).
const QRect kAboveMessages(0, 0, 640, 335);

// Every frame of a clip, decoded to RGB.
struct Clip {
    std::string name;
    double seconds = 0;
    std::vector<QImage> frames;
};

Clip readClip(const std::filesystem::path& file) {
    Clip clip{file.stem().string(), 0, {}};
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return clip;
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closeFormat(&format, avformat_close_input);
    if (avformat_find_stream_info(format, nullptr) < 0) return clip;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) return clip;
    clip.seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!decoder) return clip;
    std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> freeDecoder(&decoder, avcodec_free_context);
    if (avcodec_parameters_to_context(decoder, parameters) < 0 || avcodec_open2(decoder, codec, nullptr) < 0) return clip;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    const auto take = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                          frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
            QImage image(frame->width, frame->height, QImage::Format_RGB888);
            uint8_t* planes[] = {image.bits()};
            const int strides[] = {int(image.bytesPerLine())};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            clip.frames.push_back(std::move(image));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) == 0) take();
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    take();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return clip;
}

// Mean brightness (0-255) and its spread over the frame: a blank or black screen has little of either.
struct Light {
    double mean = 0;
    double spread = 0;
};
Light lightOf(const QImage& image) {
    double sum = 0, squares = 0;
    const int n = image.width() * image.height();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const double luma = 0.299 * line[3 * x] + 0.587 * line[3 * x + 1] + 0.114 * line[3 * x + 2];
            sum += luma;
            squares += luma * luma;
        }
    }
    const double mean = sum / n;
    return {mean, std::sqrt(std::max(0.0, squares / n - mean * mean))};
}

// Mean difference per channel (0-255) between two frames of one size, within `area`.
double difference(const QImage& a, const QImage& b, QRect area = {}) {
    if (area.isEmpty()) area = a.rect();
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 3 * area.left(); x < 3 * (area.right() + 1); ++x) sum += std::abs(int(p[x]) - int(q[x]));
    }
    return sum / (3.0 * area.width() * area.height());
}

// The text lines within `strip`: runs of pixel rows that hold ink (text, at the clip's scale
// grey rather than black), apart by at least two rows without. The record numbers of a grid's
// first column give its rows; the grid's faint lines are no ink.
int textLines(const QImage& image, QRect strip) {
    int lines = 0;
    int blank = 2;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        bool dark = false;
        for (int x = strip.left(); x <= strip.right() && !dark; ++x) dark = qGray(image.pixel(x, y)) < 200;
        if (dark && blank >= 2) ++lines;
        blank = dark ? 0 : blank + 1;
    }
    return lines;
}

// Pixels of `area` that `looks` picks out.
int pixelsLike(const QImage& image, QRect area, const std::function<bool(QColor)>& looks) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += looks(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// Pixels whose colour changed plainly (more than the encoder's noise) from one frame to the other.
int changedPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::abs(p[3 * x] - q[3 * x]) + std::abs(p[3 * x + 1] - q[3 * x + 1]) + std::abs(p[3 * x + 2] - q[3 * x + 2]);
            n += d > 90 ? 1 : 0;
        }
    }
    return n;
}

// The clips in step order, read once for all the cases.
class TourClips : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        clips_ = new std::vector<Clip>;
        for (FtxStepId step : FtxStepIdX::interactiveSteps()) {
            const auto& asset = FtxStepContent::of(step).videoAsset;
            clips_->push_back(asset ? readClip(kAssets / *asset) : Clip{FtxStepIdX::name(step), 0, {}});
        }
    }
    static void TearDownTestSuite() {
        delete clips_;
        clips_ = nullptr;
    }
    static const Clip& clip(FtxStepId step) {
        const auto steps = FtxStepIdX::interactiveSteps();
        return clips_->at(size_t(std::find(steps.begin(), steps.end(), step) - steps.begin()));
    }
    static std::vector<Clip>* clips_;
};
std::vector<Clip>* TourClips::clips_ = nullptr;

TEST_F(TourClips, EachStepHasOneClipAndTheFolderHoldsNoOthers) {
    std::set<std::string> named;
    for (FtxStepId step : FtxStepIdX::interactiveSteps()) {
        const auto& asset = FtxStepContent::of(step).videoAsset;
        ASSERT_TRUE(asset.has_value()) << FtxStepIdX::name(step);
        named.insert(std::filesystem::path(*asset).filename().string());
    }
    EXPECT_EQ(named.size(), FtxStepIdX::interactiveSteps().size());
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(kAssets / "assets/ftx")) {
        if (entry.path().extension() == ".mp4") present.insert(entry.path().filename().string());
    }
    EXPECT_EQ(present, named);
}

// The steps that end on the screen they began on: Undo then Redo, and the dialogs that are
// looked at and closed again (the generated SQL, a task's data, the export's settings).
const std::set<std::string> kComesBack{"FTX_UndoRedo", "FTX_Flow_ViewSQL", "FTX_Flow_ViewData", "FTX_ExcelExportSetup"};

// Small enough to commit, long enough to watch, of the size the step card fits, and never a
// still or dark screen.
TEST_F(TourClips, EveryClipPlaysShowsTheWindowAndSomethingHappensInIt) {
    for (const Clip& c : *clips_) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.frames.size(), 8u) << "the clip did not decode";
        EXPECT_EQ(c.frames.front().size(), QSize(640, 400));
        EXPECT_GE(c.seconds, 2.0);
        EXPECT_LE(c.seconds, 25.0);
        EXPECT_LE(std::filesystem::file_size(kAssets / "assets/ftx" / (c.name + ".mp4")), 120u * 1024u);
        for (size_t i = 0; i < c.frames.size(); i += 4) {
            const Light light = lightOf(c.frames[i]);
            EXPECT_GT(light.mean, 120) << "frame " << i << " is dark";
            EXPECT_GT(light.spread, 25) << "frame " << i << " is blank";
        }
        int most = 0;
        for (size_t i = 0; i < c.frames.size(); i += 2) most = std::max(most, changedPixels(c.frames.front(), c.frames[i]));
        EXPECT_GT(most, 2500) << "nothing happens";
        if (!kComesBack.count(c.name)) {
            EXPECT_GT(changedPixels(c.frames.front(), c.frames.back()), 400) << "the first and last frames are alike";
        }
    }
}

// The walk is one session: each clip opens on the screen the clip before it ended on, and on no
// other clip's. A clip cut from the wrong moment, or put under another step's name, breaks this.
// The messages at the foot of the page are left out: moving to the next step closes them.
TEST_F(TourClips, EachClipBeginsWhereTheStepBeforeItEnded) {
    // Small pictures of the frames: the encoder's noise averages out, what the screen shows stays.
    const auto thumbnail = [](const QImage& frame) {
        return frame.copy(kAboveMessages).scaled(80, 42, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    std::vector<QImage> starts;
    for (const Clip& c : *clips_) starts.push_back(thumbnail(c.frames.front()));
    for (size_t k = 1; k < clips_->size(); ++k) {
        const QImage ended = thumbnail((*clips_)[k - 1].frames.back());
        SCOPED_TRACE((*clips_)[k].name);
        size_t closest = 0;
        double best = 1e9;
        // A clip's own first frame is left out: within one encoding alike pictures match closer.
        for (size_t j = 0; j < clips_->size(); ++j) {
            if (j == k - 1) continue;
            const double d = difference(ended, starts[j]);
            if (d < best) best = d, closest = j;
        }
        // Steps that leave the screen as it was (Undo then Redo) open alike; the clip's own start
        // is then as close as the closest.
        const double own = difference(ended, starts[k]);
        EXPECT_LE(own, best + 0.3) << "closest to the start of " << (*clips_)[closest].name;
        EXPECT_LT(own, 1.5);
    }
}

// What a step does shows in its clip: the table's rows (20, then 9 once the filter
// Salary > 80000 keeps 9 of them, and 9 in the flow's sorted result), the quick sort's marked
// column, and each run ending in its success message, not an error.
TEST_F(TourClips, EachClipEndsOnItsStepsResult) {
    // The record numbers of the table viewer in the workspace, below its column headers, and of
    // a task's data shown in its place.
    const QRect tableRows(112, 156, 34, 200);
    const QRect taskDataRows(112, 134, 34, 222);
    const struct {
        FtxStepId step;
        QRect strip;
        int fewest;
        int most;
    } grids[] = {
        {FtxStepId::viewTable, tableRows, 11, 20},  // as many of the 20 as the view holds
        {FtxStepId::tableQuickFilter, tableRows, 9, 9},
        {FtxStepId::tableQuickSort, tableRows, 9, 9},
    };
    for (const auto& grid : grids) {
        SCOPED_TRACE(FtxStepIdX::name(grid.step));
        const int rows = textLines(clip(grid.step).frames.back(), grid.strip);
        EXPECT_GE(rows, grid.fewest);
        EXPECT_LE(rows, grid.most);
    }
    // The task's rows show in a dialog, which the step closes again once they have been seen.
    const Clip& taskData = clip(FtxStepId::viewTaskData);
    EXPECT_TRUE(std::any_of(taskData.frames.begin(), taskData.frames.end(),
                            [&](const QImage& frame) { return textLines(frame, taskDataRows) == 9; }));

    // The quick-sorted column's header is drawn in the error container's pink.
    const auto pink = [](QColor c) { return c.red() > 220 && c.red() - c.green() > 30 && c.red() - c.blue() > 25; };
    const QRect headers(100, 128, 530, 24);
    EXPECT_EQ(pixelsLike(clip(FtxStepId::tableQuickSort).frames.front(), headers, pink), 0);
    EXPECT_GT(pixelsLike(clip(FtxStepId::tableQuickSort).frames.back(), headers, pink), 300);

    // A run's message: the green bar of a success, and no red bar of an error.
    const auto green = [](QColor c) { return c.green() > 140 && c.green() - c.red() > 60 && c.green() - c.blue() > 60; };
    const auto red = [](QColor c) { return c.red() > 150 && c.red() - c.green() > 80 && c.red() - c.blue() > 80; };
    const QRect messages(100, 300, 540, 80);
    for (FtxStepId run : {FtxStepId::runIndividualTask, FtxStepId::exportRunFlow}) {
        SCOPED_TRACE(FtxStepIdX::name(run));
        const QImage& end = clip(run).frames.back();
        EXPECT_GT(pixelsLike(end, messages, green), 2000);
        EXPECT_LT(pixelsLike(end, messages, red), 50);
    }
}

}  // namespace
}  // namespace fernhollow::ui
