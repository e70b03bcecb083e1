#!/bin/sh
# A user's session in the program's desktop window, under an X server without a window
# manager: x_probe plays the window manager, xclip another desktop program's clipboard.
# Each step goes on once the one before has landed. Run as (the server must outlive the
# first program for the second start)
#   xvfb-run -a -s '-noreset' play_desktop.sh ORVEK X_PROBE QUERY-FILE
# in the test's folder; leaves desktop.png (the window after it was resized), edit.txt
# (text pasted in from the desktop and copied back out), row.txt (a result row copied),
# title.txt (the window's title with the query maximised), asked.txt (the program was
# still up, and waiting, after the close request), exit.txt (its exit status), then
# scaled.png (the window of a second start at scale 2, resized) and exit2.txt.
X_PROBE=$2
. "$ORVEK_SOURCE_DIR/tests/support/x_play.sh"
play_start "^Orvek$" "$1"
step windowsize $WIN 900 640
"$X_PROBE" shot $WIN desktop.png
# Datei > Öffnen...: text from the desktop pasted into the file name, copied back out,
# then the query file typed over it.
step key alt+d
step key f
text='Grüße – 20 €'
printf '%s' "$text" | xclip -selection clipboard
# xclip serves the text from the background: paste once it does.
for i in $(seq 100); do
  [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$text" ] && break
  sleep 0.1
done
step key shift+Insert
step key Home shift+End ctrl+Insert
xclip -o -selection clipboard > edit.txt
step type --delay 20 "$3"
step key Return
# Each execution shows the query's statistics first: "Ausführen" has the focus.
step key Return
# The first row selected by its row heading, Bearbeiten > Kopieren.
step mousemove --window $WIN 12 86 click 1
step key alt+b
step key Return
xclip -o -selection clipboard > row.txt
# The query window's maximise button: the frame's title names it.
step mousemove --window $WIN 755 50 click 1
xdotool getwindowname $WIN > title.txt
# Abfrage > Keine Duplikate changes the query.
step key alt+f
step key p
step key Return
"$X_PROBE" close $WIN
"$X_PROBE" sync $WIN && echo asked > asked.txt
# Ja: save the change.
xdotool key j
play_end exit.txt

# Twice as large: the window shows each screen pixel as a 2 x 2 square.
play_start "^Orvek$" env ORVEK_SCALE=2 "$1"
step windowsize $WIN 900 640
"$X_PROBE" shot $WIN scaled.png
"$X_PROBE" close $WIN
play_end exit2.txt
