// Package information of the running application.
#pragma once

#include <QString>

struct PackageInfo
{
    QString appName = QStringLiteral("Unknown");
    QString packageName = QStringLiteral("Unknown");
    QString version = QStringLiteral("Unknown");
    QString buildNumber = QStringLiteral("Unknown"); // an integer text once read
    QString buildSignature = QStringLiteral("Unknown");
    QString installerStore = QStringLiteral("Unknown");

    // What this build knows of itself (version and build number come from CMake).
    static PackageInfo running();
};
