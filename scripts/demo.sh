#!/usr/bin/env bash
# Builds VantrelTool and runs it against the local platform simulator on 127.0.0.1. Any user name and
# password sign in. The simulator is stopped when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
build=$(cd "$build" && pwd) # relative or absolute, every path below names the same folder
targets=(VantrelTool platform-sim)
# The updater ships next to the program, so it is built too.
cmake --build "$build" --target help | grep -q '^VantrelToolUpdate:' && targets+=(VantrelToolUpdate)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

port=${VANTREL_DEMO_PORT:-8443}
notice_port=${VANTREL_DEMO_NOTICE_PORT:-9613}
online_erp_port=${VANTREL_DEMO_ONLINE_ERP_PORT:-8081}
sim_log=$(mktemp)
"$build/bin/platform-sim" --port "$port" --notice-port "$notice_port" --online-erp-port "$online_erp_port" \
    >"$sim_log" 2>&1 &
sim_pid=$!
cleanup() {
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    rm -f "$sim_log"
}
trap cleanup EXIT INT TERM

# The simulator prints its addresses (platform, then online ERP service) once it listens.
for _ in $(seq 1 50); do
    [ "$(wc -l <"$sim_log")" -ge 2 ] && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$sim_log" >&2; exit 1; }
    sleep 0.1
done
base_url=$(head -n1 "$sim_log")
case "$base_url" in
https://*) ;;
*) echo "platform simulator did not start: $base_url" >&2; exit 1 ;;
esac
online_erp_url=$(sed -n 2p "$sim_log")
echo "platform simulator: $base_url, online ERP service: $online_erp_url"

export VANTREL_PLATFORM_URL="$base_url"
export VANTREL_CA_FILE="$build/test-ca/ca.pem"
export VANTREL_NOTICE_PORT="$notice_port"
export VANTREL_ONLINE_ERP_URL="$online_erp_url"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
# The program keeps its work database and finds the Excel template in its own folder, wherever it starts.
"$build/bin/VantrelTool" "$@"
