#!/bin/sh
# Plays the sample host's session (the same steps as its ORVEK_MDIHOST_SCRIPT) with real
# X input events on the SDL window. Run under an X server: xvfb-run -a play_session.sh BIN
export ORVEK_BACKEND=sdl
"$1" &
pid=$!
win=$(xdotool search --sync --name "^(Orvek|MDI Host)$" | head -1)
sleep 0.5
k() { xdotool "$@"; sleep 0.3; }
k key ctrl+t
k mousemove --window $win 14 30 click 1
k mousemove --window $win 20 69 click 1
k mousemove --window $win 100 150 click 1
k key ctrl+o
sleep 0.3
k key End
for i in 1 2 3 4 5 6 7 8; do xdotool key BackSpace; done
k type --delay 50 sample.txt
k key Return
k key alt+w
k key t
k key alt+F4
wait $pid
