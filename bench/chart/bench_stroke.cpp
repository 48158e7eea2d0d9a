// Stroking the chart's lines two ways: the chart's own stroker (convex rectangles and discs filled
// with the brush, Chart::strokeLine) against QPainter::drawPolyline with the mark's QPen. Both
// draw the ten line series of the tests' sample forecast where the chart draws them (1920 x 1080,
// the chart's own layout and scales, each clipped to its plot), into an image at DPR 1 and 2.
//
//   QT_QPA_PLATFORM=offscreen bench_stroke --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
//
//   bench_stroke --png <prefix>   writes <prefix>-handmade.png and <prefix>-pen.png (DPR 2), and exits.
#include "chart/meteogramchart.h"
#include "chart/primitives.h"
#include "sampleforecast.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// One line of the chart: its points (a NaN y ends a run), its mark, its plot.
struct Line
{
    std::vector<QPointF> points;
    const MeteogramStyle::Mark *mark;
    QRectF plot;
};

std::vector<Line> chartLines()
{
    const ModelForecast forecast = SampleForecast::make();
    const MeteogramChart chart(forecast, SampleForecast::kaliningrad());
    const MeteogramLayout L = chart.layout(QRectF(0, 0, kWidth, kHeight), SampleForecast::now());
    const MeteogramStyle &style = MeteogramStyle::standard();
    struct Source
    {
        const QString &series;
        double scale; // to the chart's display units
        MeteogramPanel panel;
        bool right; // on the panel's right-hand scale
        MeteogramMark mark;
    };
    using P = MeteogramPanel;
    using M = MeteogramMark;
    const Source sources[] = {
        {Series::dewPoint, 1, P::Temperature, false, M::DewPoint},
        {Series::windChill, 1, P::Temperature, false, M::FeelsLike},
        {Series::airTemperature, 1, P::Temperature, false, M::AirTemperature},
        {Series::precipitationProbability, 1, P::Precipitation, true, M::PrecipitationProbability},
        {Series::seaLevelPressure, 0.01, P::Pressure, false, M::Pressure},
        {Series::windGust, 1, P::Wind, false, M::WindGust},
        {Series::windSpeed, 1, P::Wind, false, M::WindSpeed},
        {Series::cloudTotal, 100, P::Clouds, true, M::CloudTotal},
        {Series::visibility, 0.001, P::CloudBase, true, M::Visibility},
        {Series::humidity, 1, P::Humidity, false, M::Humidity},
    };
    std::vector<Line> lines;
    for (const Source &s : sources) {
        const MeteogramPanelLayout *panel = L.panel(s.panel);
        const QList<double> values = forecast.series.value(s.series);
        if (!panel || values.isEmpty())
            continue;
        const MeteogramAxis &axis = s.right ? panel->right : panel->left;
        Line line{{}, &style.of(s.mark), panel->plot};
        for (int i = 0; i < forecast.steps && i < values.size(); ++i) {
            const qint64 t = forecast.stepTime(i).toSecsSinceEpoch();
            // The steps of the span and one beyond each end, as the chart draws them.
            if (t < L.startSecs - forecast.intervalSeconds || t > L.endSecs + forecast.intervalSeconds)
                continue;
            line.points.push_back(QPointF(L.x(t), axis.y(values.at(i) * s.scale, panel->plot)));
        }
        lines.push_back(line);
    }
    return lines;
}

// Calls run(first, count) for every run of finite points.
template<typename Run>
void forRuns(const std::vector<QPointF> &points, Run run)
{
    size_t first = 0;
    for (size_t i = 0; i <= points.size(); ++i) {
        if (i < points.size() && std::isfinite(points[i].y()))
            continue;
        if (i > first)
            run(points.data() + first, int(i - first));
        first = i + 1;
    }
}

void strokeHandMade(QPainter *p, const Line &line)
{
    const MeteogramStyle::Mark &m = *line.mark;
    p->setPen(Qt::NoPen);
    p->setBrush(m.color);
    forRuns(line.points, [&](const QPointF *points, int n) {
        if (n == 1)
            Chart::drawDot(p, points[0], std::max(m.width, 1.0) * 1.1);
        else
            Chart::strokeLine(p, points, n, m.width, m.penStyle == Qt::DashLine ? m.width * 3.5 : 0, m.width * 2.5);
    });
    p->setBrush(Qt::NoBrush);
}

void strokePen(QPainter *p, const Line &line)
{
    const MeteogramStyle::Mark &m = *line.mark;
    QPen pen = Chart::markPen(m);
    if (m.penStyle == Qt::DashLine)
        pen.setCapStyle(Qt::FlatCap);
    QPen dot(m.color, std::max(m.width, 1.0) * 2.2, Qt::SolidLine, Qt::RoundCap);
    p->setBrush(Qt::NoBrush);
    forRuns(line.points, [&](const QPointF *points, int n) {
        if (n == 1) {
            p->setPen(dot);
            p->drawPoint(points[0]);
        } else {
            p->setPen(pen);
            p->drawPolyline(points, n);
        }
    });
}

template<void (*Stroke)(QPainter *, const Line &)>
void drawAll(QPainter *p, const std::vector<Line> &lines)
{
    p->setRenderHint(QPainter::Antialiasing, true);
    for (const Line &line : lines) {
        p->save();
        p->setClipRect(line.plot, Qt::IntersectClip);
        Stroke(p, line);
        p->restore();
    }
}

QImage canvas(double dpr)
{
    QImage image(int(kWidth * dpr), int(kHeight * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    return image;
}

// Argument: pixel ratio x 100.
template<void (*Stroke)(QPainter *, const Line &)>
void BM_Stroke(benchmark::State &state)
{
    const std::vector<Line> lines = chartLines();
    QImage image = canvas(state.range(0) / 100.0);
    size_t points = 0;
    for (const Line &line : lines)
        points += line.points.size();
    for (auto _ : state) {
        QPainter painter(&image);
        drawAll<Stroke>(&painter, lines);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(std::to_string(lines.size()) + " lines, " + std::to_string(points) + " points");
}
BENCHMARK(BM_Stroke<strokeHandMade>)->Name("BM_StrokeHandMade")->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stroke<strokePen>)->Name("BM_StrokePen")->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

int writePictures(const QString &prefix)
{
    const std::vector<Line> lines = chartLines();
    const struct
    {
        void (*draw)(QPainter *, const std::vector<Line> &);
        const char *name;
    } ways[] = {{drawAll<strokeHandMade>, "handmade"}, {drawAll<strokePen>, "pen"}};
    for (const auto &way : ways) {
        QImage image = canvas(2);
        QPainter painter(&image);
        way.draw(&painter, lines);
        painter.end();
        const QString file = QStringLiteral("%1-%2.png").arg(prefix, QLatin1String(way.name));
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
