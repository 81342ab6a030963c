#!/usr/bin/env bash
# Writes a short file of every container into the folder given.
set -euo pipefail
for kind in m4a:aac m4a:alac mkv:flac webm:libopus ogg:libvorbis wav:pcm_s16le wav:pcm_f32le \
  wav:adpcm_ms flac:flac mp3:libmp3lame aac:aac; do
  ffmpeg -nostdin -v error -y -f lavfi -i sine=d=0.12:r=8000 -c:a "${kind#*:}" "$1/${kind#*:}.${kind%:*}"
done
