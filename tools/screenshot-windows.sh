#!/usr/bin/env bash
# Opens the program's windows one after another against the platform simulator, under Xvfb with openbox as
# window manager (it is what honours "maximised"), and saves a screenshot of each with the client size that
# xwininfo reports (sizes.txt). Not part of CI; clicks go by position, so a changed layout may need new offsets.
#   tools/screenshot-windows.sh BUILD_DIR [OUT_DIR] [DISPLAY_NUMBER]
# Needs: apt-get install -y openbox imagemagick x11-utils xdotool
set -euo pipefail
build=$(realpath "${1:?usage: screenshot-windows.sh BUILD_DIR [OUT_DIR] [DISPLAY_NUMBER]}")
out=$(realpath -m "${2:-screenshots}")
display=:${3:-57}
here=$(dirname "$(realpath "$0")")
mkdir -p "$out"
work=$(mktemp -d)

Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
openbox_pid=$!
export DISPLAY=$display
cleanup() {
    for pid_file in "$work/program.pid" "$work/sim.pid"; do
        [ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null || true
    done
    kill "$openbox_pid" "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
sleep 1
"$here/run-against-sim.sh" "$build" "$work" >/dev/null

# wait_for TITLE: the newest visible window whose title matches; sets WID, X, Y, W, H (client area).
wait_for() {
    for _ in $(seq 1 100); do
        WID=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
        [ -n "$WID" ] && break
        sleep 0.2
    done
    [ -n "$WID" ] || { echo "no window '$1'" >&2; exit 1; }
    sleep 1.5
    eval "$(xwininfo -id "$WID" | awk '/Absolute upper-left X/{print "X="$4} /Absolute upper-left Y/{print "Y="$4}
        /Width:/{print "W="$2} /Height:/{print "H="$2}')"
}
# shot NAME: screenshot of the screen and the client size of the window found last.
shot() {
    import -window root "$out/$1.png"
    echo "$1: ${W}x${H} at ${X},${Y}" | tee -a "$out/sizes.txt"
}
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.5; }

: >"$out/sizes.txt"
wait_for '^登录$'
shot 01-login
click $((X + 640)) $((Y + 325)) # "登录" with nothing filled in
wait_for '^VantrelTool$'
shot 02-empty-user-name
click $((X + W - 40)) $((Y + H - 20))
wait_for '^登录$'
login_x=$X login_y=$Y
click $((login_x + 640)) $((login_y + 385)) # "没有账号，立即注册"
wait_for '^注册账号$'
shot 03-registration
xdotool key alt+F4
sleep 2
wait_for '^登录$'
click $((X + 640)) $((Y + 123))
xdotool type --delay 30 dealer
xdotool key Tab
sleep 0.3
xdotool type --delay 30 secret
sleep 0.3
shot 04-login-filled
xdotool key Return
wait_for '^青槐集云工具$'
sleep 3
shot 05-main-window
click $((X + W - 319)) $((Y + 19)) # "发布配件"
wait_for '^选择导入方式$'
chooser_x=$X chooser_y=$Y
shot 06-chooser
click $((chooser_x + 56)) $((chooser_y + 55)) # local "澄远软件"
wait_for '^商家授权$'
shot 07-connection
xdotool key Escape
sleep 1
click $((chooser_x + 56)) $((chooser_y + 157)) # online "澄远软件"
wait_for '^连接澄远账号$'
shot 08-online-account
xdotool type --delay 30 W001
xdotool key Tab
xdotool type --delay 30 dealer
xdotool key Tab
xdotool type --delay 30 secret
click $((X + 484)) $((Y + 181)) # "连接"
wait_for '^查询目标数据$'
shot 09-online-search
click $((X + 268)) $((Y + 180)) # "开始查询"
sleep 2
for row in 0 2 3; do click $((X + 25)) $((Y + 242 + row * 23)); done # ticks in the indicator column
xdotool mousemove $((X + 800)) $((Y + 500))
xdotool click --repeat 30 7 # scrolled sideways: the check boxes stay
sleep 0.5
shot 10-online-results-scrolled
click $((X + 515)) $((Y + 180)) # "自动发布"
wait_for '^自动发布$'
shot 11-automatic-publishing
echo "screenshots in $out"
