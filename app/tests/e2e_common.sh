# Sourced by the end-to-end scripts that drive the real workbench under Xvfb.

# e2e_setup WIDTHxHEIGHT SCRIPT VELKO: runs SCRIPT again inside xvfb-run on a screen of that size
# (the first time), then makes the work directory $work with HOME and XDG_CONFIG_HOME in it; at
# exit velko ($pid, once started) is ended and $work removed.
e2e_setup() {
  if [ -z "${VELKO_E2E_INNER:-}" ]; then
    export VELKO_E2E_INNER=1
    exec xvfb-run -a -s "-screen 0 $1x24" "$2" "$3"
  fi
  work=$(mktemp -d)
  trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
  unset QT_QPA_PLATFORM
  mkdir -p "$HOME" "$XDG_CONFIG_HOME"
}

# Gives the window $window the keyboard focus: no window manager runs under Xvfb.
focus() {
  timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null || timeout 10 xdotool windowfocus "$window" || true
}

# file_has_line FILE LINE: waits up to five seconds until FILE holds the whole line LINE.
file_has_line() {
  for _ in $(seq 1 25); do
    grep -qxF "$2" "$1" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# Project -> Exit through the menu's mnemonics; fails (the script's `fail`) unless velko ($pid)
# ends within ten seconds with status 0.
exit_through_menu() {
  timeout 10 xdotool key --clearmodifiers alt+p
  sleep 0.5
  timeout 10 xdotool key --clearmodifiers x
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && fail "velko did not exit"
  wait "$pid" || fail "velko exited with an error"
}
