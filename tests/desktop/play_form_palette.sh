#!/bin/sh
# The form designer's tool palette in a session played with real X input. Run in the
# test's folder, which holds the sample form EMPLOYEES.JFM, as
#   play_form_palette.sh ORVEK X_PROBE   (under x_session.sh)
# The form opens in design mode with its palette at the form's bottom right; the data
# field tool is clicked in the palette and a field drawn by dragging on the form; the
# palette's caption is dragged and Escape pressed before the button goes up (it stays),
# then dragged again (it moves). Leaves opened.png, drawn.png, escaped.png, moved.png and
# exit.txt. The places are those of the window at 900 x 640.
X_PROBE=$2
. "$ORVEK_SOURCE_DIR/tests/support/x_play.sh"
play_start "^Orvek$" "$1" EMPLOYEES.JFM
step windowsize $WIN 900 640
"$X_PROBE" shot $WIN opened.png
# The object tools' first cell, "Daten&feld", then a field drawn below the frame.
step mousemove --window $WIN 335 115 click 1
step mousemove --window $WIN 30 314 mousedown 1
step mousemove --window $WIN 120 322
step mousemove --window $WIN 200 330
step mouseup 1
"$X_PROBE" shot $WIN drawn.png
# The palette's caption pressed and dragged; Escape leaves the palette where it was.
step mousemove --window $WIN 390 59 mousedown 1
step mousemove --window $WIN 500 200
step mousemove --window $WIN 600 400
step key Escape
step mouseup 1
"$X_PROBE" shot $WIN escaped.png
# Dragged again and let go: it moves by as much as the pointer did.
step mousemove --window $WIN 390 59 mousedown 1
step mousemove --window $WIN 500 200
step mousemove --window $WIN 610 380
step mouseup 1
"$X_PROBE" shot $WIN moved.png
# Closing: the drawn field is not saved (Nein).
"$X_PROBE" close $WIN
xdotool key n
play_end exit.txt
