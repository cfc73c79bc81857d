#!/bin/sh
# Renders a sheet of the digit font for a human to judge: readings, every glyph,
# and a reading at the main display's size in monochrome, as the program draws it.
# Usage: assets/preview_unit_font.sh [FONT.ttf] [OUT.png]   (ImageMagick's convert)
set -eu

font=${1:-build/unit.ttf}
out=${2:-build/unit_font_preview.png}
[ -r "$font" ] || { echo "preview_unit_font.sh: cannot read $font" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
n=0

# line TEXT PIXELS [mono]: one row of the sheet, green on black like the window.
line() {
  n=$((n + 1))
  aa=-antialias
  [ "${3:-}" = mono ] && aa=+antialias
  convert -background black -fill '#00aa00' "$aa" -font "$font" -pointsize "$2" \
    -bordercolor black -border 12 "label:$1" "$work/$(printf %03d $n).png"
}

line '-12.345 8.8.8.8' 160
line ' 1.2345' 232 mono
line '+10.000 -0.0012' 120 mono
line '0123456789 AbCdEF HzoLP' 96
line 'AbCcdEFGHhIiJjLnNoOPqrStUuy' 72
line '+ - _ = ° [ ] ? 8:8 8,8 8.8' 72
line '12:34 5,67 0.000 88.8.8' 48 mono
line ' 1.2345 -0.0012 +10.000' 24 mono

convert "$work"/*.png -background black -gravity west -append "$out"
echo "$out"
