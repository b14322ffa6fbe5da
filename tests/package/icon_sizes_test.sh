#!/usr/bin/env bash
# The committed PNG sizes of the application icon are the drawing rendered at each size: the
# SVG is the source, and a PNG left behind after a change of the drawing is caught here.
#   icon_sizes_test.sh ICON_FOLDER
set -euo pipefail
icons=$1
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$icons/render" "$fresh"

failures=0
for rendered in "$fresh"/*.png; do
  name=$(basename "$rendered")
  committed="$icons/$name"
  if [ ! -f "$committed" ]; then
    echo "FAIL $name: rendered from the drawing but not committed"
    failures=$((failures + 1))
    continue
  fi
  size=$(identify -format '%wx%h' "$committed")
  expected=$(identify -format '%wx%h' "$rendered")
  # Pixels that differ by more than a rounding step; another librsvg may antialias differently.
  differing=$(compare -metric AE -fuzz 3% "$committed" "$rendered" null: 2>&1 || true)
  if [ "$size" != "$expected" ] || [ "$differing" != "0" ]; then
    echo "FAIL $name: $size with $differing pixels unlike the drawing ($expected)"
    failures=$((failures + 1))
  else
    echo "ok   $name: $size"
  fi
done
for committed in "$icons"/*.png; do
  if [ ! -f "$fresh/$(basename "$committed")" ]; then
    echo "FAIL $(basename "$committed"): committed but no longer rendered"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
