#include "ui/theme.h"

#include "app/palette.h"
#include "ui/icons.h"
#include "ui/materialscheme.h"

#include <QFontDatabase>

QColor Theme::primary() const
{
    return QColor::fromRgba(MaterialScheme::primary);
}
QColor Theme::primaryContainer() const
{
    return QColor::fromRgba(MaterialScheme::primaryContainer);
}
QColor Theme::onPrimaryContainer() const
{
    return QColor::fromRgba(MaterialScheme::onPrimaryContainer);
}
QColor Theme::surface() const
{
    return QColor::fromRgba(MaterialScheme::surface);
}
QColor Theme::onSurface() const
{
    return QColor::fromRgba(MaterialScheme::onSurface);
}
QColor Theme::blue() const
{
    return QColor::fromRgba(Palette::blue);
}
QColor Theme::red() const
{
    return QColor::fromRgba(Palette::red);
}
QColor Theme::titleBackground() const
{
    return QColor::fromRgba(Palette::titleBackground);
}
QColor Theme::legendBackground() const
{
    return QColor::fromRgba(Palette::legendBackground);
}
QColor Theme::splash() const
{
    // The colour the Material scheme is built from.
    return QColor::fromRgba(MaterialScheme::seed);
}
QColor Theme::noticeBackground() const
{
    return QColor::fromRgba(Palette::noticeBackground);
}
QString Theme::iconFamily() const
{
    // A glyph asked for before the font is registered would come from a system copy of the
    // family, or none: this waits for the start's font loading if it is still under way.
    loadFonts();
    return QString::fromLatin1(Icons::family);
}
QString Theme::outlinedIconFamily() const
{
    // Registered on first use: only the favourite arrows show outlined glyphs, and a start
    // without them would otherwise pay for FreeType unpacking the WOFF2 file (brotli) for
    // fontconfig's query and again for the face of each font engine. Like the filled font, it
    // is registered after the system's fonts (loadFonts fills the database, or waits for the
    // start's thread that does).
    loadFonts();
    static const bool loaded = [] {
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/qt/qml/Meteogram/assets/fonts/MaterialIconsOutlined-Regular.woff2"));
        return true;
    }();
    Q_UNUSED(loaded);
    return QString::fromLatin1(Icons::outlinedFamily);
}

void Theme::loadFonts()
{
    static const bool loaded = [] {
        // The font database is filled first, so that the bundled font is registered after the
        // system's fonts and wins over a system font of the same family and style (the Debian
        // package of these icons installs them as WOFF2 too, which FreeType would unpack for
        // every start); filling it costs nothing extra, the first text would do it anyway.
        QFontDatabase::families();
        QFontDatabase::addApplicationFont(QStringLiteral(":/qt/qml/Meteogram/assets/fonts/MaterialIcons-Regular.ttf"));
        return true;
    }();
    Q_UNUSED(loaded);
}
