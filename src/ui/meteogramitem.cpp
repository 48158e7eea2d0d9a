/*
 * Implements painted Qt Quick items that draw their content zoomed and panned. Before an item
 * first draws, it can put a saved picture of its whole drawing on screen instead. paint uses a
 * matching saved picture only until the first real drawing, then draws through paintDrawing, which
 * maps paintContent onto the view. After a whole drawing, a single-shot timer calls saveRaster: it
 * redraws what the next start will show into an image and stores it under a key built from the
 * program's identity, the content, the pixel size and the ratio. MeteogramItem adds units, a
 * stretchable time window, a cached layout for pointer questions and an hourly summary, while
 * MeteogramKeyItem draws the chart's key.
 */
#include "ui/meteogramitem.h"

#include "app/appstate.h"
#include "chart/summary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace {

// A saved picture is only as good as the code that drew it: the program's identity (its file's
// size and time, and its version) is part of every key, so a new build never shows an old
// build's picture.
QByteArray programIdentity()
{
    // Computed once, on the first call, as a function-local static, and then returned unchanged
    // for the rest of the process.
    static const QByteArray identity = [] {
        const QFileInfo program(QCoreApplication::applicationFilePath());
        return QByteArray::number(program.size()) + ' ' + QByteArray::number(program.lastModified().toMSecsSinceEpoch())
            + ' ' + QCoreApplication::applicationVersion().toUtf8();
    }();
    return identity;
}

// Guards the one directory string that every item shares, because rasterPath reads it from paint,
// which may run off the item's thread.
QMutex rasterDirectoryMutex;
QString &rasterDirectoryValue()
{
    // Stays empty until setRasterDirectory is called, so by default no item reads or saves a
    // picture.
    static QString directory;
    return directory;
}

// How long after the last whole drawing its picture is saved: a resize draws many times, and
// only the size it ends at is worth keeping.
constexpr int kSaveDelayMs = 250;

} // namespace

ZoomedPaintedItem::ZoomedPaintedItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setFillColor(MeteogramStyle::standard().background);
    setOpaquePainting(true);
    setAntialiasing(true);
    // Single-shot and restarted by each whole drawing, so a burst of paints within 250 ms ends in
    // a single save.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &ZoomedPaintedItem::saveRaster);
}

void ZoomedPaintedItem::setRasterName(const QString &name)
{
    if (name == m_rasterName)
        return;
    m_rasterName = name;
    // Forgetting the saved key makes the next save under the new name happen even if the drawing
    // itself is unchanged.
    m_savedKey = {};
    emit rasterNameChanged();
}

void ZoomedPaintedItem::setRasterDirectory(const QString &directory)
{
    QMutexLocker lock(&rasterDirectoryMutex);
    rasterDirectoryValue() = directory;
}

QString ZoomedPaintedItem::rasterDirectory()
{
    QMutexLocker lock(&rasterDirectoryMutex);
    return rasterDirectoryValue();
}

QString ZoomedPaintedItem::rasterPath() const
{
    const QString directory = rasterDirectory();
    if (directory.isEmpty() || m_rasterName.isEmpty())
        return {};
    return QDir(directory).filePath(m_rasterName + QStringLiteral(".raster"));
}

void ZoomedPaintedItem::setRasterSize(const QSizeF &size)
{
    if (size == m_rasterSize)
        return;
    m_rasterSize = size;
    emit rasterSizeChanged();
    // A new target size only needs another save once the item has drawn whole; before that, the
    // first whole drawing schedules the save anyway.
    if (m_drawn && isWhole() && !m_rasterName.isEmpty())
        m_saveTimer.start();
}

QSizeF ZoomedPaintedItem::savedSize() const
{
    // Example: with rasterSize unset (empty) and an item of 400×300, the picture is saved at
    // 400×300.
    return m_rasterSize.isEmpty() ? size() : m_rasterSize;
}

