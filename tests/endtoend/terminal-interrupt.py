#!/usr/bin/env python3
"""Ctrl-C at the terminal front end: the application, started on a terminal as
README's run command starts it, stops through "terminate:" (exit status 0) and
leaves the terminal as it found it (echo and line editing back on).

    terminal-interrupt.py <pontaro binary> <build folder>
"""
import os
import pty
import select
import shutil
import sys
import tempfile
import termios
import time


# What ctest takes as a skip (SKIP_RETURN_CODE in CMakeLists.txt).
SKIPPED = 77


def main():
    binary, build = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp()
    try:
        env = dict(os.environ)
        for name in ('PONTARO_USB_SIM', 'PONTARO_USB_SIM_PPM'):
            env.pop(name, None)
        env.update(XDG_DATA_HOME=os.path.join(work, 'data'), XDG_CONFIG_HOME=os.path.join(work, 'config'),
                   NDI_RUNTIME_DIR_V3=os.path.join(build, 'ndi-runtime', 'standin'), PONTARO_NDI_SIM_RECEIVERS='1',
                   PONTARO_NDI_SIM_OUTPUT=os.path.join(work, 'out'), TERM='xterm')
        try:
            pid, fd = pty.fork()
        except OSError as error:
            # A machine without terminals (no /dev/pts): nothing to test here.
            print('SKIPPED: this test needs a terminal, and none could be opened (%s)' % error)
            return SKIPPED
        if pid == 0:
            os.execve(binary, [binary], env)
        before = termios.tcgetattr(fd)
        output = b''
        deadline = time.time() + 30
        # The front end has drawn its status line: it has the terminal now.
        while b'Pontaro [' not in output and time.time() < deadline:
            if select.select([fd], [], [], 0.5)[0]:
                try:
                    output += os.read(fd, 65536)
                except OSError:
                    break
        if b'Pontaro [' not in output:
            print('FAILED: the front end never drew its status line')
            os.kill(pid, 9)
            return 1
        raw = termios.tcgetattr(fd)
        if raw[3] & termios.ECHO:
            print('FAILED: the front end did not take the terminal (echo still on)')
        time.sleep(1.0)
        os.write(fd, b'\x03')
        status = None
        deadline = time.time() + 20
        while status is None and time.time() < deadline:
            if select.select([fd], [], [], 0.2)[0]:
                try:
                    os.read(fd, 65536)
                except OSError:
                    pass
            done, code = os.waitpid(pid, os.WNOHANG)
            if done:
                status = code
        if status is None:
            print('FAILED: still running 20 s after Ctrl-C')
            os.kill(pid, 9)
            return 1
        after = termios.tcgetattr(fd)
        failed = False
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            print('FAILED: Ctrl-C ended the program with status %r' % status)
            failed = True
        for flag, name in ((termios.ECHO, 'echo'), (termios.ICANON, 'line editing')):
            if (after[3] & flag) != (before[3] & flag):
                print('FAILED: the terminal was left with %s %s' % (name, 'off' if before[3] & flag else 'on'))
                failed = True
        if not failed:
            print('PASSED: Ctrl-C stopped the program with status 0 and the terminal is as it was')
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
