/*
 * Fills a PackageInfo from the version and build-number macros set at build time.
 */
#include "app/packageinfo.h"

PackageInfo PackageInfo::running()
{
    PackageInfo info;
    info.version = QStringLiteral(METEOGRAM_VERSION);
    info.buildNumber = QStringLiteral(METEOGRAM_BUILD_NUMBER);
    return info;
}
