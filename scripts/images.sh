#!/usr/bin/env bash
# Renders the window's pictures from their SVG sources, at 100 % and 200 %.
# The PNG files are committed; run this after changing an SVG.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../ui/images"
for svg in *.svg; do
    nom=${svg%.svg}
    convert -background none -density 96 "$svg" -strip "PNG32:$nom.png"
    convert -background none -density 192 "$svg" -strip "PNG32:$nom@2x.png"
done
