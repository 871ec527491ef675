"""The Dask scheduler of the command-line tools: reached within a few seconds or refused with
a message that says so."""

import contextlib
import logging

from .arguments import Error

# How long a scheduler may take to answer before it counts as unreachable.
CONNECT_SECONDS = 5


def connect(address, seconds=CONNECT_SECONDS):
    """A dask.distributed Client of the scheduler at `address` (tcp://HOST:PORT); pexa.Error
    when Dask is missing or the scheduler does not answer within `seconds`."""
    try:
        from distributed import Client
    except ImportError:
        raise Error("--scheduler needs Dask's distributed package (python3-distributed)") \
            from None
    # A tool's failure is one line of its own: the event loop's and the client's reports of
    # futures left when it stops (a task that failed, a close that timed out) are not shown.
    for name in ("asyncio", "distributed.client"):
        logging.getLogger(name).setLevel(logging.CRITICAL)
    try:
        return Client(address, timeout=seconds)
    except (OSError, TimeoutError, ValueError) as e:
        raise Error(f"cannot reach the scheduler {address} within {seconds} s: {e}") from None


@contextlib.contextmanager
def client_of(address):
    """For a with block: the Client of the scheduler at `address` (connect), closed when the
    block ends; None, the work staying on this machine, when there is no address."""
    if not address:
        yield None
        return
    client = connect(address)
    try:
        yield client
    finally:
        client.close()
