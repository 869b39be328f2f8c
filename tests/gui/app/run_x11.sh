#!/bin/sh
# Runs a test program on a virtual X server with trayer as the notification
# area host.
exec xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    trayer --edge top --align right --widthtype request --height 24 --SetDockType true >/dev/null 2>&1 &
    tray=$!
    QT_QPA_PLATFORM=xcb "$@"
    rc=$?
    kill $tray 2>/dev/null
    exit $rc
' run_x11 "$@"
