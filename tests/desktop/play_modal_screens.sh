#!/bin/sh
# What the program's window shows while a modal dialog is up, in a session played with
# real X input. Run in the test's folder as
#   QUERY_FILE=PATH xvfb-run -a play_modal_screens.sh ORVEK X_PROBE
# Leaves empty.png (the frame as it starts), statistics.png (the query file opened, its
# statistics up), new_table.png (a new table's name asked for), result.png (an SQL
# document's result grid) and save.png (the same with its Save dialog up).
X_PROBE=$2
. "$ORVEK_SOURCE_DIR/tests/support/x_play.sh"
play_start "^Orvek$" "$1"
"$X_PROBE" shot $WIN empty.png
# Datei > Neu: the document type that many places down the list (Abfrage, SQL, Katalog,
# Tabelle).
new_document() {
  step key alt+d
  step key n
  step key Home
  [ "$1" -gt 0 ] && step key --repeat "$1" Down
  step key Return
  # Anmelden: the database offered first.
  step key Return
}

# Datei > Öffnen...: the query file (a query on EMPLOYEES); its statistics come before
# it runs.
step key alt+d
step key f
step type --delay 20 "$QUERY_FILE"
step key Return
"$X_PROBE" shot $WIN statistics.png
# Abbrechen, then Abbrechen again to leave the query.
step key Escape
step key Escape

# Datei > Neu > Tabelle asks for the new table's name.
new_document 3
"$X_PROBE" shot $WIN new_table.png
step key Escape

new_document 1
step type --delay 20 "SELECT * FROM EMPLOYEES;"
# SQL > SQL-Anweisung ausführen.
step key alt+s
step key Return
"$X_PROBE" shot $WIN result.png
# Datei > Speichern unter...
step key alt+d
step key s
"$X_PROBE" shot $WIN save.png
step key Escape
# Closing leaves the changed SQL text unsaved (Nein).
step key alt+F4
xdotool key n
play_end exit.txt
