#!/usr/bin/env bash
# run-saver.sh [SAVER] [ARGS...]: starts the saver (build/win32/Vellmar.scr /s by default) under
# Wine in a 1024x768 virtual desktop of the project's prefix. With a display (DISPLAY set) it
# opens there and the script returns when the saver ends. Without one it runs on a private Xvfb
# and writes a screenshot every few seconds to build/run/ (shot-0001.png, ..., latest.png)
# until it is stopped with Ctrl-C or the saver ends. Every process it started is ended by PID.
# VELLMAR_RUN_SIZE (1024x768) and VELLMAR_SHOT_SECONDS (3) change the desktop and the period.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
saver="${1:-$here/build/win32/Vellmar.scr}"
[ $# -gt 0 ] && shift
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(/s)
size="${VELLMAR_RUN_SIZE:-1024x768}"
period="${VELLMAR_SHOT_SECONDS:-3}"
shots="$here/build/run"

if [ ! -f "$saver" ]; then
  echo "run-saver: $saver does not exist (build the win32 preset first: make win32)" >&2
  exit 1
fi
saver=$(cd "$(dirname "$saver")" && pwd)/$(basename "$saver")

export VELLMAR_WINEPREFIX="${VELLMAR_WINEPREFIX:-$here/build/wineprefix}"
export WINEPREFIX="$VELLMAR_WINEPREFIX"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
"$here/tests/harness/ensure-prefix.sh" || exit 1

# Every Wine process of this run inherits the marker; cleanup ends exactly those (but not
# Wine's shared background services, which end by themselves once nothing else runs).
marker="VELLMAR_RUN_MARKER=$$-$RANDOM$RANDOM"
export "${marker?}"
marked_pids() {
  local f p cmd
  for f in /proc/[0-9]*/environ; do
    p=${f#/proc/}; p=${p%/environ}
    [ "$p" = "$$" ] && continue
    if { tr '\0' '\n' <"$f"; } 2>/dev/null | grep -qxF "$marker"; then
      cmd=$({ tr '\0' ' ' <"/proc/$p/cmdline"; } 2>/dev/null)
      case "$cmd" in
        *'\services.exe'*|*'\winedevice.exe'*|*'\plugplay.exe'*|*'\svchost.exe'*|*'\rpcss.exe'*) ;;
        'C:\windows\system32\explorer.exe /desktop '*) ;;
        *) echo "$p" ;;
      esac
    fi
  done
}

xvfb_pid=""
wine_pid=""
cleaned=0
cleanup() {
  [ "$cleaned" = 1 ] && return
  cleaned=1
  local pids
  pids=$(marked_pids)
  [ -n "$wine_pid" ] && pids="$pids $wine_pid"
  # shellcheck disable=SC2086
  [ -n "${pids// /}" ] && kill $pids 2>/dev/null
  sleep 1
  pids=$(marked_pids)
  # shellcheck disable=SC2086
  [ -n "$pids" ] && kill -9 $pids 2>/dev/null
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
  n=$(( 90 + RANDOM % 400 ))
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp +extension GLX >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  mkdir -p "$shots"
  echo "run-saver: no display; running on Xvfb $DISPLAY, screenshots every ${period} s in $shots (Ctrl-C stops)"
else
  echo "run-saver: starting on $DISPLAY (a key, a click or the mouse ends the saver)"
fi

# Wine's output goes to a log: its background services inherit the descriptors and would
# otherwise keep the caller's terminal or pipe open after the run.
mkdir -p "$shots"
log="$shots/saver.log"
winpath="Z:${saver//\//\\}"
wine explorer "/desktop=Vellmar,$size" "$winpath" "${args[@]}" >"$log" 2>&1 </dev/null &
wine_pid=$!
echo "run-saver: Wine's output goes to $log"

# The saver's own process: the one of this run whose command line names it.
name=$(basename "$saver")
saver_pid=""
for _ in $(seq 1 200); do
  for p in $(marked_pids); do
    cmd=$({ tr '\0' ' ' <"/proc/$p/cmdline"; } 2>/dev/null)
    case "$cmd" in
      *explorer*|start.exe*) ;;
      *"$name"*) saver_pid=$p ;;
    esac
  done
  [ -n "$saver_pid" ] && break
  kill -0 "$wine_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$saver_pid" ]; then
  echo "run-saver: the saver did not start" >&2
  exit 1
fi

i=0
while kill -0 "$saver_pid" 2>/dev/null; do
  if [ -n "$xvfb_pid" ]; then
    sleep "$period"
    kill -0 "$saver_pid" 2>/dev/null || break
    i=$((i + 1))
    shot=$(printf '%s/shot-%04d.png' "$shots" "$i")
    if /usr/bin/import -display "$DISPLAY" -window root "$shot" 2>/dev/null; then
      cp -f "$shot" "$shots/latest.png"
      echo "run-saver: $shot"
    fi
  else
    sleep 0.5
  fi
done
echo "run-saver: the saver ended"
exit 0
