#!/usr/bin/env bash
# Makes data/disc2mkv/dummy.idx and dummy.sub: a VobSub pair of one empty (fully transparent)
# subpicture, the DVD page's stand-in for a subpicture stream a title lacks and its empty
# subtitle. spumux puts the picture into a one-second PAL program stream, ffmpeg carries it into
# Matroska (mkvmerge reads no subpictures from a program stream), mkvmerge sets the language
# "und" and mkvextract writes the pair. Needs ffmpeg, spumux (dvdauthor) and mkvtoolnix.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/data/disc2mkv"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ffmpeg -hide_banner -loglevel error -f lavfi -i "color=c=black@0.0:s=720x576,format=rgba" -frames:v 1 empty.png
ffmpeg -hide_banner -loglevel error -f lavfi -i "color=c=black:s=720x576:r=25:d=1" \
    -f lavfi -i "anullsrc=r=48000:cl=stereo" -t 1 -target pal-dvd video.mpg
cat > spu.xml <<'XML'
<subpictures>
 <stream>
  <spu start="00:00:00.00" end="00:00:00.50" image="empty.png" force="no" />
 </stream>
</subpictures>
XML
spumux -s 0 spu.xml < video.mpg > withspu.mpg 2> spumux.log
ffmpeg -hide_banner -loglevel error -canvas_size 720x576 -i withspu.mpg -map 0:s:0 -c:s copy spu.mkv
mkvmerge -q -o vobsub.mkv --language 0:und spu.mkv
mkvextract vobsub.mkv tracks 0:dummy.idx > /dev/null
cp dummy.idx dummy.sub "$out/"
echo "written: $out/dummy.idx, $out/dummy.sub"
