#!/usr/bin/env bash
# Installs every Debian package that building and testing Pavo needs; with
# --fuzz, also what make fuzz builds with (clang and its sanitizer and
# libFuzzer runtimes, which clang only recommends).
# Safe to run again: packages already present are left alone, and apt is
# only asked when something is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config
  # user interface toolkit and its image, stream and archive support
  libwxgtk3.2-dev
  # the user-interface tests draw text in a known font on the virtual X server
  fonts-dejavu-core
  # MIDI ports through the ALSA sequencer, audio capture and movie sound through ALSA PCM
  libasound2-dev
  # tests and benchmarks; localedef and the locale sources build the
  # decimal-comma locale of the number-format tests
  libgtest-dev libgmock-dev libbenchmark-dev locales
  # the sanitizer suppression checks call test code from GLib's main loop
  libglib2.0-dev
  # the XML benchmark compares with expat
  libexpat1-dev
  # window tests run on a virtual X server; the program test presses keys through XTest
  xvfb xauth libxtst-dev
  # the Direct3D-shaped GPU layer: OpenGL 4.5 core and EGL on Mesa, GL loading, X11 window surfaces,
  # pictures shown through the X server's shared memory
  libegl-dev libgl-dev libgl1-mesa-dri libegl1-mesa libepoxy-dev libx11-dev libxcb-shm0-dev
  # HLSL compiled in process: glslang's HLSL front end to SPIR-V, SPIRV-Cross to GLSL
  glslang-dev glslang-tools spirv-tools libspirv-cross-c-shared-dev
  # monitors from wxDisplay and GDK; the full-screen output window over XCB
  libgtk-3-dev libxcb1-dev
  # cameras: GStreamer capture (videotestsrc, videoconvert, appsink; v4l2src, videoflip)
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # movies through GStreamer playback: ASF/WMV demuxing (ugly), H.264 parsing and
  # MPEG program streams (bad), the H.264, MPEG-4 and WMV decoders (libav)
  gstreamer1.0-plugins-ugly gstreamer1.0-plugins-bad gstreamer1.0-libav
  # movies demuxed, decoded and converted by FFmpeg (their sound resampled by
  # libswresample); the ffmpeg command makes the test and benchmark media
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  # the bilevel TIFFs of the still-picture tests (fax and JBIG codings) are made by the libtiff tools
  libtiff-tools
  # WAV files given as the audio input, to the beat tracker and to the generator renderer
  libsndfile1-dev
  # the mixing benchmark's GStreamer pipeline of the same stages: frei0r's
  # invert and temporal blur (its compositor and video balance are in base),
  # and gst-launch-1.0 to try such a pipeline by hand
  frei0r-plugins gstreamer1.0-tools
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
