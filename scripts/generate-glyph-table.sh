#!/usr/bin/env bash
# Regenerates portable-core/imageconversion/ImageGlyphTable.cpp, the glyph
# images of the built-in text font, from DejaVu Sans Mono with FreeType. Run
# by hand after changing the generator; the build needs neither package.
# Needs the Debian packages fonts-dejavu-core and libfreetype-dev.
#   scripts/generate-glyph-table.sh [font file]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
font=${1:-/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf}
if [ ! -f "$font" ] || ! pkg-config --exists freetype2; then
  echo "generate-glyph-table: needs $font (fonts-dejavu-core) and libfreetype-dev" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra "$root/scripts/generate-glyph-table.cpp" \
  $(pkg-config --cflags --libs freetype2) -o "$work/generate-glyph-table"
"$work/generate-glyph-table" "$font" "$root/portable-core/imageconversion/ImageGlyphTable.cpp"
echo "generate-glyph-table: wrote portable-core/imageconversion/ImageGlyphTable.cpp"
