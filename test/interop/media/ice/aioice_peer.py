"""An aioice agent as the far end of the ICE interop tests, signalling over stdin and stdout.

It prints its user fragment and password, its candidates ("cand host port priority foundation")
and "end"; reads the same from stdin; connects; prints "connected <local host> <local port>
<remote host> <remote port> <role>" or "failed <error>"; with --hold it then keeps the
connection (answering and sending consent checks) and prints "alive 1" when consent held. It
keeps answering checks until its standard input ends.
Host addresses are only the one given: never the machine's own.
"""
import argparse
import asyncio
import sys

import aioice
from aioice import ice as aioice_ice


def say(line):
    print(line, flush=True)


async def readline():
    line = await asyncio.get_running_loop().run_in_executor(None, sys.stdin.readline)
    return line.strip()


async def run(args):
    conn = aioice.Connection(ice_controlling=args.role == "controlling", components=1, use_ipv6=False)
    if args.tie_breaker is not None:
        conn._tie_breaker = args.tie_breaker
    await conn.gather_candidates()
    say(f"{conn.local_username} {conn.local_password}")
    for c in conn.local_candidates:
        say(f"cand {c.host} {c.port} {c.priority} {c.foundation}")
    say("end")
    ufrag, pwd = (await readline()).split()
    conn.remote_username = ufrag
    conn.remote_password = pwd
    while True:
        line = await readline()
        if not line or line == "end":
            break
        _, host, port, priority, foundation = line.split()
        await conn.add_remote_candidate(
            aioice.Candidate(foundation, 1, "udp", int(priority), host, int(port), "host"))
    await conn.add_remote_candidate(None)
    try:
        await asyncio.wait_for(conn.connect(), args.timeout)
    except Exception as e:  # the test reads the outcome from the line
        say(f"failed {type(e).__name__}")
        await conn.close()
        return
    pair = conn._nominated[1]
    local = pair.protocol.local_candidate
    role = "controlling" if conn.ice_controlling else "controlled"
    say(f"connected {local.host} {local.port} {pair.remote_addr[0]} {pair.remote_addr[1]} {role}")
    if args.hold:
        await asyncio.sleep(args.hold)
        handle = conn._query_consent_handle
        say(f"alive {int(handle is not None and not handle.done())}")
    # Stays (answering) until the test is done with it: its standard input ends.
    await readline()
    await conn.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--addr", required=True)
    p.add_argument("--role", choices=["controlling", "controlled"], required=True)
    p.add_argument("--tie-breaker", type=int)
    p.add_argument("--never-nominate", action="store_true")
    p.add_argument("--hold", type=float, default=0)
    p.add_argument("--timeout", type=float, default=15)
    args = p.parse_args()
    aioice_ice.get_host_addresses = lambda use_ipv4, use_ipv6: [args.addr]
    if args.never_nominate:
        build = aioice.Connection.build_request
        aioice.Connection.build_request = lambda self, pair, nominate: build(self, pair, False)
    asyncio.run(run(args))


if __name__ == "__main__":
    main()
