#!/bin/sh
# While the host of sdl_input_test.cpp is busy: the focus goes to the desktop and back to
# its window, then a click, a wheel notch and a move away; then the host reads them and
# is closed. Run under an X server: xvfb-run -a play_sdl_input.sh TEST-PROGRAM X_PROBE
export ORVEK_BACKEND=sdl ORVEK_IDLE_ANSWER=1
ORVEK_SDL_INPUT_HOST=1 "$1" &
pid=$!
win=$(xdotool search --sync --name "^(Orvek|Input)$" | head -1)
while [ ! -f points.sh ]; do sleep 0.1; done
. ./points.sh
root=$(xdotool search --maxdepth 0 --name "")
xdotool windowfocus $root windowfocus $win \
  mousemove --window $win $CLICK_X $CLICK_Y click 1 click 5 mousemove --window $win $AWAY_X $AWAY_Y
touch sent
"$2" sync $win || { kill $pid; exit 1; }
"$2" close $win
wait $pid
