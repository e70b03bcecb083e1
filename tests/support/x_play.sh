# Sourced by the play scripts that drive a program's SDL window with real X input
# (xdotool) under Xvfb. Each step goes on once the program has handled the one before
# and shown its answer (its idle answer, asked for with x_probe sync), so no step
# depends on how fast the machine is. The script sets X_PROBE first.
#   play_start PATTERN COMMAND...  starts the program with the idle answer on; returns
#                                  once its window (named PATTERN) is up and idle: PID, WIN
#   step XDOTOOL-ARGS...           a step, then the wait until it has landed
#   settle                         the wait alone (after input sent by other means)
#   play_end [FILE]                waits for the program to end (at most 60 s, then it
#                                  is killed); answers its exit status, written to FILE
# A step that gets no answer ends the play with status 1, saying which step it was.
export ORVEK_BACKEND=sdl ORVEK_IDLE_ANSWER=1
LAST="the start"

play_fail() {
  echo "play: $*" >&2
  kill "$PID" 2>/dev/null
  exit 1
}

play_start() {
  pattern=$1
  shift
  "$@" &
  PID=$!
  WIN=$(timeout 60 xdotool search --sync --name "$pattern" | head -1)
  [ -n "$WIN" ] || play_fail "no window named $pattern"
  settle
}

settle() {
  "$X_PROBE" sync "$WIN" || play_fail "no idle answer after $LAST"
}

step() {
  LAST="xdotool $*"
  xdotool "$@" || play_fail "$LAST failed"
  settle
}

play_end() {
  for i in $(seq 600); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$PID" 2>/dev/null && { echo "play: the program did not end within 60 s" >&2; kill -9 "$PID"; }
  wait "$PID"
  status=$?
  [ -n "$1" ] && echo $status > "$1"
  return $status
}
