#!/bin/sh
# The display dialog of a form field in a session played with real X input. Run in the
# test's folder, which holds the sample form EMPLOYEES.JFM, as
#   play_form_display.sh ORVEK X_PROBE   (under x_session.sh)
# The form opens in design mode; a double click on the name's field opens "EditDisplay";
# its background colour combo is opened by a click on its arrow (the colours show their
# samples), "Rot" is clicked in the list and the dialog left with OK: the field turns
# red. Leaves opened.png, dialog.png, dropped.png, chosen.png and exit.txt. The places are
# those of the window at 900 x 640.
X_PROBE=$2
. "$ORVEK_SOURCE_DIR/tests/support/x_play.sh"
play_start "^Orvek$" "$1" EMPLOYEES.JFM
step windowsize $WIN 900 640
"$X_PROBE" shot $WIN opened.png
step mousemove --window $WIN 170 130 click --repeat 2 --delay 80 1
"$X_PROBE" shot $WIN dialog.png
step mousemove --window $WIN 656 308 click 1
"$X_PROBE" shot $WIN dropped.png
step mousemove --window $WIN 520 358 click 1
step mousemove --window $WIN 497 435 click 1
"$X_PROBE" shot $WIN chosen.png
# Closing without saving (Nein).
"$X_PROBE" close $WIN
sleep 1
xdotool key n
play_end exit.txt
