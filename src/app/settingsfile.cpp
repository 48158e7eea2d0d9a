#include "app/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString writeSettingsFile(const QString &path, QSettings::Format format, const std::function<void(QSettings &)> &fill,
                          const std::function<bool(const QString &path)> &holds)
{
    QDir().mkpath(QFileInfo(path).absolutePath()); // when it fails, the file's creation below says why
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return errnoText(errno);
    ::close(fd);
    const QString tempPath = QFile::decodeName(temp);
    const auto discard = qScopeGuard([&] { ::unlink(temp.constData()); });
    {
        QSettings write(tempPath, format);
        fill(write);
        write.sync();
        if (write.status() != QSettings::NoError)
            return QStringLiteral("the file cannot be written");
    }
    // Read back through a name QSettings has not seen: it keeps what it wrote under the first.
    const QString checkPath = tempPath + QStringLiteral("c");
    const QByteArray check = QFile::encodeName(checkPath);
    const auto discardCheck = qScopeGuard([&] { ::unlink(check.constData()); });
    if (::link(temp.constData(), check.constData()) != 0)
        return errnoText(errno);
    if (!holds(checkPath))
        return QStringLiteral("the file was written only in part (is the disk full?)");
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
        return errnoText(errno);
    return {};
}
