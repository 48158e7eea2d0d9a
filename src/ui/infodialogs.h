// InfoDialogs: the texts of the About and gestures help dialogs and the About links.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

struct Settings;

// The About text before the version is filled in: a bold heading that ends with the service's
// site name, a blank line, "Версия %s" and the credit line.
QString aboutTemplate(const Settings &settings);
// The template with its one "%s" replaced by the version, printf-style.
QString formatAboutText(const QString &aboutTemplate, const QString &version);

// The gestures help: its heading and its five lines in markup, in the order shown.
QString gesturesHeading();
QStringList gestureLines();

// What AboutDialog.qml and InfoDialog.qml show and what the About links open. The addresses
// and names come from the app's settings; the About text takes the version the home screen
// knows when the dialog opens ("Unknown" until the package information has arrived).
class InfoDialogs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString contactEmail READ contactEmail CONSTANT)
    Q_PROPERTY(QString webVersionUrl READ webVersionUrl CONSTANT)
    Q_PROPERTY(QString downloadsUrl READ downloadsUrl CONSTANT)
    Q_PROPERTY(QString gesturesHeading READ gesturesHeadingText CONSTANT)
    Q_PROPERTY(QStringList gestureLines READ gestureLinesList CONSTANT)

public:
    using QObject::QObject;

    QString contactEmail() const;
    QString webVersionUrl() const;
    QString downloadsUrl() const;
    QString gesturesHeadingText() const { return gesturesHeading(); }
    QStringList gestureLinesList() const { return gestureLines(); }

    // The About text for the given version.
    Q_INVOKABLE QString aboutText(const QString &version) const;

    // The three About links. Each starts the opening and returns at once; a refusal is only
    // reported on the console, and the dialog stays as it is.
    Q_INVOKABLE void openContactEmail() const;
    Q_INVOKABLE void openWebVersion() const;
    Q_INVOKABLE void openDownloads() const;
};
