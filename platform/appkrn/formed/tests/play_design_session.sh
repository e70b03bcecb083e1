#!/bin/sh
# Plays the design session of design_desktop_test.cpp with real X input events on the
# SDL window, each step once the one before has landed. Run under an X server, in the
# test's folder: xvfb-run -a play_design_session.sh TEST-PROGRAM X_PROBE
X_PROBE=$2
. "$ORVEK_SOURCE_DIR/tests/support/x_play.sh"
play_start "^(Orvek|Form design)$" env ORVEK_FED_HOST=desktop "$1"
. ./points.sh
drag() {
  step mousemove --window $WIN $1 $2 mousedown 1
  step mousemove --window $WIN $3 $4
  step mousemove --window $WIN $5 $6 mouseup 1
}
step mousemove --window $WIN $A_X $A_Y click 1
step mousemove --window $WIN $B_X $B_Y keydown shift click 1 keyup shift
drag $A_X $A_Y $A_NUDGE_X $A_NUDGE_Y $A_TO_X $A_TO_Y
drag $HANDLE_X $HANDLE_Y $HANDLE_MID_X $HANDLE_MID_Y $HANDLE_TO_X $HANDLE_TO_Y
step mousemove --window $WIN $EMPTY_X $EMPTY_Y click 1
xdotool key alt+F4
play_end
