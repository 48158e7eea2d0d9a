#include "app/packageinfo.h"

PackageInfo PackageInfo::running()
{
    PackageInfo info;
    info.appName = QStringLiteral("Прогноз погоды");
    info.packageName = QStringLiteral("meteogram");
    info.version = QStringLiteral(METEOGRAM_VERSION);
    info.buildNumber = QStringLiteral(METEOGRAM_BUILD_NUMBER);
    info.buildSignature = QString();
    info.installerStore = QString();
    return info;
}
