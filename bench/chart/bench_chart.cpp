// Drawing the 48-hour meteogram of a realistic forecast (60 steps, 34 series) into an image, as a
// window of that size and pixel ratio would; and the whole way from the service's answer to the
// drawn chart: the stand-in's JSON answer of 34 series read with readSeriesAnswer, made into a
// chart and painted (BM_AnswerToImage).
//
//   QT_QPA_PLATFORM=offscreen bench_chart --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
//
// Goal (medians): at most 10 ms at 1920 x 1080, DPR 1, and 40 ms at DPR 2, for BM_Paint and for
// BM_AnswerToImage. The ten days of the global model (tests/data/model/gfs-answer.json: 80 steps of
// three hours) read and drawn, BM_LongAnswerToImage: at most 15 ms at DPR 1 and 40 ms at DPR 2.
// On that chart, a move of the pointer's readout (BM_ReadoutMove) at most 2 ms, and a step of
// stretching the time axis, laid out and drawn anew at 1920 x 1080 (BM_ZoomStep), at most 10 ms.
//
//   bench_chart --png <prefix>   writes <prefix>-1280x800-dpr1.png, -dpr2.png, the key and the
//                                two, five and ten days at 960 x 720 and 1920 x 1080, and exits.
#include "chart/meteogramchart.h"
#include "forecast/modelforecast.h"
#include "modelanswer.h"
#include "sampleforecast.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

