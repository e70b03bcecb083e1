#!/bin/sh
# A user's session in the program's desktop window, under an X server without a window
# manager: x_probe plays the window manager. Run as
#   xvfb-run -a play_desktop.sh ORVEK X_PROBE QUERY-FILE
# in the test's folder; leaves desktop.png (the window after it was resized), asked.txt
# (the program was still up after the close request) and exit.txt (its exit status).
export ORVEK_BACKEND=sdl
"$1" &
pid=$!
win=$(xdotool search --sync --name "^Orvek$" | head -1)
sleep 1
xdotool windowsize $win 900 640
sleep 1.5
"$2" shot $win desktop.png
# Datei > Öffnen..., the query file, then Abfrage > Keine Duplikate changes it. Each
# execution shows the query's statistics first: "Ausführen" has the focus, Return runs it.
k() { xdotool "$@"; sleep 0.5; }
k key alt+d
k key f
k type --delay 20 "$3"
k key Return
sleep 1.5
k key Return
sleep 1.5
k key alt+f
k key p
sleep 1.5
k key Return
sleep 1.5
"$2" close $win
sleep 1.5
if kill -0 $pid 2>/dev/null; then echo asked > asked.txt; fi
# Ja: save the change.
k key j
for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
kill -0 $pid 2>/dev/null && kill -9 $pid
wait $pid
echo $? > exit.txt
