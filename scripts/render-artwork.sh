#!/usr/bin/env bash
# Renders the vector artwork in resources/ to the PNGs the program ships.
# Needs librsvg2-bin (rsvg-convert). Run after editing an .svg; commit both.
set -euo pipefail
cd "$(dirname "$0")/../resources"
rsvg-convert -w 151 -h 154 inductor.svg -o inductor.png
rsvg-convert -w 302 -h 308 inductor.svg -o inductor@2x.png
