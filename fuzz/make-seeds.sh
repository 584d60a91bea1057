#!/bin/bash
# Writes the generated seeds of the file-reader fuzz targets into
# OUT/TARGET/: for each target one large valid file (about a megabyte, so
# that the readers' limits are in reach of the mutations) and a few small
# ones, with the shipped mapping file and the settings fixture. Nothing here
# is committed; make fuzz runs it before the targets.
# Usage: fuzz/make-seeds.sh OUT
set -euo pipefail
out=$1
root=$(dirname "$0")/..
mkdir -p "$out"/{ProjectLoadFuzz,PreferencesFuzz,MappingFuzz,SettingsStoreFuzz,RegistryStoreFuzz,SwfHeaderFuzz,WavFileFuzz,StillImageFuzz}
mkdir -p "$out"/{SkinArchiveFuzz,MovieBackEndsFuzz}

# A long text with the characters that are escaped in attributes.
text=$(printf 'Lyrics & cues for the "drop" <loud> part, bar %.0s' {1..100})

# Projects: one cell, and 16 banks of 9 full cells (about 1 MB).
cell='<CELL><Source PATH="bin:Media/Take 1.avi" INTERLACED="YES"/><Effect NAME="Wobble"/>'
cell+='<Params PLAYMODE="2" BLENDINGMODE="5" MASKINGMODE="1" MASKCENTER="0.25" MASKWIDTH="0.75" MASKSMOOTH="0"'
cell+=' FXPARAM1="0.25" FXPARAM2="0.75" TEXT="%s" STARTFRAME="0.125" ENDFRAME="0.875"/></CELL>'
small_cell=$(printf "$cell" "Tom &amp; Jerry")
big_cell=$(printf "$cell" "$(printf '%s' "$text" | sed 's/&/\&amp;/g; s/"/\&quot;/g; s/</\&lt;/g; s/>/\&gt;/g')")
printf '<PAVO PATH="/home/vj/set.pavo" VERSION="1.5"><PROJECT><BANK>%s</BANK></PROJECT></PAVO>' "$small_cell" \
  >"$out/ProjectLoadFuzz/one-cell.pavo"
{
  printf '<PAVO PATH="/home/vj/set.pavo" VERSION="1.5"><PROJECT>'
  for b in $(seq 16); do
    printf '<BANK>'
    for c in $(seq 9); do printf '%s' "$big_cell"; done
    printf '</BANK>'
  done
  printf '</PROJECT></PAVO>'
} >"$out/ProjectLoadFuzz/large.pavo"

# Preferences: every key, and one with a background path of a megabyte.
prefs='<PAVO_Preferences><DATA SELECTEDMONITOR="1- Monitor" BACKGROUND="%s" FINALFX="Contrast"'
prefs+=' DISABLEBRIGHTNESS="0" MIDIINTERFACE="0" BEATCOUNT="16" SLIDESHOWTIME="3" WIDTH="640" HEIGHT="480"'
prefs+=' EXCLUSIVEMODE="0" PREVIEWQ="1.000000" MASKONA="1" QTSOUND="0" TRANSITION2="Fade" TRANSITION3="Mask"'
prefs+=' LASTPATH="/home/vj" AUTOPURGETIMER="0" AUTOPURGEMEMORY="0" SCRATCHSENSITIVITY="50" SLIDESENSITIVITY="50"/>'
prefs+='</PAVO_Preferences>'
printf "$prefs" "bin:back.png" >"$out/PreferencesFuzz/defaults.xml"
printf "$prefs" "$(head -c 1048576 /dev/zero | tr '\0' 'b')" >"$out/PreferencesFuzz/large.xml"

# Mappings: the classes the control room reads, and 12,000 items.
item='<ITEM ID="%s" DEFAULT="%s"><CHANNEL ID="%s"/></ITEM>'
{
  printf '<?xml version="1.0" ?>\n<Pavo_MAPPING><IF CLASS="NoInterface">'
  printf "$item" BLEND_UI 0.5 ui:0:ID_SLIDER
  printf '<ITEM ID="FULL_A" TYPE="MULTI" DEFAULT="0"><CHANNEL ID="midi:0:0:note:1"/><CHANNEL ID="ui:0:ID_FULLA"/></ITEM>'
  printf '</IF><IF CLASS="Dravon Stager">'
  printf "$item" FXA_CC_1 0.25 midi:0:0:cc:16
  printf '</IF></Pavo_MAPPING>\n'
} >"$out/MappingFuzz/small.xml"
{
  printf '<?xml version="1.0" ?>\n<Pavo_MAPPING><IF CLASS="NoInterface">'
  for i in $(seq 12000); do printf "$item" "ITEM_$i" 0.75 "midi:0:0:cc:$((i % 128))"; done
  printf '</IF></Pavo_MAPPING>\n'
} >"$out/MappingFuzz/large.xml"
cp "$root/res/mappings.xml" "$out/MappingFuzz/shipped.xml"

# Settings: the kinds of value, and 20,000 entries.
entry='<ENTRY KEY="%s" DATA="%s"/>'
{
  printf '<Settings>'
  printf "$entry" Version 1.5
  printf "$entry" Recent0 /home/vj/set.pavo
  printf "$entry" CameraFormat 0A1B2C3D
  printf '</Settings>'
} >"$out/SettingsStoreFuzz/small.xml"
{
  printf '<Settings>'
  for i in $(seq 20000); do printf "$entry" "Key$i" "0123456789ABCDEF$i"; done
  printf '</Settings>'
} >"$out/SettingsStoreFuzz/large.xml"
cp "$root/tests/data/xml/settings.xml" "$out/SettingsStoreFuzz/fixture.xml"

# Registry store: hexadecimal keys, names and values, and 15,000 lines.
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
key=$(hex 'HKLM\Software\Pavo')
{
  printf 'K %s\n' "$key"
  printf 'V %s %s %s\n' "$key" "$(hex Path)" "$(hex /home/vj)"
} >"$out/RegistryStoreFuzz/small.txt"
{
  printf 'K %s\n' "$key"
  for i in $(seq 15000); do printf 'V %s 4e%04x 2f686f6d652f766a\n' "$key" "$i"; done
} >"$out/RegistryStoreFuzz/large.txt"

# Flash movies: the header of an uncompressed movie (version 6, a 550 x 400
# stage, 24 frames per second, 10 frames), alone and before a megabyte.
swf_header() { printf 'FWS\x06'; printf "$1"; printf '\x78\x00\x05\x5f\x00\x00\x0f\xa0\x00\x00\x18\x0a\x00'; }
swf_header '\x15\x00\x00\x00' >"$out/SwfHeaderFuzz/small.swf"
{ swf_header '\x15\x00\x10\x00'; head -c 1048576 /dev/zero; } >"$out/SwfHeaderFuzz/large.swf"

# WAV files: 16-bit stereo at 44.1 kHz, short and a megabyte of samples.
wav() {
  local bytes=$1
  printf 'RIFF'; printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(((bytes + 36) & 255)) $((((bytes + 36) >> 8) & 255)) \
    $((((bytes + 36) >> 16) & 255)) $(((bytes + 36) >> 24)))"
  printf 'WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00data'
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((bytes & 255)) $(((bytes >> 8) & 255)) $(((bytes >> 16) & 255)) \
    $((bytes >> 24)))"
  head -c "$bytes" /dev/urandom
}
wav 64 >"$out/WavFileFuzz/short.wav"
wav 1048576 >"$out/WavFileFuzz/large.wav"