SavedRasterKey ZoomedPaintedItem::rasterKey(const QSizeF &size) const
{
    return keyFor(size, rasterContent(size));
}

SavedRasterKey ZoomedPaintedItem::keyFor(const QSizeF &size, const QByteArray &content) const
{
    const QQuickWindow *w = window();
    // The negated comparisons also reject NaN widths and heights.
    if (!w || !(size.width() > 0) || !(size.height() > 0))
        return {};
    if (content.isEmpty())
        return {};
    SavedRasterKey key;
    key.devicePixelRatio = w->effectiveDevicePixelRatio();
    // Device pixels are rounded up: 100.5 logical px at ratio 2 gives 201, and 100.3 at ratio 1.5
    // gives ceil(150.45) = 151.
    key.pixels = QSize(int(std::ceil(size.width() * key.devicePixelRatio)),
                       int(std::ceil(size.height() * key.devicePixelRatio)));
    // Prefixing the program identity makes a picture saved by another build miss the key.
    key.content = programIdentity() + '\n' + content;
    return key;
}

QByteArray ZoomedPaintedItem::rasterContent(const QSizeF &) const
{
    // By default there is no content key, so a plain ZoomedPaintedItem never saves a picture and
    // never shows a saved one.
    return {};
}

void ZoomedPaintedItem::paintSavedContent(QPainter *painter, const QRectF &rect)
{
    paintContent(painter, rect);
}

QByteArray ZoomedPaintedItem::savedContent(const QSizeF &size) const
{
    return rasterContent(size);
}

bool ZoomedPaintedItem::isWhole() const
{
    // Only the unzoomed, unmoved view matches the saved picture, which holds the whole drawing at
    // offset 0.
    return m_zoom == 1 && m_contentX == 0 && m_contentY == 0;
}

void ZoomedPaintedItem::setZoom(qreal zoom)
{
    // NaN fails the > test as well, so it becomes 1 just as infinity does.
    if (!(zoom > 0) || !std::isfinite(zoom))
        zoom = 1;
    // After the check above, zoom is positive and finite, so the fuzzy compare only ever sees such
    // values.
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    emit zoomChanged();
    update();
}

void ZoomedPaintedItem::setContentX(qreal x)
{
    // Non-finite offsets are ignored, and the last valid offset is kept.
    if (!std::isfinite(x) || x == m_contentX)
        return;
    m_contentX = x;
    emit contentXChanged();
    update();
}

void ZoomedPaintedItem::setContentY(qreal y)
{
    if (!std::isfinite(y) || y == m_contentY)
        return;
    m_contentY = y;
    emit contentYChanged();
    update();
}

