// Qt Quick items that draw the meteogram and its key with QPainter at the window's pixel ratio.
#pragma once

#include "chart/meteogramchart.h"
#include "ui/savedraster.h"

#include <QDateTime>
#include <QList>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <atomic>

// What both items share: a painted item meant to cover the viewport of a pan-and-zoom view. Its
// content is laid out for the item's own size (the view's size, unzoomed), magnified by `zoom`
// and moved by (contentX, contentY), the view's pan offset in view pixels; only the visible part
// is painted. A zoomed view so redraws its text and lines sharp instead of magnifying a texture.
// Any change of size, zoom or offset repaints.
//
// An item with a `rasterName` keeps its whole, unzoomed drawing as a saved picture
// ("<rasterDirectory>/<rasterName>.raster", see SavedRaster), so that a start can show it at
// once: until the item has drawn for the first time, a saved picture whose key matches (the
// content's key, the size in device pixels and the pixel ratio) is put on screen instead of the
// drawing, and the drawing replaces it right after that frame is on screen. The picture is saved
// again, shortly after a whole drawing whose key differs from the saved one: the drawing the next
// start will show first (savedContent), at `rasterSize`, the size the item is expected to have
// then (the item's own size while that is unset or empty). Without a raster directory (the
// default) or a name, nothing is read or saved.
class ZoomedPaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(qreal contentX READ contentX WRITE setContentX NOTIFY contentXChanged)
    Q_PROPERTY(qreal contentY READ contentY WRITE setContentY NOTIFY contentYChanged)
    Q_PROPERTY(QString rasterName READ rasterName WRITE setRasterName NOTIFY rasterNameChanged)
    Q_PROPERTY(QSizeF rasterSize READ rasterSize WRITE setRasterSize NOTIFY rasterSizeChanged)

public:
    explicit ZoomedPaintedItem(QQuickItem *parent = nullptr);

    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom); // values that are not positive and finite count as 1
    qreal contentX() const { return m_contentX; }
    void setContentX(qreal x);
    qreal contentY() const { return m_contentY; }
    void setContentY(qreal y);
    QString rasterName() const { return m_rasterName; }
    void setRasterName(const QString &name);
    QSizeF rasterSize() const { return m_rasterSize; }
    void setRasterSize(const QSizeF &size);

    // Where saved pictures live; empty (the default) keeps none.
    static void setRasterDirectory(const QString &directory);
    static QString rasterDirectory();
    // The saved picture's file; empty without a directory or a name.
    QString rasterPath() const;
    // The key of a whole drawing at size (logical pixels), at the window's pixel ratio, now;
    // invalid while the item has no window, size is empty or there is no content key.
    SavedRasterKey rasterKey(const QSizeF &size) const;
    // The size a picture is saved at: rasterSize, or the item's size while that is empty.
    QSizeF savedSize() const;
    // True while a saved picture stands in for the drawing.
    bool showsSavedRaster() const { return m_rasterShown; }

    void paint(QPainter *painter) final;

signals:
    void zoomChanged();
    void contentXChanged();
    void contentYChanged();
    void rasterNameChanged();
    void rasterSizeChanged();
    // A saved picture was written for the current drawing.
    void rasterSaved();

protected:
    // Draws the whole content laid out in rect; the painter already maps it to the view.
    virtual void paintContent(QPainter *painter, const QRectF &rect);
    // What paintContent draws now, apart from the size and pixel ratio (and, in it, this program):
    // equal keys draw equal pictures. Empty: the drawing is never saved.
    virtual QByteArray rasterContent(const QSizeF &size) const;
    // The drawing the next start will show first, which the saved picture holds, and its key: by
    // default the drawing on screen. An item whose content comes back otherwise at the next start
    // overrides both.
    virtual void paintSavedContent(QPainter *painter, const QRectF &rect);
    virtual QByteArray savedContent(const QSizeF &size) const;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    bool isWhole() const;
    SavedRasterKey keyFor(const QSizeF &size, const QByteArray &content) const;
    void paintDrawing(QPainter *painter, const QSizeF &size);
    void saveRaster();

    qreal m_zoom = 1;
    qreal m_contentX = 0;
    qreal m_contentY = 0;
    QString m_rasterName;
    QSizeF m_rasterSize;
    bool m_drawn = false; // drawn once: saved pictures are no longer used
    bool m_rasterShown = false;
    SavedRasterKey m_savedKey; // of the picture on disk, as far as this item knows
    QTimer m_saveTimer;
};

