#!/bin/sh
# rptview under an X server running a script that opens a menu from the keyboard; the
# keys inside the open menu come from the X server as a user's do: Down to the next
# item, F1, then Escape to leave the menu bar, each once the one before has landed. Run as
#   xvfb-run -a play_menu_help.sh RPTVIEW SCRIPT REPORT TITLE X_PROBE
# in the test's folder; leaves exit.txt (rptview's exit status).
X_PROBE=$5
. "$ORVEK_SOURCE_DIR/tests/support/x_play.sh"
# The script opens the menu once the report is in; then the program waits for keys.
play_start "^Folioframe - " sh -c 'exec "$0" --script "$1" "$2" 2>err.txt' "$1" "$2" "$3"
[ "$(xdotool getwindowname "$WIN")" = "$4" ] || play_fail "the window is not titled $4"
step key --window "$WIN" Down
step key --window "$WIN" F1
xdotool key --window "$WIN" Escape
play_end exit.txt
