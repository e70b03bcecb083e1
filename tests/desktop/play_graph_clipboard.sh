#!/bin/sh
# A chart copied to the desktop's clipboard, in a session played with real X input. Run in
# the test's folder as
#   GRAPH_FILE=PATH play_graph_clipboard.sh ORVEK X_PROBE   (under x_session.sh)
# The graph file is opened (its source query opened and run with it), Ctrl+Insert copies
# the chart. Leaves targets.txt (what the clipboard's owner offers), clip.png (its
# image/png), window.png (the program's window with the chart) and exit.txt.
X_PROBE=$2
. "$ORVEK_SOURCE_DIR/tests/support/x_play.sh"
play_start "^Orvek$" "$1"
step windowsize $WIN 900 640
# Datei > Öffnen...: Grafikdatei as the type (the one starting with G), then the file.
step key alt+d
step key f
step key alt+t
step type G
step key alt+n
step type --delay 20 "$GRAPH_FILE"
step key Return
# It asks to open its source (OK); the query shows its statistics before it runs
# ("Ausführen" has the focus), then the graph, active, charts its rows.
step key Return
step key Return
step key ctrl+Insert
# The program serves the clipboard from its own thread: read it once it offers the image
# (at most 20 s).
for i in $(seq 200); do
  xclip -o -selection clipboard -t TARGETS > targets.txt 2>/dev/null
  grep -qx image/png targets.txt && break
  sleep 0.1
done
xclip -o -selection clipboard -t image/png > clip.png
"$X_PROBE" shot $WIN window.png
# Closing: the graph was only copied from, so nothing asks to be saved.
"$X_PROBE" close $WIN
play_end exit.txt