// The meteogram of `chart` at the moment `now` (the start hour and the "now" line follow it), held
// and drawn in the app's chosen units (AppState::units: `chart` reads back converted). An
// unset `now` means the clock at each paint; the item keeps no timer of its own, so whoever
// binds it decides how often the chart moves on (a minute timer, a reload).
// `summary` tells the chart in words for screen readers (meteogramSummary); it follows the chart,
// `now`, and the clock's hour as the drawing sees it.
//
// Its time axis can be stretched to a window of the forecast's span (stretchTime, panTime,
// resetTime): the chart is then laid out anew for the item's size with the time axis covering
// only that window, while the header, captions, value axes and key stay where they are. A
// stretched drawing is never saved as the start's picture.
//
// For the values under the pointer it answers, from the layout it last drew (kept until the
// size, the chart, the hour or the window changes), which step lies under an x, where a step's
// cursor goes and what the chart shows there; none of that draws the chart again.
class MeteogramItem : public ZoomedPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MeteogramChart chart READ chart WRITE setChart NOTIFY chartChanged)
    Q_PROPERTY(QDateTime now READ now WRITE setNow RESET resetNow NOTIFY nowChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(bool timeStretched READ isTimeStretched NOTIFY timeWindowChanged)
    // Counts the changes of the layout (size, chart, hour, time window, what to keep clear of):
    // what depends on where steps and plots are binds to it.
    Q_PROPERTY(int layoutRevision READ layoutRevision NOTIFY layoutRevisionChanged)
    // The plots' area: from the first plot's top to the last one's bottom, the plots' width.
    Q_PROPERTY(QRectF plotArea READ plotArea NOTIFY layoutRevisionChanged)
    // Rectangles over the item (floating buttons), in its coordinates: the chart is laid out
    // clear of them (MeteogramChart::layout). A list of rects.
    Q_PROPERTY(QVariantList keepClear READ keepClear WRITE setKeepClear NOTIFY keepClearChanged)
    // The same for the saved picture's size (rasterSize), where the chart lies elsewhere under the
    // buttons; empty: keepClear.
    Q_PROPERTY(QVariantList rasterKeepClear READ rasterKeepClear WRITE setRasterKeepClear NOTIFY keepClearChanged)

public:
    explicit MeteogramItem(QQuickItem *parent = nullptr);
    QVariantList keepClear() const;
    void setKeepClear(const QVariantList &rects);
    QVariantList rasterKeepClear() const;
    void setRasterKeepClear(const QVariantList &rects);

    MeteogramChart chart() const { return m_chart; }
    void setChart(const MeteogramChart &chart);
    QDateTime now() const { return m_now; }
    void setNow(const QDateTime &now);
    void resetNow() { setNow(QDateTime()); }
    QString summary() const { return m_summary; }

    bool isTimeStretched() const { return !m_window.isEmpty(); }
    // The window the time axis covers; empty while it covers the whole span.
    MeteogramTimeWindow timeWindow() const { return m_window; }
    int layoutRevision() const { return m_layoutRevision; }
    QRectF plotArea() const;
    // The layout the chart is drawn with now (at the item's size, now, in the time window).
    const MeteogramLayout &currentLayout() const;

    // Stretches the time axis `factor` times (below 1 shrinks it back), keeping the moment at x
    // (item pixels; clamped to the plots) where it is.
    Q_INVOKABLE void stretchTime(qreal factor, qreal x);
    // Moves the stretched time axis as a drag by dx pixels does: a drag to the right shows
    // earlier hours. Stops at the span's ends.
    Q_INVOKABLE void panTime(qreal dx);
    // The whole span again.
    Q_INVOKABLE void resetTime();
    // The step under x (item pixels), or -1 (see MeteogramChart::stepAt).
    Q_INVOKABLE int stepAt(qreal x) const;
    // The x of a step's time; NaN when it is outside the time axis.
    Q_INVOKABLE qreal stepX(int step) const;
    // The step `by` steps from `step` among those of the span (the first or last one when
    // step is -1), moving a stretched time axis so that it shows; -1 without steps.
    Q_INVOKABLE int stepBeside(int step, int by);
    // The readout at a step: {step, timeText, rows: [{label, value, unit}]}; empty for no step.
    Q_INVOKABLE QVariantMap readoutAt(int step) const;

signals:
    void chartChanged();
    void nowChanged();
    void summaryChanged();
    void timeWindowChanged();
    void layoutRevisionChanged();
    void keepClearChanged();

protected:
    void paintContent(QPainter *painter, const QRectF &rect) override;
    QByteArray rasterContent(const QSizeF &size) const override;
    // The next start shows this forecast from the cache, which keeps its past.
    void paintSavedContent(QPainter *painter, const QRectF &rect) override;
    QByteArray savedContent(const QSizeF &size) const override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QByteArray contentKey(const MeteogramChart &chart, const QSizeF &size) const;
    void updateSummary();
    QDateTime effectiveNow() const;
    void setTimeWindow(const MeteogramTimeWindow &window);
    void layoutChanged();
    // What the drawing at that size keeps clear of: the item's own size, or the saved picture's.
    const QList<QRectF> &keepClearAt(const QSizeF &size) const;

    MeteogramChart m_chart;
    QDateTime m_now;
    QString m_summary;
    std::atomic<qint64> m_summaryHour{-1}; // the clock's hour the summary was made for
    QList<QRectF> m_keepClear;
    QList<QRectF> m_rasterKeepClear;
    MeteogramTimeWindow m_window;
    int m_layoutRevision = 0;
    // The layout of the last question, and what it was made for.
    mutable MeteogramLayout m_layout;
    mutable QSizeF m_layoutSize;
    mutable MeteogramTimeWindow m_layoutSpan;
    mutable MeteogramTimeWindow m_layoutWindow;
    mutable bool m_layoutValid = false;
};

// The key of `chart` (the marks of its forecast; every mark for an empty chart), laid out anew
// for the item's size (wrapped, smaller or in columns as the room asks, never cut), its headings
// in the app's chosen units (`chart` reads back converted, as MeteogramItem's).
// `naturalSize` is a comfortable single column, for a view that fits the key to the window; it
// is measured when read, not as the item is made or its chart set, since measuring the key's
// text loads its fonts and the home screen's key only fills its panel.
class MeteogramKeyItem : public ZoomedPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MeteogramChart chart READ chart WRITE setChart NOTIFY chartChanged)
    Q_PROPERTY(QSizeF naturalSize READ naturalSize NOTIFY chartChanged)

public:
    explicit MeteogramKeyItem(QQuickItem *parent = nullptr);

    QSizeF naturalSize() const;
    MeteogramChart chart() const { return m_chart; }
    void setChart(const MeteogramChart &chart);

signals:
    void chartChanged();

protected:
    void paintContent(QPainter *painter, const QRectF &rect) override;
    QByteArray rasterContent(const QSizeF &size) const override;

private:
    MeteogramChart m_chart;
};
