// The saved picture's file: what is saved comes back only for the same key, and a file that is
// damaged, cut, or not a regular file gives nothing (without blocking on a pipe or following a link).
#include "ui/savedraster.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(SavedRasterKey)

namespace {

SavedRasterKey sampleKey()
{
    return SavedRasterKey{QByteArrayLiteral("program 1\nchart abc 123"), QSize(37, 23), 2.0};
}

// A picture with every pixel its own, so that a moved or changed byte shows.
QImage samplePicture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x + y) % 256));
    return image;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestSavedRaster : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("sub/chart.raster"));
    }

    // What is saved comes back pixel for pixel, at the key's pixel ratio; the directory is made.
    void roundTrip()
    {
        const SavedRasterKey key = sampleKey();
        QImage picture = samplePicture(key.pixels);
        picture.setDevicePixelRatio(key.devicePixelRatio);
        QVERIFY(SavedRaster::save(m_path, key, picture));
        const QImage back = SavedRaster::load(m_path, key);
        QVERIFY(!back.isNull());
        QCOMPARE(back.devicePixelRatio(), 2.0);
        QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), picture.convertToFormat(QImage::Format_ARGB32));
        // A picture of another size than the key says is not saved.
        QVERIFY(!SavedRaster::save(m_path, key, samplePicture(QSize(36, 23))));
    }

    void otherKey_data()
    {
        QTest::addColumn<SavedRasterKey>("asked");
        SavedRasterKey key = sampleKey();
        key.content = "program 1\nchart abc 124";
        QTest::newRow("other content") << key;
        key = sampleKey();
        key.content.chop(1);
        QTest::newRow("content cut short") << key;
        key = sampleKey();
        key.pixels = QSize(23, 37);
        QTest::newRow("other size, same bytes") << key;
        key = sampleKey();
        key.devicePixelRatio = 1.5;
        QTest::newRow("other pixel ratio") << key;
    }
    // A picture saved for one key is nothing for any other.
    void otherKey()
    {
        QFETCH(SavedRasterKey, asked);
        QVERIFY(SavedRaster::save(m_path, sampleKey(), samplePicture(sampleKey().pixels)));
        QVERIFY(SavedRaster::load(m_path, asked).isNull());
        QVERIFY(!SavedRaster::load(m_path, sampleKey()).isNull());
    }

    void damaged_data()
    {
        QTest::addColumn<int>("at"); // byte to change (from the end when negative); -1000000: none
        QTest::addColumn<int>("cut"); // bytes to cut off the end (negative: bytes added)
        QTest::newRow("last pixel byte changed") << -1 << 0;
        QTest::newRow("first pixel byte changed") << -(37 * 23 * 4) << 0;
        QTest::newRow("format mark changed") << 0 << 0;
        QTest::newRow("checksum changed") << 35 << 0;
        QTest::newRow("cut short by one byte") << -1000000 << 1;
        QTest::newRow("one byte added") << -1000000 << -1;
        QTest::newRow("header only") << -1000000 << 37 * 23 * 4;
    }
    // A file that does not check out gives nothing, and the next save replaces it.
    void damaged()
    {
        QFETCH(int, at);
        QFETCH(int, cut);
        const SavedRasterKey key = sampleKey();
        QVERIFY(SavedRaster::save(m_path, key, samplePicture(key.pixels)));
        QByteArray bytes = readAll(m_path);
        if (at != -1000000) {
            const qsizetype i = at >= 0 ? at : bytes.size() + at;
            bytes[i] = char(bytes[i] ^ 0x20);
        }
        if (cut > 0)
            bytes.chop(cut);
        else if (cut < 0)
            bytes.append(QByteArray(-cut, '\0'));
        writeAll(m_path, bytes);
        QVERIFY(SavedRaster::load(m_path, key).isNull());
        QVERIFY(SavedRaster::save(m_path, key, samplePicture(key.pixels)));
        QVERIFY(!SavedRaster::load(m_path, key).isNull());
    }

    void emptyFile()
    {
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
        writeAll(m_path, {});
        QVERIFY(SavedRaster::load(m_path, sampleKey()).isNull());
    }

    // A link to a good picture is not followed; a pipe does not block the caller; a directory is
    // nothing. A save replaces the link and leaves its target alone.
    void notARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link to a good picture") << "link";
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("directory") << "dir";
    }
    void notARegularFile()
    {
        QFETCH(QString, kind);
        const SavedRasterKey key = sampleKey();
        const QString good = m_dir->filePath(QStringLiteral("good.raster"));
        QVERIFY(SavedRaster::save(good, key, samplePicture(key.pixels)));
        const QByteArray goodBytes = readAll(good);
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
        const QByteArray native = QFile::encodeName(m_path);
        if (kind == "link")
            QVERIFY(::symlink(QFile::encodeName(good).constData(), native.constData()) == 0);
        else if (kind == "fifo")
            QVERIFY(::mkfifo(native.constData(), 0600) == 0);
        else
            QVERIFY(QDir().mkdir(m_path));
        QVERIFY(SavedRaster::load(m_path, key).isNull());

        QImage other = samplePicture(key.pixels);
        other.fill(Qt::red);
        const bool saved = SavedRaster::save(m_path, key, other);
        QCOMPARE(saved, kind != "dir"); // a directory stays in the way
        QCOMPARE(readAll(good), goodBytes);
        if (saved) {
            QVERIFY(QFileInfo(m_path).isFile() && !QFileInfo(m_path).isSymLink());
            QCOMPARE(SavedRaster::load(m_path, key).pixel(3, 3), qRgb(255, 0, 0));
        }
        // No half-written file is left beside it.
        QCOMPARE(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files | QDir::System).size(), saved ? 1 : 0);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(TestSavedRaster)
#include "tst_savedraster.moc"
