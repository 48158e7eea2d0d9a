// Qt Quick items that draw the meteogram and its key with QPainter at the window's pixel ratio.
#pragma once

#include "chart/meteogramchart.h"
#include "ui/savedraster.h"

#include <QDateTime>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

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
// again, shortly after a whole drawing whose key differs from the saved one, drawn at
// `rasterSize`: the size the item is expected to have when the next start shows it (the item's
// own size while that is unset or empty). Without a raster directory (the default) or a name,
// nothing is read or saved.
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
    virtual QByteArray rasterContent() const;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    bool isWhole() const;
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
class MeteogramItem : public ZoomedPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MeteogramChart chart READ chart WRITE setChart NOTIFY chartChanged)
    Q_PROPERTY(QDateTime now READ now WRITE setNow RESET resetNow NOTIFY nowChanged)

public:
    explicit MeteogramItem(QQuickItem *parent = nullptr);

    MeteogramChart chart() const { return m_chart; }
    void setChart(const MeteogramChart &chart);
    QDateTime now() const { return m_now; }
    void setNow(const QDateTime &now);
    void resetNow() { setNow(QDateTime()); }

signals:
    void chartChanged();
    void nowChanged();

protected:
    void paintContent(QPainter *painter, const QRectF &rect) override;
    QByteArray rasterContent() const override;

private:
    MeteogramChart m_chart;
    QDateTime m_now;
};

// The key of every mark of the chart, laid out anew for the item's size (wrapped, smaller or in
// columns as the room asks, never cut), its headings in the app's chosen units; its implicit size
// is a comfortable single column.
class MeteogramKeyItem : public ZoomedPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MeteogramKeyItem(QQuickItem *parent = nullptr);

protected:
    void paintContent(QPainter *painter, const QRectF &rect) override;
    QByteArray rasterContent() const override;
};
