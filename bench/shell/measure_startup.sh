#!/usr/bin/env bash
# Time from starting the program to the first painted frame of the splash, on a first start (fresh
# home folder). Runs it N times (default 10) and prints each figure and the median in milliseconds.
# Without a display it runs itself on a virtual one. Needs build/bin/oravel.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
runs=${1:-10}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a "$0" "$runs"
fi

figures=()
for _ in $(seq "$runs"); do
    home=$(mktemp -d)
    start=$(date +%s%6N)
    frame=$(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        ORAVEL_STARTUP_PROBE=quit build/bin/oravel 2>&1 | sed -n 's/^startup-probe: first splash frame at //p')
    rm -rf "$home"
    figures+=($(( (frame - start) / 1000 )))
done
printf 'start-up to first splash frame (ms): %s\n' "${figures[*]}"
printf 'median: %s ms\n' "$(printf '%s\n' "${figures[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')"
