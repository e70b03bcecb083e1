#!/bin/sh
# Plays the sample host's session (the same steps as its ORVEK_MDIHOST_SCRIPT) with real
# X input events on the SDL window, each step once the one before has landed. Run under
# an X server, in the test's folder: xvfb-run -a play_session.sh BIN X_PROBE
X_PROBE=$2
. "$ORVEK_SOURCE_DIR/tests/support/x_play.sh"
play_start "^(Orvek|MDI Host)$" "$1"
step key ctrl+t
step mousemove --window $WIN 14 30 click 1
step mousemove --window $WIN 20 69 click 1
step mousemove --window $WIN 100 150 click 1
step key ctrl+o
step key End
for i in 1 2 3 4 5 6 7 8; do xdotool key BackSpace; done
settle
step type --delay 50 sample.txt
step key Return
step key alt+w
step key t
xdotool key alt+F4
play_end
