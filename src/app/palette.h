// The app's own colours, in one place: C++ reads these constants, QML reads them through the
// Theme singleton (Theme.blue, Theme.red, ...). Values are 0xAARRGGBB.
#pragma once

#include <QtGui/qrgb.h>

namespace Palette {

// Material blue at shade 500: the home screen, the dialogs' outline, links, the menu's labels.
constexpr QRgb blue = 0xFF2196F3;
// Material red at shade 500: favourites, warnings, "remove" entries.
constexpr QRgb red = 0xFFF44336;
// The cream strip behind the city's name on the home screen.
constexpr QRgb titleBackground = 0xFFFEF9EE;
// The legend picture's own background; the legend dialog uses it so the picture has no seam.
constexpr QRgb legendBackground = 0xFFFDF9EE;
// The dark strip of the "update available" notice.
constexpr QRgb noticeBackground = 0xFF323232;

} // namespace Palette
