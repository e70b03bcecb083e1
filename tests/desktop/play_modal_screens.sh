#!/bin/sh
# What the program's window shows while a modal dialog is up, in a session played with
# real X input. Run in the test's folder as
#   xvfb-run -a play_modal_screens.sh ORVEK X_PROBE
# Leaves result.png (an SQL document's result grid) and save.png (the same with its
# Save dialog up).
X_PROBE=$2
. "$ORVEK_SOURCE_DIR/tests/support/x_play.sh"
play_start "^Orvek$" "$1"
# Datei > Neu: the list of document types from its top; SQL is second.
new_document() {
  step key alt+d
  step key n
  step key Home
  [ "$1" -gt 0 ] && step key --repeat "$1" Down
  step key Return
  # Anmelden: the database offered first.
  step key Return
}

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