void ZoomedPaintedItem::paint(QPainter *painter)
{
    const QRectF view(0, 0, width(), height());
    if (view.isEmpty())
        return;
    // A saved picture is tried only before the first drawing, and only for the whole view.
    if (!m_drawn && isWhole() && !m_rasterName.isEmpty()) {
        const SavedRasterKey key = rasterKey(size());
        const QString path = rasterPath();
        // A null image means there is no matching picture; the item then draws normally further
        // below.
        const QImage saved = path.isEmpty() ? QImage() : SavedRaster::load(path, key);
        if (!saved.isNull()) {
            painter->save();
            // Source composition copies the picture's pixels as they are, instead of blending them
            // over the fill colour.
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->drawImage(QPointF(0, 0), saved);
            painter->restore();
            // The picture on disk already matches this key, so saveRaster will not write the same
            // drawing back.
            m_savedKey = key;
            // Repeated paints while the picture is up make the frame connection only once.
            if (!m_rasterShown) {
                m_rasterShown = true;
                // The drawing takes over once this frame is on screen (queued: whoever grabs
                // that frame sees the picture that was shown).
                if (QQuickWindow *w = window())
                    connect(
                        w, &QQuickWindow::frameSwapped, this,
                        [this] {
                            // Marking the item drawn ends the picture's use, and update asks for
                            // the real drawing in the next frame.
                            m_drawn = true;
                            update();
                        },
                        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            }
            // Nothing else is drawn in this frame, and no save is scheduled from it.
            return;
        }
    }
    paintDrawing(painter, size());
    m_drawn = true;
    m_rasterShown = false;
    // The timer is started through a queued call on the item's thread after paint returns, since
    // paint may run on the render thread; each whole drawing restarts the 250 ms wait.
    if (!m_rasterName.isEmpty() && isWhole())
        QMetaObject::invokeMethod(
            this, [this] { m_saveTimer.start(); }, Qt::QueuedConnection);
}

void ZoomedPaintedItem::paintDrawing(QPainter *painter, const QSizeF &size)
{
    const QRectF view(QPointF(0, 0), size);
    painter->save();
    // Clips to the view so that zoomed content beyond the item's edges is not painted.
    painter->setClipRect(view, Qt::IntersectClip);
    // Translating and then scaling maps a content point p to p*zoom - (contentX, contentY): for
    // example, zoom 2, contentX 100 and p.x 80 draw at x 60.
    painter->translate(-m_contentX, -m_contentY);
    painter->scale(m_zoom, m_zoom);
    // The content is laid out for the unzoomed view rectangle; the transform above does all the
    // zooming and moving.
    paintContent(painter, view);
    painter->restore();
}

void ZoomedPaintedItem::paintContent(QPainter *, const QRectF &) { }

void ZoomedPaintedItem::saveRaster()
{
    const QString path = rasterPath();
    const QSizeF size = savedSize();
    const SavedRasterKey key = keyFor(size, savedContent(size));
    // Skips when there is nowhere to save, when the view is zoomed or panned, when there is no
    // content key, or when this exact picture is already saved.
    if (path.isEmpty() || !isWhole() || !key.isValid() || key == m_savedKey)
        return;
    // The image is sized in device pixels, with its ratio set so the painter works in logical
    // pixels.
    QImage image(key.pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(key.devicePixelRatio);
    // Filled first because the item is opaque and its content is painted over the fill colour.
    image.fill(fillColor());
    {
        // Whole, so neither zoomed nor moved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, antialiasing());
        const QRectF view(QPointF(0, 0), size);
        painter.setClipRect(view);
        paintSavedContent(&painter, view);
    }
    // The key is taken again after drawing: an hour that turned meanwhile leaves it for the next.
    if (keyFor(size, savedContent(size)) != key)
        return;
    m_savedKey = key; // saved or not: a directory that refuses it is not asked again for this key
    if (SavedRaster::save(path, key, image))
        emit rasterSaved();
}

void ZoomedPaintedItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Only a size change repaints, because content is laid out for the item's size and a plain
    // move leaves the drawing unchanged.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

MeteogramItem::MeteogramItem(QQuickItem *parent)
    : ZoomedPaintedItem(parent)
{
    // Re-applying the held chart converts it to the new units; setChart does nothing when the
    // conversion leaves the chart equal.
    connect(&AppState::instance(), &AppState::unitsChanged, this, [this] { setChart(m_chart); });
}

void MeteogramItem::setChart(const MeteogramChart &chart)
{
    // Held in the units chosen for the app (the same chart while they are its own).
    const MeteogramChart shown = chart.inUnits(AppState::instance().units());
    if (shown == m_chart)
        return;
    m_chart = shown;
    emit chartChanged();
    // The summary and the layout both depend on the chart, so both are renewed before the repaint.
    updateSummary();
    layoutChanged();
    update();
}

void MeteogramItem::setNow(const QDateTime &now)
{
    if (now == m_now && now.isValid() == m_now.isValid())
        return;
    m_now = now;
    emit nowChanged();
    updateSummary();
    layoutChanged();
    update();
}

void MeteogramItem::updateSummary()
{
    const QDateTime now = effectiveNow();
    // Counts hours since the epoch (7200 s gives hour 2); paintContent compares against this value
    // to notice that a new hour has begun.
    m_summaryHour = now.toSecsSinceEpoch() / 3600;
    const QString summary = meteogramSummary(m_chart, now);
    if (summary == m_summary)
        return;
    m_summary = summary;
    emit summaryChanged();
}

QDateTime MeteogramItem::effectiveNow() const
{
    // An unset now follows the clock, in UTC.
    return m_now.isValid() ? m_now : QDateTime::currentDateTimeUtc();
}

void MeteogramItem::layoutChanged()
{
    // Only marks the cached layout stale; currentLayout rebuilds it lazily on the next question.
    m_layoutValid = false;
    ++m_layoutRevision;
    emit layoutRevisionChanged();
}

void MeteogramItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    ZoomedPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        layoutChanged();
}

const MeteogramLayout &MeteogramItem::currentLayout() const
{
    // The span moves on with the hour even while nothing is set: it is part of the key.
    const MeteogramTimeWindow span = m_chart.span(effectiveNow());
    // Rebuilds when the layout is marked stale, or when the size, the chart's span at now or the
    // time window differ from what it was made for; the mutable members let this const getter keep
    // the cache.
    if (!m_layoutValid || m_layoutSize != size() || m_layoutSpan != span || m_layoutWindow != m_window) {
        m_layout = m_chart.layout(QRectF(QPointF(0, 0), size()), effectiveNow(), m_window, m_keepClear);
        m_layoutSize = size();
        m_layoutSpan = span;
        m_layoutWindow = m_window;
        m_layoutValid = true;
    }
    return m_layout;
}

QRectF MeteogramItem::plotArea() const
{
    const MeteogramLayout &L = currentLayout();
    if (L.panels.isEmpty())
        return {};
    // Covers the plots' width horizontally, and vertically runs from the first panel's plot top to
    // the last panel's plot bottom.
    return QRectF(QPointF(L.plotLeft, L.panels.front().plot.top()),
                  QPointF(L.plotRight, L.panels.back().plot.bottom()));
}

void MeteogramItem::setTimeWindow(const MeteogramTimeWindow &window)
{
    // A window as long as the span is no stretch: it follows the span as the hours pass.
    const MeteogramTimeWindow span = m_chart.span(effectiveNow());
    // A window equal to the span is stored as empty, so that it keeps following the span as the
    // hours pass.
    const MeteogramTimeWindow next = window == span ? MeteogramTimeWindow() : window;
    if (next == m_window)
        return;
    m_window = next;
    emit timeWindowChanged();
    layoutChanged();
    update();
}

void MeteogramItem::stretchTime(qreal factor, qreal x)
{
    const MeteogramLayout &L = currentLayout();
    if (!m_chart.isValid() || !(L.plotRight > L.plotLeft) || !std::isfinite(x))
        return;
    // Gives x as a fraction of the plot width, clamped to the plot: with plotLeft 50, plotRight
    // 450 and x 250, the fraction is 0.5.
    const double at = std::clamp((x - L.plotLeft) / (L.plotRight - L.plotLeft), 0.0, 1.0);
    // Turns that fraction into the moment under x: with startSecs 0, endSecs 36000 and a fraction
    // of 0.5, it is 18000.
    const double anchor = double(L.startSecs) + at * double(L.endSecs - L.startSecs);
    setTimeWindow(Chart::stretchWindow({L.startSecs, L.endSecs}, L.span, m_chart.shortestWindow(), factor, anchor));
}

void MeteogramItem::panTime(qreal dx)
{
    const MeteogramLayout &L = currentLayout();
    // Panning needs a stretched window; the whole span cannot move.
    if (m_window.isEmpty() || !(L.plotRight > L.plotLeft) || !std::isfinite(dx))
        return;
    // Converts pixels to seconds, negated so that a drag to the right shows earlier hours: dx 40
    // over a 400 px plot showing 36000 s gives -3600 s.
    const double seconds = -dx / (L.plotRight - L.plotLeft) * double(L.endSecs - L.startSecs);
    setTimeWindow(Chart::panWindow({L.startSecs, L.endSecs}, L.span, m_chart.shortestWindow(), seconds));
}

void MeteogramItem::resetTime()
{
    setTimeWindow({});
}

int MeteogramItem::stepAt(qreal x) const
{
    return m_chart.stepAt(x, currentLayout());
}

qreal MeteogramItem::stepX(int step) const
{
    const MeteogramLayout &L = currentLayout();
    const qint64 t = m_chart.stepTime(step);
    // Returns NaN for steps outside the chart, or outside the visible time axis when it is
    // stretched.
    if (step < 0 || step >= m_chart.stepCount() || t < L.startSecs || t > L.endSecs)
        return qQNaN();
    return L.x(t);
}

int MeteogramItem::stepBeside(int step, int by)
{
    const MeteogramLayout &L = currentLayout();
    // The steps inside the span: [first, last].
    int first = -1;
    int last = -1;
    // Scans every step for the first and last ones inside the span, skipping the steps outside it.
    for (int i = 0; i < m_chart.stepCount(); ++i) {
        const qint64 t = m_chart.stepTime(i);
        if (t < L.span.from || t > L.span.to)
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    if (first < 0)
        return -1;
    // From no step (-1), moving back picks the last step and moving forward the first; otherwise
    // the index moves by `by` and is clamped into [first, last], so first 2, last 10, step 9 and
    // by 3 give 10.
    const int next = step < 0 ? (by < 0 ? last : first) : std::clamp(step + by, first, last);
    const qint64 t = m_chart.stepTime(next);
    // When the axis is stretched and the step lies outside it, the window pans by the step's
    // distance past the nearer edge: t 500 before a start of 1000 pans by -500.
    if (!m_window.isEmpty() && (t < L.startSecs || t > L.endSecs))
        setTimeWindow(Chart::panWindow({L.startSecs, L.endSecs}, L.span, m_chart.shortestWindow(),
                                       double(t < L.startSecs ? t - L.startSecs : t - L.endSecs)));
    return next;
}

QVariantMap MeteogramItem::readoutAt(int step) const
{
    const MeteogramReadout r = m_chart.readout(step);
    if (!r.isValid())
        return {};
    QVariantList rows;
    rows.reserve(r.rows.size());
    for (const MeteogramReadoutRow &row : r.rows)
        rows.append(QVariantMap{{QStringLiteral("label"), row.label},
                                {QStringLiteral("value"), row.value},
                                {QStringLiteral("unit"), row.unit}});
    return {{QStringLiteral("step"), r.step}, {QStringLiteral("timeText"), r.timeText}, {QStringLiteral("rows"), rows}};
}

namespace {

QVariantList rectList(const QList<QRectF> &rects)
{
    QVariantList list;
    for (const QRectF &r : rects)
        list.append(r);
    return list;
}

QList<QRectF> rectsOf(const QVariantList &list)
{
    QList<QRectF> rects;
    for (const QVariant &r : list) {
        // Entries that cannot be converted to a rectangle are dropped.
        if (r.canConvert<QRectF>())
            rects.append(r.toRectF());
    }
    return rects;
}

} // namespace

QVariantList MeteogramItem::keepClear() const
{
    return rectList(m_keepClear);
}

void MeteogramItem::setKeepClear(const QVariantList &rects)
{
    const QList<QRectF> list = rectsOf(rects);
    if (list == m_keepClear)
        return;
    m_keepClear = list;
    emit keepClearChanged();
    // Keeping clear of the buttons changes the layout, so the layout revision moves on.
    layoutChanged();
    update();
}

QVariantList MeteogramItem::rasterKeepClear() const
{
    return rectList(m_rasterKeepClear);
}

void MeteogramItem::setRasterKeepClear(const QVariantList &rects)
{
    const QList<QRectF> list = rectsOf(rects);
    if (list == m_rasterKeepClear)
        return;
    m_rasterKeepClear = list;
    // Only the saved picture's drawing uses these rectangles, so the on-screen layout stays valid
    // and nothing is repainted.
    emit keepClearChanged();
}

const QList<QRectF> &MeteogramItem::keepClearAt(const QSizeF &size) const
{
    // A size equal to the item's own (compared fuzzily) uses keepClear; other sizes, such as
    // rasterSize in saveRaster, use rasterKeepClear unless it is empty.
    const bool own = qFuzzyCompare(size.width(), width()) && qFuzzyCompare(size.height(), height());
    return own || m_rasterKeepClear.isEmpty() ? m_keepClear : m_rasterKeepClear;
}

void MeteogramItem::paintContent(QPainter *painter, const QRectF &rect)
{
    const QDateTime now = effectiveNow();
    m_chart.paint(painter, rect, now, m_window, keepClearAt(rect.size()));
    // A drawing in a new hour (the minute timer of the view repaints) tells the summary to catch
    // up, on the item's own thread: painting may run on the render thread.
    if (now.toSecsSinceEpoch() / 3600 != m_summaryHour)
        QMetaObject::invokeMethod(this, &MeteogramItem::updateSummary, Qt::QueuedConnection);
}

QByteArray MeteogramItem::rasterContent(const QSizeF &size) const
{
    return contentKey(m_chart, size);
}

void MeteogramItem::paintSavedContent(QPainter *painter, const QRectF &rect)
{
    // Draws the chart with its past kept, so the picture matches the key that savedContent gives.
    m_chart.keepingPast().paint(painter, rect, effectiveNow(), m_window, keepClearAt(rect.size()));
}

QByteArray MeteogramItem::savedContent(const QSizeF &size) const
{
    // A fresh forecast's picture would never match the cached chart the next start shows first:
    // that one starts at the forecast's first step, the hours gone veiled.
    return contentKey(m_chart.keepingPast(), size);
}

QByteArray MeteogramItem::contentKey(const MeteogramChart &chart, const QSizeF &size) const
{
    // A stretched time axis is a passing look: the start shows the whole span.
    if (!m_window.isEmpty())
        return {};
    QByteArray drawing = chart.drawingKey(effectiveNow());
    if (drawing.isEmpty())
        return {};
    // The layout follows what lies over the chart.
    for (const QRectF &r : keepClearAt(size))
        drawing += QStringLiteral(" %1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toLatin1();
    // The "chart " prefix keeps meteogram keys apart from the key item's keys.
    return "chart " + drawing;
}

MeteogramKeyItem::MeteogramKeyItem(QQuickItem *parent)
    : ZoomedPaintedItem(parent)
{
    connect(&AppState::instance(), &AppState::unitsChanged, this, [this] { setChart(m_chart); });
}

QSizeF MeteogramKeyItem::naturalSize() const
{
    return m_chart.keyImplicitSize();
}

void MeteogramKeyItem::setChart(const MeteogramChart &chart)
{
    // The key names the units the chart beside it is drawn in.
    const MeteogramChart shown = chart.inUnits(AppState::instance().units());
    if (shown == m_chart)
        return;
    m_chart = shown;
    emit chartChanged();
    // Only repaints, since the key item keeps no layout cache and no summary.
    update();
}

void MeteogramKeyItem::paintContent(QPainter *painter, const QRectF &rect)
{
    m_chart.paintKey(painter, rect);
}

QByteArray MeteogramKeyItem::rasterContent(const QSizeF &) const
{
    // Never empty, so a named key item has a valid picture key whenever it has a window and a
    // non-empty size; the "key " prefix keeps it apart from meteogram keys.
    return "key " + m_chart.keyContentKey();
}
