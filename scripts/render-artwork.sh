#!/usr/bin/env bash
# Renders the vector artwork in resources/ to the PNGs the program ships.
# Needs librsvg2-bin (rsvg-convert). Run after editing an .svg; commit both.
set -euo pipefail
cd "$(dirname "$0")/../resources"
rsvg-convert -w 151 -h 154 inductor.svg -o inductor.png
rsvg-convert -w 302 -h 308 inductor.svg -o inductor@2x.png

# The application icon at the sizes the desktop and Windows use, and the .ico
# (needs ImageMagick's convert).
for size in 16 32 48 64 128 256; do
    mkdir -p icons
    rsvg-convert -w $size -h $size voltrane.svg -o icons/voltrane-$size.png
done
convert icons/voltrane-{16,32,48,64,128,256}.png -define icon:format=bmp windows/voltrane.ico 2>/dev/null ||
    convert icons/voltrane-{16,32,48,64,128,256}.png windows/voltrane.ico
