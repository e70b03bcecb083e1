#!/bin/sh
# The form designer's tool palette in a session played with real X input. Run in the
# test's folder, which holds the sample form EMPLOYEES.JFM, as
#   play_form_palette.sh ORVEK X_PROBE   (under x_session.sh)
# The form opens in design mode with its palette at the form's bottom right; the data
# field tool is clicked in the palette and a field drawn by dragging on the form; the
# palette's caption is dragged and Escape pressed before the button goes up (it stays),
# then dragged again (it moves). Then two fields are marked (the second with Shift) and
# moved by a drag, copied (Ctrl+Insert) and pasted (Shift+Insert: the copies follow the
# pointer and drop at the click), the paste undone (Alt+Backspace), and a field dragged
# with Ctrl into a second form, EMPTABLE.JFM (also in the folder), which copies it. Leaves
# opened.png, drawn.png, escaped.png, moved.png, marked.png, dragged.png, pasted.png,
# undone.png, copied.png and exit.txt. The places are those of the window at 900 x 640.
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
# The number's field marked alone, the name's added with Shift; both dragged right.
step mousemove --window $WIN 170 107 click 1
step keydown shift
step mousemove --window $WIN 170 130 click 1
step keyup shift
"$X_PROBE" shot $WIN marked.png
step mousemove --window $WIN 170 107 mousedown 1
step mousemove --window $WIN 200 107
step mousemove --window $WIN 230 107
step mouseup 1
"$X_PROBE" shot $WIN dragged.png
# Copied and pasted: the copies follow the pointer and drop where it clicks; Alt+Backspace
# takes the paste back.
step key ctrl+Insert
step key shift+Insert
step mousemove --window $WIN 300 240
step mousemove --window $WIN 310 250
step click 1
"$X_PROBE" shot $WIN pasted.png
step key alt+BackSpace
"$X_PROBE" shot $WIN undone.png
# A second form, EMPTABLE, opened (Datei > Öffnen..., the form type) and the two tiled;
# the number's field dragged into it with Ctrl copies it there.
step key alt+d
step key f
step key alt+t
step type F
step key alt+n
step type --delay 20 "$PWD/EMPTABLE.JFM"
step key Return
step key alt+f
step key n
# Marked by a click away from where the drag starts: two presses at one place would be a
# double click, which opens the field's display dialog.
step mousemove --window $WIN 240 107 click 1
step keydown ctrl
step mousemove --window $WIN 230 107 mousedown 1
step mousemove --window $WIN 400 300
step mousemove --window $WIN 750 450
step mouseup 1
step keyup ctrl
"$X_PROBE" shot $WIN copied.png
# Closing: neither form is saved (Nein, twice).
"$X_PROBE" close $WIN
sleep 1
xdotool key n
sleep 1
xdotool key n
play_end exit.txt
