#!/bin/sh
# A user's session in the program's desktop window, under an X server without a window
# manager: x_probe plays the window manager, xclip another desktop program's clipboard.
# Run as (the server must outlive the first program for the second start)
#   xvfb-run -a -s '-noreset' play_desktop.sh ORVEK X_PROBE QUERY-FILE
# in the test's folder; leaves desktop.png (the window after it was resized), edit.txt
# (text pasted in from the desktop and copied back out), row.txt (a result row copied),
# title.txt (the window's title with the query maximised), asked.txt (the program was
# still up after the close request), exit.txt (its exit status), then scaled.png (the
# window of a second start at scale 2, resized) and exit2.txt.
export ORVEK_BACKEND=sdl
probe="$2"
# An input, then the window left to show its answer.
k() { xdotool "$@"; sleep 0.3; "$probe" settle $win; }
"$1" &
pid=$!
win=$(xdotool search --sync --name "^Orvek$" | head -1)
sleep 1
k windowsize $win 900 640
"$2" shot $win desktop.png
# Datei > Öffnen...: text from the desktop pasted into the file name, copied back out,
# then the query file typed over it.
k key alt+d
k key f
printf 'Grüße – 20 €' | xclip -selection clipboard
k key shift+Insert
k key Home shift+End ctrl+Insert
xclip -o -selection clipboard > edit.txt
k type --delay 20 "$3"
k key Return
# Each execution shows the query's statistics first: "Ausführen" has the focus.
k key Return
# The first row selected by its row heading, Bearbeiten > Kopieren.
k mousemove --window $win 12 86 click 1
k key alt+b
k key Return
xclip -o -selection clipboard > row.txt
# The query window's maximise button: the frame's title names it.
k mousemove --window $win 755 50 click 1
xdotool getwindowname $win > title.txt
# Abfrage > Keine Duplikate changes the query.
k key alt+f
k key p
k key Return
"$2" close $win
sleep 0.3
"$2" settle $win
if kill -0 $pid 2>/dev/null; then echo asked > asked.txt; fi
# Ja: save the change.
k key j
for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
kill -0 $pid 2>/dev/null && kill -9 $pid
wait $pid
echo $? > exit.txt

# Twice as large: the window shows each screen pixel as a 2 x 2 square.
ORVEK_SCALE=2 "$1" &
pid=$!
win=$(xdotool search --sync --name "^Orvek$" | head -1)
sleep 1
k windowsize $win 900 640
"$2" shot $win scaled.png
"$2" close $win
for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
kill -0 $pid 2>/dev/null && kill -9 $pid
wait $pid
echo $? > exit2.txt
