// Writing a settings file so that a failed write never replaces the file that was there, and the
// text of an errno value as the log lines give reasons.
#pragma once

#include <QSettings>
#include <QString>

#include <functional>

// The system's text for an errno value.
QString errnoText(int error);

// Writes a QSettings file of the given format at path through a new file beside it
// ("<path>.XXXXXX"), which replaces the file only once it reads back whole: QSettings reports a
// failed write only in part (a write cut short by a full disk still replaces the file), and a
// failed save must leave the old file as it was. `fill` writes the values into the new file;
// `holds` reads the file at the path it is given and says whether it holds them. Returns the
// reason of a failure, or an empty text; no new file is left behind either way.
QString writeSettingsFile(const QString &path, QSettings::Format format, const std::function<void(QSettings &)> &fill,
                          const std::function<bool(const QString &path)> &holds);
