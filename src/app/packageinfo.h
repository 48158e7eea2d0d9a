// Package information of the running application.
#pragma once

#include <QString>

struct PackageInfo
{
    QString version = QStringLiteral("Unknown");
    QString buildNumber = QStringLiteral("Unknown"); // an integer text once read

    // What this build knows of itself (version and build number come from CMake).
    static PackageInfo running();
};
