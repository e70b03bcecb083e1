#!/bin/sh
# rptview under an X server running a script that opens a menu from the keyboard; the
# keys inside the open menu come from the X server as a user's do: Down to the next
# item, F1, then Escape to leave the menu bar. Run as
#   xvfb-run -a play_menu_help.sh RPTVIEW SCRIPT REPORT TITLE
# in the test's folder; leaves exit.txt (rptview's exit status).
export ORVEK_BACKEND=sdl
"$1" --script "$2" "$3" 2>err.txt &
pid=$!
win=$(timeout 30 xdotool search --sync --name "^Folioframe - " | head -1)
# The script opens the menu once the report is in, which the title shows; a busy machine
# may take a while.
for i in $(seq 60); do
  [ "$(xdotool getwindowname "$win")" = "$4" ] && break
  sleep 0.5
done
sleep 2
xdotool key --window "$win" Down
sleep 1
xdotool key --window "$win" F1
sleep 1
xdotool key --window "$win" Escape
wait $pid
echo $? > exit.txt
