#!/bin/sh
# Plays the result-table session (the same steps as the scripted one in
# table_sdl_session_test.cpp) with real X input events on the SDL window, each step once
# the one before has landed. Run under an X server, in the test's folder:
#   xvfb-run -a play_table_session.sh TEST-PROGRAM X_PROBE
X_PROBE=$2
. "$ORVEK_SOURCE_DIR/tests/support/x_play.sh"
play_start "^(Orvek|Result table)$" env ORVEK_TABLE_HOST=desktop "$1"
. ./points.sh
step mousemove --window $WIN $CELL0_X $CELL0_Y click 1
step click --repeat 3 --delay 100 5
step mousemove --window $WIN $CELL1_X $CELL1_Y click 1
step type --delay 50 hello
step key Return
step key ctrl+z
step key ctrl+z
step type --delay 50 bad
step key Return
step key Escape
step key shift+Down
step key Next
step key End
step key F2
step key ctrl+End
step type --delay 50 " ok"
step key Escape
xdotool key alt+F4
play_end
