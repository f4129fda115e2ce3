#!/usr/bin/env bash
# Makes the eighteen product pictures in resim/: each an illustration from the
# Fluent Emoji Flat set (MIT licence, taken from its npm package
# @iconify-json/fluent-emoji-flat) or one of our own drawings in the same
# style (scripts/pictures/), with the product's name as a label underneath.
# Needs node/npm, librsvg2-bin and ImageMagick; run it only to remake them.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8 LANG=C.UTF-8
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm init -y >/dev/null && npm install --no-audit --no-fund @iconify-json/fluent-emoji-flat@1.2.6 >/dev/null)

# file name | label | source (icon name, or own:FILE) | ImageMagick colour tweak
products=(
    "EKMEK|EKMEK|bread|"
    "YUMURTA|YUMURTA|egg|"
    "DAMACANA SU|DAMACANA SU|own:damacana.svg|"
    "GREYFURT|GREYFURT|tangerine|-modulate 100,100,93"
    "ARMUT|ARMUT|pear|"
    "KARPUZ|KARPUZ|watermelon|"
    "KAYISI|KAYISI|peach|-modulate 100,120,104"
    "SARI ÜZÜM|SARI ÜZÜM|own:sari-uzum.svg|"
    "LİMON|LİMON|lemon|"
    "KİVİ KURUSU|KİVİ KURUSU|kiwi-fruit|-modulate 95,45,92"
    "KİVİ|KİVİ|kiwi-fruit|"
    "KIVIRCIK|KIVIRCIK|leafy-green|"
    "DOMATES TARLA|DOMATES|tomato|"
    "ENGİNAR|ENGİNAR|own:enginar.svg|"
    "BROKOLİ|BROKOLİ|broccoli|"
    "DERE OTU|DERE OTU|herb|"
    "YEŞİL ERİK|YEŞİL ERİK|own:yesil-erik.svg|"
    "YEŞİL ELMA|YEŞİL ELMA|green-apple|"
)

for entry in "${products[@]}"; do
    IFS='|' read -r file label source tweak <<<"$entry"
    svg="$work/$file.svg"
    case "$source" in
        own:*) cp "scripts/pictures/${source#own:}" "$svg" ;;
        *) node -e '
            const set = require(process.argv[1] + "/node_modules/@iconify-json/fluent-emoji-flat/icons.json");
            const icon = set.icons[process.argv[2]];
            if (!icon) { console.error("no icon " + process.argv[2]); process.exit(1); }
            const w = icon.width || set.width, h = icon.height || set.height;
            process.stdout.write(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${h}">${icon.body}</svg>`);
        ' "$work" "$source" >"$svg" ;;
    esac
    rsvg-convert -w 330 -h 330 -b none "$svg" -o "$work/art.png"
    # shellcheck disable=SC2086
    [ -n "$tweak" ] && convert "$work/art.png" $tweak "$work/art.png"
    convert -size 750x498 xc:white \
        \( "$work/art.png" \) -gravity north -geometry +0+22 -composite \
        -fill '#2e7d32' -draw 'rectangle 0,388 750,498' \
        -font DejaVu-Sans-Bold -pointsize 62 -fill white -gravity south \
        -annotate +0+16 "$label" \
        -bordercolor '#2e7d32' -border 0 \
        -filter Lanczos -resize 480x319! \
        -quality 88 -sampling-factor 4:2:0 -strip "$root/resim/$file.jpg"
    echo "resim/$file.jpg"
done
