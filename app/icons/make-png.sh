#!/usr/bin/env bash
# Renders the icon's PNG sizes from twinplot.svg with ImageMagick; the PNGs
# are kept in the repository so a build needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 256; do
  convert -background none -density 96 twinplot.svg -resize "${size}x${size}" \
    -strip "PNG32:twinplot-${size}.png"
done
