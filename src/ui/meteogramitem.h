// Qt Quick items that draw the meteogram and its key with QPainter at the window's pixel ratio.
#pragma once

#include "chart/meteogramchart.h"

#include <QDateTime>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// What both items share: a painted item meant to cover the viewport of a pan-and-zoom view. Its
// content is laid out for the item's own size (the view's size, unzoomed), magnified by `zoom`
// and moved by (contentX, contentY), the view's pan offset in view pixels; only the visible part
// is painted. A zoomed view so redraws its text and lines sharp instead of magnifying a texture.
// Any change of size, zoom or offset repaints.
class ZoomedPaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(qreal contentX READ contentX WRITE setContentX NOTIFY contentXChanged)
    Q_PROPERTY(qreal contentY READ contentY WRITE setContentY NOTIFY contentYChanged)

public:
    explicit ZoomedPaintedItem(QQuickItem *parent = nullptr);

    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom); // values that are not positive and finite count as 1
    qreal contentX() const { return m_contentX; }
    void setContentX(qreal x);
    qreal contentY() const { return m_contentY; }
    void setContentY(qreal y);

    void paint(QPainter *painter) final;

signals:
    void zoomChanged();
    void contentXChanged();
    void contentYChanged();

protected:
    // Draws the whole content laid out in rect; the painter already maps it to the view.
    virtual void paintContent(QPainter *painter, const QRectF &rect);
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    qreal m_zoom = 1;
    qreal m_contentX = 0;
    qreal m_contentY = 0;
};

// The meteogram of `chart` at the moment `now` (the start hour and the "now" line follow it). An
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

private:
    MeteogramChart m_chart;
    QDateTime m_now;
};

// The key of every mark of the chart, laid out anew for the item's size (wrapped, smaller or in
// columns as the room asks, never cut); its implicit size is a comfortable single column.
class MeteogramKeyItem : public ZoomedPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MeteogramKeyItem(QQuickItem *parent = nullptr);

protected:
    void paintContent(QPainter *painter, const QRectF &rect) override;
};
