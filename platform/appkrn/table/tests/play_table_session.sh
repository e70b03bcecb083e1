#!/bin/sh
# Plays the result-table session (the same steps as the scripted one in
# table_sdl_session_test.cpp) with real X input events on the SDL window.
# Run under an X server: xvfb-run -a play_table_session.sh TEST-PROGRAM
export ORVEK_BACKEND=sdl
ORVEK_TABLE_HOST=desktop "$1" &
pid=$!
win=$(xdotool search --sync --name "^(Orvek|Result table)$" | head -1)
while [ ! -f points.sh ]; do sleep 0.1; done
. ./points.sh
sleep 0.5
k() { xdotool "$@"; sleep 0.3; }
k mousemove --window $win $CELL0_X $CELL0_Y click 1
k click --repeat 3 --delay 100 5
k mousemove --window $win $CELL1_X $CELL1_Y click 1
k type --delay 50 hello
k key Return
k key ctrl+z
k key ctrl+z
k type --delay 50 bad
k key Return
k key Escape
k key shift+Down
k key Next
k key End
k key F2
k key ctrl+End
k type --delay 50 " ok"
k key Escape
k key alt+F4
wait $pid