# Pictures: the selector byte (0 JPEG, 1 BMP, 2 GIF, 3 PNG) before the file;
# a test pattern small, and a noisy one in PNG of about a megabyte. Every
# handler of wx may read a picture whatever its name, so the other formats
# it decodes (PCX, TGA, TIFF, PNM, ICO) go in under the BMP selector.
if command -v ffmpeg >/dev/null; then
  tmp=$(mktemp -d)
  for f in jpg:0 bmp:1 gif:2 png:3; do
    ext=${f%:*} selector=${f#*:}
    ffmpeg -v error -y -f lavfi -i testsrc=size=64x48 -frames:v 1 "$tmp/small.$ext"
    { printf "\\x0$selector"; cat "$tmp/small.$ext"; } >"$out/StillImageFuzz/small-$ext"
  done
  for ext in pcx tga tif ppm ico; do
    ffmpeg -v error -y -f lavfi -i testsrc=size=64x48 -frames:v 1 "$tmp/small.$ext"
    { printf '\x01'; cat "$tmp/small.$ext"; } >"$out/StillImageFuzz/small-$ext"
  done
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=640x480,noise=alls=60:allf=t" -frames:v 1 "$tmp/large.png"
  { printf '\x03'; cat "$tmp/large.png"; } >"$out/StillImageFuzz/large-png"
  rm -rf "$tmp"
fi

# Skin archives: the selector byte 0 before a small archive of a picture and
# a layout, and 1 before entries of the target's own list (kind, length in
# two bytes, bytes): a PNG picture and a text.
if command -v ffmpeg >/dev/null && command -v python3 >/dev/null; then
  tmp=$(mktemp -d)
  ffmpeg -v error -y -f lavfi -i testsrc=size=32x24 -frames:v 1 "$tmp/a.png"
  python3 - "$tmp/a.png" "$out/SkinArchiveFuzz" <<'PY'
import io, sys, zipfile
png = open(sys.argv[1], 'rb').read()
layout = b'<?xml version="1.0"?><resource><object class="wxFrame" name="MAIN"/></resource>'
archive = io.BytesIO()
with zipfile.ZipFile(archive, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('bitmaps/', b'')
    z.writestr('bitmaps/banks/background.png', png)
    z.writestr('layout.xrc', layout)
open(sys.argv[2] + '/archive', 'wb').write(b'\x00' + archive.getvalue())
entries = bytes([0, len(png) >> 8, len(png) & 255]) + png + bytes([4, 0, len(layout)]) + layout
open(sys.argv[2] + '/entries', 'wb').write(b'\x01' + entries)
PY
  rm -rf "$tmp"
fi

# Movies: the selector byte (the target's list of extensions: 0 AVI, 1 MP4,
# 2 MOV, 3 MKV, 4 MPG, 5 WMV) before a second of a small test pattern.
if command -v ffmpeg >/dev/null; then
  tmp=$(mktemp -d)
  for f in avi:0:mjpeg mp4:1:libx264 mov:2:mpeg4 mkv:3:libx264 mpg:4:mpeg2video wmv:5:wmv2; do
    IFS=: read -r ext selector codec <<<"$f"
    pixels=yuv420p
    [ "$codec" = mjpeg ] && pixels=yuvj420p
    ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -frames:v 10 -c:v "$codec" -pix_fmt "$pixels" \
      "$tmp/small.$ext" || continue
    { printf "\\x0$selector"; cat "$tmp/small.$ext"; } >"$out/MovieBackEndsFuzz/small-$ext"
  done
  rm -rf "$tmp"
fi
