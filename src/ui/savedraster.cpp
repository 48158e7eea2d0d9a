#include "ui/savedraster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[8] = {'M', 'G', 'R', 'A', 'S', 'T', '0', '1'};
constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
constexpr int kMaxSide = 16384;
constexpr quint32 kMaxKeyBytes = 4096;

struct Header
{
    char magic[8];
    quint32 width;
    quint32 height;
    quint32 bytesPerLine;
    quint32 keyBytes;
    double devicePixelRatio;
    quint64 checksum; // of the pixel rows
};
static_assert(sizeof(Header) == 40);

// A fast checksum of the rows (a 2.7 MB picture takes about a million instructions): it only has
// to tell a damaged or half-written file from a good one, not resist forgery.
quint64 checksum(const uchar *bytes, qsizetype size)
{
    quint64 h = 0x243F6A8885A308D3ull ^ quint64(size);
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 w;
        std::memcpy(&w, bytes + i, 8);
        h = ((h ^ w) * 0x9E3779B97F4A7C15ull);
        h ^= h >> 29;
    }
    for (; i < size; ++i)
        h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
}

bool readAll(int fd, void *into, size_t size)
{
    auto *p = static_cast<char *>(into);
    while (size > 0) {
        const ssize_t got = ::read(fd, p, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        size -= size_t(got);
    }
    return true;
}

bool writeAll(int fd, const void *from, size_t size)
{
    const auto *p = static_cast<const char *>(from);
    while (size > 0) {
        const ssize_t put = ::write(fd, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        size -= size_t(put);
    }
    return true;
}

} // namespace

namespace SavedRaster {

QImage load(const QString &path, const SavedRasterKey &key)
{
    if (!key.isValid() || key.pixels.width() > kMaxSide || key.pixels.height() > kMaxSide)
        return {};
    const QByteArray nativePath = QFile::encodeName(path);
    // Neither a link nor a pipe is opened for good: a pipe would hold the first frame forever.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};

    Header header{};
    if (!readAll(fd, &header, sizeof header) || std::memcmp(header.magic, kMagic, sizeof kMagic) != 0)
        return {};
    const qsizetype bytesPerLine = qsizetype(key.pixels.width()) * 4;
    if (header.width != quint32(key.pixels.width()) || header.height != quint32(key.pixels.height())
        || header.bytesPerLine != quint32(bytesPerLine) || header.devicePixelRatio != key.devicePixelRatio
        || header.keyBytes != quint32(key.content.size()))
        return {};
    const qsizetype pixelBytes = bytesPerLine * key.pixels.height();
    if (st.st_size != qint64(sizeof header) + key.content.size() + pixelBytes)
        return {};
    QByteArray content(key.content.size(), Qt::Uninitialized);
    if (!readAll(fd, content.data(), size_t(content.size())) || content != key.content)
        return {};

    QImage image(key.pixels, kFormat);
    if (image.isNull() || image.bytesPerLine() != bytesPerLine)
        return {};
    if (!readAll(fd, image.bits(), size_t(pixelBytes)) || checksum(image.constBits(), pixelBytes) != header.checksum)
        return {};
    image.setDevicePixelRatio(key.devicePixelRatio);
    return image;
}

bool save(const QString &path, const SavedRasterKey &key, const QImage &picture)
{
    if (!key.isValid() || quint32(key.content.size()) > kMaxKeyBytes || picture.size() != key.pixels)
        return false;
    const QImage image = picture.format() == kFormat ? picture : picture.convertToFormat(kFormat);
    const qsizetype bytesPerLine = qsizetype(image.width()) * 4;
    if (image.bytesPerLine() != bytesPerLine)
        return false;
    const qsizetype pixelBytes = bytesPerLine * image.height();

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.width = quint32(image.width());
    header.height = quint32(image.height());
    header.bytesPerLine = quint32(bytesPerLine);
    header.keyBytes = quint32(key.content.size());
    header.devicePixelRatio = key.devicePixelRatio;
    header.checksum = checksum(image.constBits(), pixelBytes);

    // Written as a new file beside the old one and renamed over it. No fsync: after a crash a
    // cut or empty file fails its size or checksum and is not used, which is all it needs.
    const QByteArray nativePath = QFile::encodeName(path);
    QByteArray tempPath = nativePath + ".XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, &header, sizeof header)
        && writeAll(fd, key.content.constData(), size_t(key.content.size()))
        && writeAll(fd, image.constBits(), size_t(pixelBytes));
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tempPath.constData(), nativePath.constData()) != 0) {
        ::unlink(tempPath.constData());
        return false;
    }
    return true;
}

} // namespace SavedRaster
