"""A board's own tests, with RuVA as the test instrument.

The board under test writes a byte to its EEPROM over I2C (device 0x50,
register 0x10) and then reports it on its UART: "OK5\\n" after writing '5'.
The analyzer watches SCL and SDA on CH0 and CH1 and the UART's TX on CH3.

Here ruva-sim stands in for both the board and the instrument (its "board"
scene); on a bench, give the analyzer's port instead (RUVA_PORT=/dev/ttyUSB0)
and the same tests run against the real board.

    RUVA_CLI=build/ruva-cli RUVA_SIM=build/ruva-sim python3 -m pytest examples/
"""

import csv
import json
import os
import subprocess

import pytest

RUVA_CLI = os.environ.get("RUVA_CLI", "ruva-cli")
RUVA_SIM = os.environ.get("RUVA_SIM", "ruva-sim")
UART = "uart:rx=3:baudrate=10000:format=ascii"
EEPROM = 0x50


@pytest.fixture
def port():
    """The analyzer's port: RUVA_PORT, or a simulator started for the test."""
    if "RUVA_PORT" in os.environ:
        yield os.environ["RUVA_PORT"]
        return
    sim = subprocess.Popen([RUVA_SIM, "--scene", "board"], stdout=subprocess.PIPE, text=True)
    try:
        yield sim.stdout.readline().strip()  # it prints its device, then serves
    finally:
        sim.terminate()
        sim.wait(timeout=10)


def ruva(*args, timeout=60):
    """Runs ruva-cli; its exit status says what happened (ruva-cli --help)."""
    return subprocess.run([RUVA_CLI, *args], capture_output=True, text=True, timeout=timeout)


def capture(port, out, *condition):
    """Captures until the condition holds: the exit status, and one JSON object
    a capture (the file written, the capture number, whether it met the
    condition and the report line that matched)."""
    run = ruva("capture", "--port", port, *condition, "--max", "10", "--timeout", "5",
               "--format", "json", "-o", str(out))
    return run.returncode, [json.loads(line) for line in run.stdout.splitlines()], run.stderr


def eeprom_writes(capture_file):
    """(time in s, first byte) of each complete write to register 0x10 of the EEPROM."""
    report = json.loads(ruva("i2c", str(capture_file), "--format", "json").stdout)
    writes, message = [], []
    for event in report["events"]:
        if event["event"] in ("start", "restart"):
            message = []
        elif event["event"] == "stop":
            if (len(message) >= 3 and message[0]["address"] == EEPROM and message[1]["value"] == 0x10
                    and all(e["ack"] for e in message)):
                writes.append((message[0]["time_s"], message[2]["value"]))
            message = []
        elif (event["event"] == "address" and not event["value"] & 1) or event["event"] == "write":
            message.append(event)
    return writes


def uart_messages(capture_file):
    """(time in s, text) of each whole line the board sent on its UART."""
    run = ruva("decode", str(capture_file), "-P", UART, "-A", "uart=rx-data", "--csv")
    assert run.returncode == 0, run.stderr
    messages, text, start = [], "", None
    for row in csv.DictReader(run.stdout.splitlines()):
        if start is None:
            start = float(row["start_time"])
        if row["text"] == "[0A]":
            messages.append((start, text))
            text, start = "", None
        else:
            text += row["text"]
    return messages


def test_the_board_reports_the_byte_it_wrote(port, tmp_path):
    # The board writes and reports every 14 ms. At 20 us a sample the 2048
    # samples span 41 ms, so wherever a capture begins it holds a whole write
    # and the report after it (at 10 us, 20 ms, one capture in ten cuts both).
    status, captures, err = capture(port, tmp_path / "report.DAT", "--clock", "20 us",
                                    "--until", r"^uart-1: K$", "-P", UART, "--report", "i2c")
    assert status == 0, err
    last = captures[-1]
    assert last["met"] and last["line"] == "uart-1: K"
    assert last["channels"][:2] == ["SCL", "SDA"] and last["channels"][3] == "rx"

    writes = eeprom_writes(last["file"])
    messages = [(t, text) for t, text in uart_messages(last["file"]) if text.startswith("OK")]
    assert writes and messages, "the capture holds no whole report and its write"
    # Each report follows its write within a millisecond and names its byte.
    checked = 0
    for t, text in messages:
        before = [byte for w, byte in writes if t - 1e-3 <= w <= t]
        if before:
            assert text == "OK" + chr(before[-1])
            checked += 1
    assert checked >= 1


def test_the_board_never_nacks_its_eeprom(port, tmp_path):
    # 0x48 is not fitted and answers nobody; a NACK of 0x50 would be a fault.
    status, captures, err = capture(port, tmp_path / "nack.DAT",
                                    "--until", r"ADDRESS\[0\]\t160 A0 \d+  NACK")
    assert status == 1, "condition not met: the --max captures ran out"
    assert "not met in 10 captures" in err
    assert len(captures) == 10
    assert not any(c["met"] for c in captures)
    assert all(c["file"] is None and c["status_text"] == "D" for c in captures)
