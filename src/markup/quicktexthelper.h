// What QuickText.qml needs from C++: the markup turned into escaped rich text, and link taps.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// QuickText's helper. richText() makes a Parser with the style of the place where the text is
// shown (its colour and font) and returns the runs as one rich-text paragraph; launchUrl() is what
// a tap on a link calls with the link's target.
class QuickTextHelper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit QuickTextHelper(QObject *parent = nullptr);

    Q_INVOKABLE QString richText(const QString &markup, const QColor &color, const QFont &font,
                                 bool rightToLeft = false) const;

    // The pixel size the text is shown in: the font's own pixel size, or its point size at the
    // standard 96 dots per inch, so the desktop's text scaling leaves the paragraph as it is.
    Q_INVOKABLE int fixedPixelSize(const QFont &font) const;

    Q_INVOKABLE void launchUrl(const QString &target) const;
};
