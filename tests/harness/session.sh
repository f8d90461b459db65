#!/usr/bin/env bash
# session.sh COMMAND...: runs COMMAND with an X display (the user's, or a private Xvfb on a
# free display number) and a persistent wineserver in the test prefix, then ends both by
# their PIDs. Exports DISPLAY, WINEPREFIX and VELLMAR_WINEPREFIX for the command.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export VELLMAR_WINEPREFIX="${VELLMAR_WINEPREFIX:-$here/build/wineprefix}"
export WINEPREFIX="$VELLMAR_WINEPREFIX"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
"$here/tests/harness/ensure-prefix.sh" || exit 1

xvfb_pid=""
wineserver_pid=""
cleanup() {
  # End everything still running in this session's prefix (Wine's own services too, which
  # would otherwise keep the session's output open), then our persistent server and display.
  WINEPREFIX="$VELLMAR_WINEPREFIX" timeout 20 wineserver -k 2>/dev/null
  [ -n "$wineserver_pid" ] && kill "$wineserver_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT INT TERM

if [ "${VELLMAR_USE_XVFB:-1}" = 1 ] || [ -z "${DISPLAY:-}" ]; then
  # Xvfb takes the first free display number itself and says which (-displayfd): a number
  # chosen here could be taken by another session between the check and the start, and this
  # session would then talk to that session's server.
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp +extension GLX 3>"$displayfile" \
    >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    [ -s "$displayfile" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  n=$(tr -dc '0-9' < "$displayfile")
  rm -f "$displayfile"
  if [ -z "$n" ]; then
    echo "session: Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$n"
fi

wineserver -p -f >/dev/null 2>&1 &
wineserver_pid=$!
sleep 0.3
# Start Wine's background services now, detached from our output: otherwise the first program
# of the session starts them, they inherit its pipes, and whoever reads them (CTest, a
# pipeline) waits for an end that never comes while the persistent server keeps them alive.
wine wineboot </dev/null >/dev/null 2>&1

"$@"
rc=$?
exit $rc
