#!/usr/bin/env bash
# Draws the 329x110 logo of the sales screen (assets/logo.jpg) with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8 LANG=C.UTF-8
convert -size 329x110 xc:white \
    -fill '#1b5e20' -draw 'roundrectangle 4,4 324,105 14,14' \
    -fill white -draw 'roundrectangle 9,9 319,100 10,10' \
    -font DejaVu-Sans-Bold -pointsize 50 -fill '#c62828' -gravity center \
    -annotate +0-8 'TALVIREK' \
    -font DejaVu-Sans -pointsize 13 -fill '#1b5e20' -annotate +0+32 'BAKKAL SATIŞ EKRANI' \
    -quality 92 -strip assets/logo.jpg

# The desktop icon: the logo's word on a square tile, at the sizes desktops look for.
convert -size 256x256 xc:none -fill '#1b5e20' -draw 'roundrectangle 8,8 247,247 36,36' \
    -fill white -draw 'roundrectangle 20,20 235,235 26,26' \
    -font DejaVu-Sans-Bold -pointsize 150 -fill '#c62828' -gravity center -annotate +0-14 'T' \
    -font DejaVu-Sans-Bold -pointsize 30 -fill '#1b5e20' -annotate +0+82 'TALVIREK' \
    -strip assets/talvirek-256.png
convert assets/talvirek-256.png -resize 48x48 -strip assets/talvirek-48.png