QImage canvas(int width, int height, double dpr)
{
    QImage image(int(width * dpr), int(height * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    return image;
}

// Arguments: logical width, height, pixel ratio x 100.
void BM_Paint(benchmark::State &state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const double dpr = state.range(2) / 100.0;
    const MeteogramChart chart = SampleForecast::chart();
    QImage image = canvas(width, height, dpr);
    for (auto _ : state) {
        QPainter painter(&image);
        chart.paint(&painter, QRectF(0, 0, width, height), SampleForecast::now());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Paint)
    ->Args({1920, 1080, 100})
    ->Args({1920, 1080, 200})
    ->Args({960, 640, 100})
    ->Args({1280, 800, 100})
    ->Unit(benchmark::kMillisecond);

// A pan-and-zoom view of 1920 x 1080 magnified 2.5 times around the middle: the whole chart is
// laid out for the view and drawn through the magnification; the painter's clip keeps the
// work to the visible part. Argument: pixel ratio x 100.
void BM_PaintZoomed(benchmark::State &state)
{
    const double dpr = state.range(0) / 100.0;
    const MeteogramChart chart = SampleForecast::chart();
    QImage image = canvas(1920, 1080, dpr);
    const double zoom = 2.5;
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setClipRect(QRectF(0, 0, 1920, 1080));
        painter.translate(-1920 * (zoom - 1) / 2, -1080 * (zoom - 1) / 2);
        painter.scale(zoom, zoom);
        chart.paint(&painter, QRectF(0, 0, 1920, 1080), SampleForecast::now());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintZoomed)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The layout alone (ranges, ticks, text measurement), to see where the time goes.
void BM_Layout(benchmark::State &state)
{
    const MeteogramChart chart = SampleForecast::chart();
    for (auto _ : state)
        benchmark::DoNotOptimize(chart.layout(QRectF(0, 0, 1920, 1080), SampleForecast::now()));
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMillisecond);

// Reading a forecast into a chart (unit conversion, sunrise and sunset of every day).
void BM_Prepare(benchmark::State &state)
{
    const ModelForecast forecast = SampleForecast::make();
    const MeteogramPlace place = SampleForecast::kaliningrad();
    for (auto _ : state)
        benchmark::DoNotOptimize(MeteogramChart(forecast, place));
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);

// The stand-in's answer for Kaliningrad and the sample's run: the bytes the app receives, about
// 16 KB of compact JSON with all 34 series, gaps written as the service's no-value marker.
const QByteArray &serviceAnswer()
{
    static const QByteArray answer =
        ModelAnswer::seriesAnswer(SampleForecast::kaliningrad().latitude, SampleForecast::kaliningrad().longitude,
                                  SampleForecast::run().toSecsSinceEpoch());
    return answer;
}

// What the app does with a series answer until the chart is on screen: read the JSON, make the
// chart (unit conversion, sunrise and sunset) and paint it. Argument: pixel ratio x 100.
void BM_AnswerToImage(benchmark::State &state)
{
    const double dpr = state.range(0) / 100.0;
    const QByteArray &answer = serviceAnswer();
    const qint64 run = SampleForecast::run().toSecsSinceEpoch();
    const MeteogramPlace place = SampleForecast::kaliningrad();
    QImage image = canvas(1920, 1080, dpr);
    for (auto _ : state) {
        const Expected<ModelForecast> forecast = readSeriesAnswer(answer, run);
        if (!forecast) {
            state.SkipWithError(qPrintable(forecast.error()));
            break;
        }
        const MeteogramChart chart(*forecast, place);
        QPainter painter(&image);
        chart.paint(&painter, QRectF(0, 0, 1920, 1080), SampleForecast::now());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(QStringLiteral("%1 bytes of JSON").arg(answer.size()).toStdString());
}
BENCHMARK(BM_AnswerToImage)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// Its first two steps alone: reading the answer, and reading it and making the chart.
void BM_ReadAnswer(benchmark::State &state)
{
    const QByteArray &answer = serviceAnswer();
    const qint64 run = SampleForecast::run().toSecsSinceEpoch();
    for (auto _ : state)
        benchmark::DoNotOptimize(readSeriesAnswer(answer, run));
}
BENCHMARK(BM_ReadAnswer)->Unit(benchmark::kMillisecond);

void BM_AnswerToChart(benchmark::State &state)
{
    const QByteArray &answer = serviceAnswer();
    const qint64 run = SampleForecast::run().toSecsSinceEpoch();
    const MeteogramPlace place = SampleForecast::kaliningrad();
    for (auto _ : state) {
        const Expected<ModelForecast> forecast = readSeriesAnswer(answer, run);
        benchmark::DoNotOptimize(MeteogramChart(forecast.value(), place));
    }
}
BENCHMARK(BM_AnswerToChart)->Unit(benchmark::kMillisecond);

// The longer answers of the tests' data (tests/data/model), read once; the run is theirs.
const QByteArray &fixture(const char *name)
{
    static QHash<QByteArray, QByteArray> read;
    QByteArray &bytes = read[name];
    if (bytes.isEmpty()) {
        QFile file(QStringLiteral(METEOGRAM_TEST_DATA "/model/") + QLatin1String(name));
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    return bytes;
}
const QDateTime kFixtureRun = QDateTime::fromSecsSinceEpoch(1793448000, QTimeZone::utc());
// 3 h 20 min into the run, as SampleForecast::now() is into its own.
const QDateTime kFixtureNow = kFixtureRun.addSecs(3 * 3600 + 20 * 60);

// The ten days of the global model, read, made into a chart and painted at 1920 x 1080.
// Argument: pixel ratio x 100.
void BM_LongAnswerToImage(benchmark::State &state)
{
    const double dpr = state.range(0) / 100.0;
    const QByteArray &answer = fixture("gfs-answer.json");
    const MeteogramPlace place = SampleForecast::kaliningrad();
    QImage image = canvas(1920, 1080, dpr);
    for (auto _ : state) {
        const Expected<ModelForecast> forecast = readSeriesAnswer(answer, kFixtureRun.toSecsSinceEpoch());
        if (!forecast) {
            state.SkipWithError(qPrintable(forecast.error()));
            break;
        }
        const MeteogramChart chart(*forecast, place);
        QPainter painter(&image);
        chart.paint(&painter, QRectF(0, 0, 1920, 1080), kFixtureNow);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(QStringLiteral("%1 bytes of JSON").arg(answer.size()).toStdString());
}
BENCHMARK(BM_LongAnswerToImage)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The ten-day chart of the global model, made once.
const MeteogramChart &longChart()
{
    static const MeteogramChart chart(*readSeriesAnswer(fixture("gfs-answer.json"), kFixtureRun.toSecsSinceEpoch()),
                                      SampleForecast::kaliningrad());
    return chart;
}

// One move of the pointer over the ten-day chart at 1920 x 1080: the step under it and the
// readout's words for that step, with the layout the item keeps from its last drawing. The
// pointer sweeps the plots a pixel per move. Goal: at most 2 ms.
void BM_ReadoutMove(benchmark::State &state)
{
    const MeteogramChart &chart = longChart();
    const MeteogramLayout layout = chart.layout(QRectF(0, 0, 1920, 1080), kFixtureNow);
    double x = layout.plotLeft;
    for (auto _ : state) {
        const int step = chart.stepAt(x, layout);
        benchmark::DoNotOptimize(chart.readout(step));
        x = x + 1 > layout.plotRight ? layout.plotLeft : x + 1;
    }
}
BENCHMARK(BM_ReadoutMove)->Unit(benchmark::kMillisecond);

// One step of stretching the ten-day chart's time axis (a wheel notch, 1.1 times, around a point
// two thirds across), from the whole span down to six hours and back: the layout at the new
// window and the drawing at 1920 x 1080. Argument: pixel ratio x 100. Goal: at most 10 ms at 1.
void BM_ZoomStep(benchmark::State &state)
{
    const double dpr = state.range(0) / 100.0;
    const MeteogramChart &chart = longChart();
    const MeteogramTimeWindow span = chart.span(kFixtureNow);
    QImage image = canvas(1920, 1080, dpr);
    MeteogramTimeWindow window = span;
    double factor = 1.1;
    for (auto _ : state) {
        const double anchor = double(window.from) + double(window.length()) * 2 / 3;
        window = Chart::stretchWindow(window, span, chart.shortestWindow(), factor, anchor);
        if (window.length() <= chart.shortestWindow() || window == span)
            factor = 1 / factor;
        QPainter painter(&image);
        chart.paint(&painter, QRectF(0, 0, 1920, 1080), kFixtureNow, window);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ZoomStep)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_Key(benchmark::State &state)
{
    QImage image = canvas(360, 900, 1.0);
    for (auto _ : state) {
        QPainter painter(&image);
        MeteogramChart().paintKey(&painter, QRectF(0, 0, 360, 900));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Key)->Unit(benchmark::kMillisecond);

int writePictures(const QString &prefix)
{
    const MeteogramChart chart = SampleForecast::chart();
    const struct
    {
        int width, height;
        double dpr;
        const char *name;
    } pictures[] = {{1280, 800, 1, "1280x800-dpr1"},
                    {1280, 800, 2, "1280x800-dpr2"},
                    {960, 640, 1, "960x640-dpr1"},
                    {1920, 1080, 1, "1920x1080-dpr1"},
                    {480, 800, 1, "480x800-dpr1"}};
    for (const auto &p : pictures) {
        QImage image = canvas(p.width, p.height, p.dpr);
        QPainter painter(&image);
        chart.paint(&painter, QRectF(0, 0, p.width, p.height), SampleForecast::now());
        painter.end();
        const QString file = QStringLiteral("%1-%2.png").arg(prefix, QLatin1String(p.name));
        if (!image.save(file))
            return 1;
        qInfo("%s", qPrintable(file));
    }
    // Two days (the tests' sample), five (120 hourly steps) and ten (80 steps of three hours).
    const auto fromFixture = [](const char *name) {
        const Expected<ModelForecast> forecast = readSeriesAnswer(fixture(name), kFixtureRun.toSecsSinceEpoch());
        return forecast ? MeteogramChart(*forecast, SampleForecast::kaliningrad()) : MeteogramChart();
    };
    const struct
    {
        MeteogramChart chart;
        QDateTime now;
        const char *name;
    } spans[] = {{chart, SampleForecast::now(), "2d"},
                 {fromFixture("um4_120-answer.json"), kFixtureNow, "5d"},
                 {fromFixture("gfs-answer.json"), kFixtureNow, "10d"}};
    for (const auto &span : spans) {
        if (!span.chart.isValid())
            return 1;
        for (const QSize &size : {QSize(960, 720), QSize(1920, 1080)}) {
            QImage image = canvas(size.width(), size.height(), 1);
            QPainter painter(&image);
            span.chart.paint(&painter, QRectF(QPointF(0, 0), size), span.now);
            painter.end();
            const QString file = QStringLiteral("%1-%2-%3x%4.png")
                                     .arg(prefix, QLatin1String(span.name))
                                     .arg(size.width())
                                     .arg(size.height());
            if (!image.save(file))
                return 1;
            qInfo("%s", qPrintable(file));
        }
    }
    for (const QSize &size : {QSize(360, 900), QSize(900, 420)}) {
        QImage image = canvas(size.width(), size.height(), 1);
        QPainter painter(&image);
        MeteogramChart().paintKey(&painter, QRectF(QPointF(0, 0), size));
        painter.end();
        const QString file = QStringLiteral("%1-key-%2x%3.png").arg(prefix).arg(size.width()).arg(size.height());
        if (!image.save(file))
            return 1;
        qInfo("%s", qPrintable(file));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--png") == 0)
        return writePictures(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
