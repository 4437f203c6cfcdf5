#!/usr/bin/env bash
# Makes the build's Wine prefix unless it is there; with VELIN_LOGPIXELS, the prefix of that DPI.
# Usage: scripts/wine-prefix.sh <build dir>
set -u
. "$(dirname "$0")/wine-env.sh" "${1:?build dir}"
