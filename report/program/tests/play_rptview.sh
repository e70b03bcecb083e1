#!/bin/sh
# rptview in its desktop window under an X server: started on a report, found by its
# title, ended with Alt+F4. Run as
#   xvfb-run -a play_rptview.sh RPTVIEW REPORT TITLE X_PROBE
# in the test's folder; leaves title.txt (the window's title once the program waits for
# input), exit.txt (the exit status) and alive.txt when the program was still up, and
# waiting, after it had handled Alt+F4.
X_PROBE=$4
. "$ORVEK_SOURCE_DIR/tests/support/x_play.sh"
play_start "^Folioframe - " "$1" "$2"
xdotool getwindowname "$WIN" > title.txt
xdotool key --window "$WIN" alt+F4
"$X_PROBE" sync "$WIN" 2>/dev/null && { echo alive > alive.txt; kill -9 "$PID"; }
play_end exit.txt
