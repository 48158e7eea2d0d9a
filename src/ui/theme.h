// Theme: the colours and fonts the QML views use, in one place.
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The Material 3 light scheme generated from the blue-grey seed (materialscheme.h), mapped onto
// Qt's Material style, the named palette colours the screens use, and the icon font families.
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
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    Q_PROPERTY(QString outlinedIconFamily READ outlinedIconFamily CONSTANT)

public:
    using QObject::QObject;

    QColor primary() const;
    QColor primaryContainer() const;
    QColor onPrimaryContainer() const;
    QColor surface() const;
    QColor onSurface() const;
    QColor blue() const { return QColor(0x21, 0x96, 0xF3); }
    QColor red() const { return QColor(0xF4, 0x43, 0x36); }
    QColor titleBackground() const { return QColor(0xFE, 0xF9, 0xEE); }
    QString iconFamily() const;
    QString outlinedIconFamily() const;

    // Registers the bundled icon fonts with the application (once; before the first QML load).
    static void loadFonts();
};
