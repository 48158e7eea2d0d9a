#include "ui/meteogramitem.h"

#include "app/appstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>

#include <cmath>

namespace {

// A saved picture is only as good as the code that drew it: the program's identity (its file's
// size and time, and its version) is part of every key, so a new build never shows an old
// build's picture.
QByteArray programIdentity()
{
    static const QByteArray identity = [] {
        const QFileInfo program(QCoreApplication::applicationFilePath());
        return QByteArray::number(program.size()) + ' ' + QByteArray::number(program.lastModified().toMSecsSinceEpoch())
            + ' ' + QCoreApplication::applicationVersion().toUtf8();
    }();
    return identity;
}

QMutex rasterDirectoryMutex;
QString &rasterDirectoryValue()
{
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
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &ZoomedPaintedItem::saveRaster);
}

void ZoomedPaintedItem::setRasterName(const QString &name)
{
    if (name == m_rasterName)
        return;
    m_rasterName = name;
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
    if (m_drawn && isWhole() && !m_rasterName.isEmpty())
        m_saveTimer.start();
}

QSizeF ZoomedPaintedItem::savedSize() const
{
    return m_rasterSize.isEmpty() ? size() : m_rasterSize;
}

SavedRasterKey ZoomedPaintedItem::rasterKey(const QSizeF &size) const
{
    const QQuickWindow *w = window();
    if (!w || !(size.width() > 0) || !(size.height() > 0))
        return {};
    const QByteArray content = rasterContent();
    if (content.isEmpty())
        return {};
    SavedRasterKey key;
    key.devicePixelRatio = w->effectiveDevicePixelRatio();
    key.pixels = QSize(int(std::ceil(size.width() * key.devicePixelRatio)),
                       int(std::ceil(size.height() * key.devicePixelRatio)));
    key.content = programIdentity() + '\n' + content;
    return key;
}

QByteArray ZoomedPaintedItem::rasterContent() const
{
    return {};
}

bool ZoomedPaintedItem::isWhole() const
{
    return m_zoom == 1 && m_contentX == 0 && m_contentY == 0;
}

void ZoomedPaintedItem::setZoom(qreal zoom)
{
    if (!(zoom > 0) || !std::isfinite(zoom))
        zoom = 1;
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    emit zoomChanged();
    update();
}

void ZoomedPaintedItem::setContentX(qreal x)
{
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
    if (!m_drawn && isWhole() && !m_rasterName.isEmpty()) {
        const SavedRasterKey key = rasterKey(size());
        const QString path = rasterPath();
        const QImage saved = path.isEmpty() ? QImage() : SavedRaster::load(path, key);
        if (!saved.isNull()) {
            painter->save();
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->drawImage(QPointF(0, 0), saved);
            painter->restore();
            m_savedKey = key;
            if (!m_rasterShown) {
                m_rasterShown = true;
                // The drawing takes over once this frame is on screen (queued: whoever grabs
                // that frame sees the picture that was shown).
                if (QQuickWindow *w = window())
                    connect(
                        w, &QQuickWindow::frameSwapped, this,
                        [this] {
                            m_drawn = true;
                            update();
                        },
                        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            }
            return;
        }
    }
    paintDrawing(painter, size());
    m_drawn = true;
    m_rasterShown = false;
    if (!m_rasterName.isEmpty() && isWhole())
        QMetaObject::invokeMethod(
            this, [this] { m_saveTimer.start(); }, Qt::QueuedConnection);
}

void ZoomedPaintedItem::paintDrawing(QPainter *painter, const QSizeF &size)
{
    const QRectF view(QPointF(0, 0), size);
    painter->save();
    painter->setClipRect(view, Qt::IntersectClip);
    painter->translate(-m_contentX, -m_contentY);
    painter->scale(m_zoom, m_zoom);
    paintContent(painter, view);
    painter->restore();
}

void ZoomedPaintedItem::paintContent(QPainter *, const QRectF &) { }

void ZoomedPaintedItem::saveRaster()
{
    const QString path = rasterPath();
    const QSizeF size = savedSize();
    const SavedRasterKey key = rasterKey(size);
    if (path.isEmpty() || !isWhole() || !key.isValid() || key == m_savedKey)
        return;
    QImage image(key.pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(key.devicePixelRatio);
    image.fill(fillColor());
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, antialiasing());
        paintDrawing(&painter, size);
    }
    // The key is taken again after drawing: an hour that turned meanwhile leaves it for the next.
    if (rasterKey(size) != key)
        return;
    m_savedKey = key; // saved or not: a directory that refuses it is not asked again for this key
    if (SavedRaster::save(path, key, image))
        emit rasterSaved();
}

void ZoomedPaintedItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

MeteogramItem::MeteogramItem(QQuickItem *parent)
    : ZoomedPaintedItem(parent)
{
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
    update();
}

void MeteogramItem::setNow(const QDateTime &now)
{
    if (now == m_now && now.isValid() == m_now.isValid())
        return;
    m_now = now;
    emit nowChanged();
    update();
}

void MeteogramItem::paintContent(QPainter *painter, const QRectF &rect)
{
    m_chart.paint(painter, rect, m_now.isValid() ? m_now : QDateTime::currentDateTimeUtc());
}

QByteArray MeteogramItem::rasterContent() const
{
    const QByteArray drawing = m_chart.drawingKey(m_now.isValid() ? m_now : QDateTime::currentDateTimeUtc());
    return drawing.isEmpty() ? QByteArray() : "chart " + drawing;
}

MeteogramKeyItem::MeteogramKeyItem(QQuickItem *parent)
    : ZoomedPaintedItem(parent)
{
    connect(&AppState::instance(), &AppState::unitsChanged, this, [this] { update(); });
    const QSizeF size = MeteogramChart::keyImplicitSize();
    setImplicitSize(size.width(), size.height());
}

void MeteogramKeyItem::paintContent(QPainter *painter, const QRectF &rect)
{
    MeteogramChart::paintKey(painter, rect, AppState::instance().units());
}

QByteArray MeteogramKeyItem::rasterContent() const
{
    const MeteogramUnits units = AppState::instance().units();
    if (units == MeteogramUnits{})
        return QByteArrayLiteral("key");
    return "key " + MeteogramUnits::name(units.pressure).toLatin1() + ',' + MeteogramUnits::name(units.wind).toLatin1();
}
