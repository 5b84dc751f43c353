#!/usr/bin/env python3
"""Runs the namespace test binary and passes its exit code on, with one
exception: a test that failed after a peer ended on its own failed assertion
(a line starting with the marker below, printed by netns::Process) is run
once more, alone. gmediarender has such an assertion in its LastChange
collector, which a race between its player and action threads trips; the
connection it had open then closes without an answer. Any other failure, and
a second failure of the same test, fail the run.

  run-suite.py <test binary> [arguments]
"""
import re
import subprocess
import sys

MARKER = "netns: peer aborted on its own assertion: "
RUN = re.compile(r"^\[ RUN      \] (\S+)$")
FAILED = re.compile(r"^\[  FAILED  \] (\S+) \(\d+ ms\)$")


def run(command):
    """Runs the binary, echoing its output; gives its exit code, the tests that
    failed and those during which a peer aborted."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    current = None
    failed, aborted = [], set()
    for line in process.stdout:
        sys.stdout.write(line)
        sys.stdout.flush()
        text = line.rstrip("\n")
        m = RUN.match(text)
        if m:
            current = m.group(1)
            continue
        m = FAILED.match(text)
        if m:
            failed.append(m.group(1))
            continue
        if text.startswith(MARKER) and current is not None:
            aborted.add(current)
    return process.wait(), failed, aborted


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    command = sys.argv[1:]
    code, failed, aborted = run(command)
    if code == 0 or not failed:
        return code
    again = [name for name in failed if name in aborted]
    if len(again) != len(failed):
        return code
    print(f"run-suite: {', '.join(again)} failed after a peer aborted on its own assertion; "
          "running them once more", flush=True)
    code, failed, _ = run(command + ["--gtest_filter=" + ":".join(again)])
    return code


if __name__ == "__main__":
    sys.exit(main())
