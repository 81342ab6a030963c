import time

PATIENCE = 120  # Seconds; only a failing test ever waits this long.


def wait_until(condition, what="the condition"):
    """Polls until `condition` gives something true, and returns that."""
    value = wait_at_most(PATIENCE, condition)
    assert value, f"timed out waiting for {what}"
    return value


def wait_at_most(seconds: float, condition):
    """Polls until `condition` gives something true or the time is up, and returns its last value."""
    deadline = time.monotonic() + seconds
    while not (value := condition()) and time.monotonic() < deadline:
        time.sleep(0.02)
    return value
