#!/bin/sh
# Plays the design session of design_desktop_test.cpp with real X input events on the
# SDL window. Run under an X server: xvfb-run -a play_design_session.sh TEST-PROGRAM
export ORVEK_BACKEND=sdl
ORVEK_FED_HOST=desktop "$1" &
pid=$!
win=$(xdotool search --sync --name "^Form design$" | head -1)
while [ ! -f points.sh ]; do sleep 0.1; done
. ./points.sh
sleep 0.5
k() { xdotool "$@"; sleep 0.3; }
drag() {
  k mousemove --window $win $1 $2 mousedown 1
  k mousemove --window $win $3 $4
  k mousemove --window $win $5 $6 mouseup 1
}
k mousemove --window $win $A_X $A_Y click 1
k mousemove --window $win $B_X $B_Y keydown shift click 1 keyup shift
drag $A_X $A_Y $A_NUDGE_X $A_NUDGE_Y $A_TO_X $A_TO_Y
drag $HANDLE_X $HANDLE_Y $HANDLE_MID_X $HANDLE_MID_Y $HANDLE_TO_X $HANDLE_TO_Y
k mousemove --window $win $EMPTY_X $EMPTY_Y click 1
k key alt+F4
wait $pid
