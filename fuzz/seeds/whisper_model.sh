#!/usr/bin/env bash
# Writes the start of a tiny Whisper model into the folder given: its header, small mel filters,
# a vocabulary of two tokens and the first tensor, without the others.
set -euo pipefail
python3 - "$1/tiny-start.bin" <<'PYTHON'
import struct, sys
header = struct.pack("<12i", 0x67676D6C, 51865, 1500, 384, 6, 4, 448, 384, 6, 4, 80, 9)
filters = struct.pack("<2i", 80, 1) + bytes(80 * 4)
vocabulary = struct.pack("<i", 2) + struct.pack("<i", 1) + b"!" + struct.pack("<i", 2) + b"ab"
name = b"encoder.conv1.bias"
tensor = struct.pack("<5i", 2, len(name), 0, 1, 384) + name + bytes(384 * 4)
open(sys.argv[1], "wb").write(header + filters + vocabulary + tensor)
PYTHON
