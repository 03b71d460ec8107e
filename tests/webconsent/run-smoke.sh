#!/bin/sh
# Runs the web engine's smoke test on a virtual X display when there is no
# display; without xvfb-run the test program skips itself.
set -u
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1440x900x24" env QT_QPA_PLATFORM=xcb "$@"
fi
QT_QPA_PLATFORM=xcb exec "$@"
