#!/bin/sh
# Runs a command under a private X server (Xvfb), which ends with it:
#   x_session.sh 'SERVER-ARGS' COMMAND...
# The server picks a free display itself (-displayfd) and names it once it accepts
# connections, so sessions started at the same moment never share a display, as they
# can under `xvfb-run -a` (two of them handed one number, the second program's window
# then on the first one's server, or on none once that one ends). Answers the command's
# exit status.
# The server never resets (-noreset): by default it resets whenever its last client
# leaves, closing every connection still being set up, so a program that connects just
# as a short-lived client of the play script (xdotool, x_probe) leaves finds no X display.
args=$1
shift
number=$(mktemp) || exit 1
# shellcheck disable=SC2086
Xvfb -displayfd 3 -nolisten tcp -noreset $args 3>"$number" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$number"' EXIT
while [ ! -s "$number" ]; do
  kill -0 "$server" 2>/dev/null || { echo "x_session: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
display=$(head -n 1 "$number")
DISPLAY=":$display" "$@"
