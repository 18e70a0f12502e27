#!/usr/bin/env bash
# Starts the platform simulator and VantrelTool against it on an X display of your choice, without building.
# Used by tools/screenshot-windows.sh; handy on its own to try a window by hand:
#   DISPLAY=:57 tools/run-against-sim.sh /work/build-10
# Prints "sim: <pid> program: <pid>" once both run; the folder that holds Config.ini and Data.db is a fresh
# installation of the build, so nothing of an earlier run is reused.
set -euo pipefail
build=$(realpath "${1:?usage: run-against-sim.sh BUILD_DIR [work dir]}")
work=${2:-$(mktemp -d)}
: "${DISPLAY:?set DISPLAY to the X display to use}"

# The program folder as an installation lays it out; its desktop entry stays in the work folder.
mkdir -p "$work"
XDG_DATA_HOME="$work/data" cmake --install "$build" --prefix "$work/bin" >"$work/install.log"

"$build/bin/platform-sim" --port 0 --notice-port 0 --online-erp-port 0 >"$work/sim.log" 2>&1 &
echo $! >"$work/sim.pid"
for _ in $(seq 1 50); do
    [ "$(wc -l <"$work/sim.log")" -ge 3 ] && break
    sleep 0.1
done
base_url=$(sed -n 1p "$work/sim.log")
online_erp_url=$(sed -n 2p "$work/sim.log")
notice_port=$(sed -n 3p "$work/sim.log" | sed 's#.*:\([0-9]*\)/.*#\1#')
case "$base_url" in
https://*) ;;
*) echo "platform simulator did not start: $base_url" >&2; exit 1 ;;
esac

export VANTREL_PLATFORM_URL=${VANTREL_PLATFORM_URL:-$base_url}
export VANTREL_CA_FILE="$build/test-ca/ca.pem"
export VANTREL_NOTICE_PORT="$notice_port"
export VANTREL_ONLINE_ERP_URL="$online_erp_url"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$work/bin"
./VantrelTool >"$work/program.log" 2>&1 &
echo $! >"$work/program.pid"
echo "sim: $(cat "$work/sim.pid") program: $(cat "$work/program.pid") work: $work"
