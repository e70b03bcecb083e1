#!/bin/sh
# rptview in its desktop window under an X server: started on a report, found by its
# title, ended with Alt+F4. Run as
#   xvfb-run -a play_rptview.sh RPTVIEW REPORT TITLE
# in the test's folder; leaves title.txt (the window's title once it is TITLE, or as it
# was after 30 seconds), exit.txt (the exit status) and alive.txt when the program was
# still up after Alt+F4.
export ORVEK_BACKEND=sdl
"$1" "$2" &
pid=$!
win=$(timeout 30 xdotool search --sync --name "^Folioframe - " | head -1)
# The title follows the report's name once it is loaded; a busy machine may take a while.
for i in $(seq 60); do
  xdotool getwindowname "$win" > title.txt
  [ "$(cat title.txt)" = "$3" ] && break
  sleep 0.5
done
xdotool key --window "$win" alt+F4
for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
kill -0 $pid 2>/dev/null && { echo alive > alive.txt; kill -9 $pid; }
wait $pid
echo $? > exit.txt
