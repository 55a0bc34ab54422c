"""Two aioice agents in one process connecting over loopback (127.0.0.2 controlling, 127.0.0.3
controlled), once per "go" line on stdin; prints the seconds from the start (agents created,
candidates gathered) to both connected. Host addresses are only these two.
"""
import asyncio
import sys
import time

import aioice
from aioice import ice as aioice_ice

address = ["127.0.0.2"]
aioice_ice.get_host_addresses = lambda use_ipv4, use_ipv6: [address[0]]


async def once():
    start = time.perf_counter()
    agents = []
    for host, controlling in (("127.0.0.2", True), ("127.0.0.3", False)):
        address[0] = host
        conn = aioice.Connection(ice_controlling=controlling, components=1, use_ipv6=False)
        await conn.gather_candidates()
        agents.append(conn)
    a, b = agents
    for x, y in ((a, b), (b, a)):
        x.remote_username = y.local_username
        x.remote_password = y.local_password
        for c in y.local_candidates:
            await x.add_remote_candidate(c)
        await x.add_remote_candidate(None)
    await asyncio.gather(a.connect(), b.connect())
    elapsed = time.perf_counter() - start
    await a.close()
    await b.close()
    return elapsed


async def main():
    loop = asyncio.get_running_loop()
    while True:
        line = await loop.run_in_executor(None, sys.stdin.readline)
        if line.strip() != "go":
            return
        print(f"{await once():.6f}", flush=True)


asyncio.run(main())
