// Theme: the colours and fonts the QML views use, in one place.
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The Material 3 light scheme generated from the blue-grey seed (materialscheme.h), mapped onto
// Qt's Material style, the app's own colours (app/palette.h), and the icon font families.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer CONSTANT)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor titleBackground READ titleBackground CONSTANT)
    Q_PROPERTY(QColor legendBackground READ legendBackground CONSTANT)
    Q_PROPERTY(QColor splash READ splash CONSTANT)
    Q_PROPERTY(QColor noticeBackground READ noticeBackground CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    Q_PROPERTY(QString outlinedIconFamily READ outlinedIconFamily CONSTANT)

public:
    using QObject::QObject;

    QColor primary() const;
    QColor primaryContainer() const;
    QColor onPrimaryContainer() const;
    QColor surface() const;
    QColor onSurface() const;
    // The app's own colours (app/palette.h).
    QColor blue() const;
    QColor red() const;
    QColor titleBackground() const;
    QColor legendBackground() const;
    QColor splash() const;
    QColor noticeBackground() const;
    QString iconFamily() const;
    // The outlined icon font is registered with the application at the first call.
    QString outlinedIconFamily() const;

    // Fills the font database and registers the bundled filled icon font with the application,
    // once; a concurrent call waits for the first. Any thread may call it: the start runs it on a
    // thread of its own while the QML types load, and iconFamily() calls it before the first glyph.
    static void loadFonts();
};
