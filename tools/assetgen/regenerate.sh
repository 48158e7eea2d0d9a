#!/usr/bin/env bash
# Regenerates every generated asset of the app from its sources:
#   assets/images/mgram_mask_540.png, mgram_mask_630.png, transp_mask.png   (caption masks)
#   assets/images/leg_um_ru_cbase_256.png                                   (legend)
#   assets/images/info.png                                                   (gestures pictogram)
#   assets/images/qrcode-transp.png                                          (QR code of the downloads page)
#   assets/fonts/MaterialIcons-Regular.ttf, MaterialIconsOutlined-Regular.woff2, LICENSE-Apache-2.0.txt
#   src/ui/icons.h                                                           (icon code points)
#   src/ui/materialscheme.h                                                  (colour scheme)
#
# Needs the Debian packages qrencode, fonts-dejavu-core and fonts-material-design-icons-iconfont,
# Node.js with npm (the npm registry for two packages), and the project's build tools.
# BUILD_DIR selects the CMake build tree that builds the generator (default: build/).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
images="$root/assets/images"
fonts="$root/assets/fonts"
here="$root/tools/assetgen"

# The downloads page: the default of Settings::downloadsUrl, read from its declaration.
downloads_url="$(sed -n 's/.*QString downloadsUrl = QStringLiteral("\([^"]*\)").*/\1/p' "$root/src/app/settings.h")"
[ -n "$downloads_url" ] || { echo "regenerate.sh: no downloadsUrl default in src/app/settings.h" >&2; exit 1; }
debian_icons_dir=/usr/share/fonts/truetype/material-design-icons-iconfont
debian_codepoints=/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss

for tool in qrencode node npm cmake; do
    command -v "$tool" >/dev/null || { echo "regenerate.sh: $tool is missing" >&2; exit 1; }
done

echo "== generator"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target meteogram-assetgen
gen="$(find "$build" -type f -name meteogram-assetgen -perm -u+x | head -n 1)"
[ -n "$gen" ] || { echo "regenerate.sh: meteogram-assetgen was not built" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen

echo "== npm packages (from the lock files)"
(cd "$root/tools/palette" && npm ci --no-audit --no-fund --loglevel=error)
(cd "$here" && npm ci --no-audit --no-fund --loglevel=error)

echo "== colour scheme"
node "$root/tools/palette/generate.mjs" "$root/src/ui/materialscheme.h"

echo "== icon fonts"
mkdir -p "$fonts" "$images"
install -m 0644 "$debian_icons_dir/MaterialIcons-Regular.ttf" "$fonts/MaterialIcons-Regular.ttf"
install -m 0644 "$here/node_modules/material-icons/iconfont/material-icons-outlined.woff2" \
    "$fonts/MaterialIconsOutlined-Regular.woff2"
install -m 0644 "$here/node_modules/material-icons/LICENSE" "$fonts/LICENSE-Apache-2.0.txt"
"$gen" icons "$fonts/MaterialIcons-Regular.ttf" "$fonts/MaterialIconsOutlined-Regular.woff2" \
    "$root/src/ui/icons.h" "$debian_codepoints"

echo "== pictures"
"$gen" masks "$images"
"$gen" legend "$images/leg_um_ru_cbase_256.png"
"$gen" info "$images/info.png"
qr="$(mktemp)"
trap 'rm -f "$qr"' EXIT
# Error correction level M; the asset test compares the picture with this same encoding.
qrencode -t ASCII -m 0 -l M -o "$qr" "$downloads_url"
"$gen" qrcode "$qr" "$images/qrcode-transp.png"

echo "== done; changed files:"
git -C "$root" status --short -- assets/images assets/fonts src/ui/icons.h src/ui/materialscheme.h
