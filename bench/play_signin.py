"""How the benchmarks sign in to swfhelper-play, whichever build prints the address.

The program prints http://127.0.0.1:PORT/#TOKEN and wants every request that reads or writes to
carry the header X-Swfhelper-Session: TOKEN. Builds before that printed
http://127.0.0.1:PORT/TOKEN/ and wanted the cookie swfhelper-PORT=TOKEN; both are read here, so
one run can measure an older build beside the current one.
"""
import re

ADDRESS = re.compile(r"http://127\.0\.0\.1:(\d+)/(?:#([0-9a-f]{32})|([0-9a-f]{32})/)")


def parse_address(line):
    """(port, token, headers) from a line holding the printed address, or None.

    headers: the sign-in and the Origin that a page of the program would send.
    """
    match = ADDRESS.search(line)
    if not match:
        return None
    port = int(match.group(1))
    headers = {"Origin": f"http://127.0.0.1:{port}"}
    if match.group(2):
        token = match.group(2)
        headers["X-Swfhelper-Session"] = token
    else:
        token = match.group(3)
        headers["Cookie"] = f"swfhelper-{port}={token}"
    return port, token, headers
