#!/bin/sh
# Plan mode of the form designer in a session played with real X input. Run in the
# test's folder, which holds the sample form DEPTEMP.JFM (DEPARTMENTS with its dependent
# EMPLOYEES), as
#   play_plan_mode.sh ORVEK X_PROBE   (under x_session.sh)
# Ansicht > Plan shows the plan with its palette; the palette is moved aside by its
# caption, ORDERS dragged from its table list onto the plan (added as a dependent and
# joined), MANAGER chosen in the drop-down list of the dependent EMPLOYEES' pair,
# EMPLOYEES' title dragged onto the master's (the question whether it becomes the master,
# answered OK), the ORDERS box dragged onto the palette's list (removed after the
# question), and the document window narrowed and lowered by its borders until the plan
# scrolls. Leaves added.png, chosen.png, promote.png, promoted.png, removed.png,
# narrowed.png and exit.txt. The places are those of the window at 900 x 640.
X_PROBE=$2
. "$ORVEK_SOURCE_DIR/tests/support/x_play.sh"
play_start "^Orvek$" "$1" DEPTEMP.JFM
step windowsize $WIN 900 640
step key alt+a
step key p
# The palette by its caption to the right of the document.
step mousemove --window $WIN 400 184 mousedown 1
step mousemove --window $WIN 500 184
step mousemove --window $WIN 700 184
step mouseup 1
# ORDERS (the list's fifth name) dropped on the plan's empty left part.
step mousemove --window $WIN 680 272 mousedown 1
step mousemove --window $WIN 600 280
step mousemove --window $WIN 100 280
step mouseup 1
"$X_PROBE" shot $WIN added.png
# EMPLOYEES' drop-down opened by one click (the frame is activated by it, the palette was
# active) and the list's second column chosen.
step mousemove --window $WIN 190 204 click 1
step mousemove --window $WIN 130 231 click 1
"$X_PROBE" shot $WIN chosen.png
# EMPLOYEES' title onto the master's title: asked first, then the master.
step mousemove --window $WIN 145 185 mousedown 1
step mousemove --window $WIN 180 154
step mousemove --window $WIN 222 129
step mouseup 1
"$X_PROBE" shot $WIN promote.png
step key Return
"$X_PROBE" shot $WIN promoted.png
# The ORDERS box onto the palette's list: asked first, then removed.
step mousemove --window $WIN 316 201 mousedown 1
step mousemove --window $WIN 500 220
step mousemove --window $WIN 690 260
step mouseup 1
step key Return
"$X_PROBE" shot $WIN removed.png
# The document window's right border, then its bottom border, dragged in.
step mousemove --window $WIN 459 200 mousedown 1
step mousemove --window $WIN 300 200
step mousemove --window $WIN 190 200
step mouseup 1
step mousemove --window $WIN 100 337 mousedown 1
step mousemove --window $WIN 100 260
step mousemove --window $WIN 100 200
step mouseup 1
"$X_PROBE" shot $WIN narrowed.png
# Closing: the changed plan is not saved (Nein).
"$X_PROBE" close $WIN
sleep 1
xdotool key n
play_end exit.txt
