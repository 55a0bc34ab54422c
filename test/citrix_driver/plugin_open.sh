#!/bin/sh
# The launcher's "open -a" in the tests: starts the plug-in double in the background and returns
# once it is listed as running. Reads PEER_SOCKET, PEER_PIDFILE and PEER_LOG.
/usr/bin/python3 "$(dirname "$0")/plugin_peer.py" "$PEER_SOCKET" "$PEER_PIDFILE" "$PEER_LOG" wait </dev/null >/dev/null 2>&1 &
i=0
while [ ! -f "$PEER_PIDFILE" ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i + 1)); done
