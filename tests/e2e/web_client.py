#!/usr/bin/python3
"""A browser's call on the board's web listener, for the tests.

Usage: web_client.py PORT [ORIGIN]
Prints "[open]" once the WebSocket is open, then what the board sends as it
comes, and "[closed CODE REASON]" at the end ("[refused ...]" or
"[failed ...]" when it never opened). Each line typed goes to the board with
a CR; "!size C R" sends a terminal size, "!big N" one binary frame of N bytes,
"!quit" leaves the page.
"""
import asyncio
import sys

import websockets


async def call(port, origin):
    try:
        async with websockets.connect(f"ws://127.0.0.1:{port}/", subprotocols=["veko"], origin=origin,
                                      max_size=None, open_timeout=20) as ws:
            print("[open]", flush=True)
            loop = asyncio.get_running_loop()
            reader = asyncio.StreamReader()
            await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)

            async def keys():
                while True:
                    line = await reader.readline()
                    if not line:
                        return
                    text = line.decode("utf-8", "replace").rstrip("\r\n")
                    if text.startswith("!size "):
                        await ws.send("size " + text[6:])
                    elif text.startswith("!big "):
                        await ws.send(b"x" * int(text[5:]))
                    elif text == "!quit":
                        await ws.close()
                        return
                    else:
                        await ws.send((text + "\r").encode("utf-8"))

            typing = asyncio.create_task(keys())
            try:
                async for message in ws:
                    data = message if isinstance(message, bytes) else message.encode("utf-8")
                    sys.stdout.buffer.write(data)
                    sys.stdout.flush()
            except websockets.ConnectionClosed:
                pass
            typing.cancel()
            print(f"\n[closed {ws.close_code} {ws.close_reason}]", flush=True)
    except websockets.InvalidStatusCode as refused:
        print(f"[refused {refused.status_code}]", flush=True)
    except Exception as failure:  # the tests read what happened from the output
        print(f"[failed {type(failure).__name__}]", flush=True)


def main():
    port = int(sys.argv[1])
    origin = sys.argv[2] if len(sys.argv) > 2 else f"http://127.0.0.1:{port}"
    asyncio.run(call(port, origin))


if __name__ == "__main__":
    main()
