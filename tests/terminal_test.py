#!/usr/bin/env python3
"""The key read in a real terminal: no echo, no Enter, one key press per read, and the
terminal's settings back as they were however the program ends.

Usage: terminal_test.py PATH_TO_ZGNIOTEK PATH_TO_SHIM

PATH_TO_SHIM is the library of tests/podmiana_wywolan.cpp, which stops the program at a
chosen moment.
"""

import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

ZGNIOTEK = ""
SHIM = ""

MENU = b"\tZgniotek\r\n\r\n1. Kompresuj\r\n2. Dekompresuj\r\n\r\n"
PROMPT = b"Wcisnij dowolny klawisz, aby zakonczyc."
ARROW_UP = b"\x1b[A"
# Seconds to wait for the program to show something or to end: long, since on a busy machine
# a run may wait for a processor, and a wait costs nothing when all is well.
WAIT = 60.0


class Session:
    """The program on a new pseudo-terminal that is its controlling terminal."""

    def __init__(self, directory, command=None, environment=None, stderr=None, columns=80):
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        self.before = termios.tcgetattr(self.slave)
        self.output = b""

        def take_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen(
            command or [ZGNIOTEK], cwd=directory, stdin=self.slave, stdout=self.slave,
            stderr=stderr or self.slave, preexec_fn=take_terminal, env=environment)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)

    def send(self, data):
        os.write(self.master, data)

    def read_until(self, marker):
        """Everything shown so far, once it ends with `marker`."""
        deadline = time.monotonic() + WAIT
        while not self.output.endswith(marker):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"never showed {marker!r}; showed {self.output!r}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                self.output += os.read(self.master, 4096)
        return self.output

    def still_waiting(self, seconds=0.5):
        try:
            self.process.wait(timeout=seconds)
            return False
        except subprocess.TimeoutExpired:
            return True

    def end(self):
        """The exit status, once the program has ended; what it showed last is read too."""
        status = self.process.wait(timeout=WAIT)
        while select.select([self.master], [], [], 0.1)[0]:
            try:
                self.output += os.read(self.master, 4096)
            except OSError:
                break
        return status

    def settings(self):
        return termios.tcgetattr(self.slave)

    def wait_until_queued(self, count):
        """Waits until the terminal's input queue holds `count` bytes: a write to the master
        reaches the queue a moment later, on a thread of the kernel's own."""
        deadline = time.monotonic() + WAIT
        while True:
            waiting = fcntl.ioctl(self.slave, termios.FIONREAD, struct.pack("i", 0))
            if struct.unpack("i", waiting)[0] >= count:
                return
            if time.monotonic() > deadline:
                raise AssertionError("the key never reached the terminal's input queue")
            time.sleep(0.001)


def screen(output):
    """The lines a terminal shows after `output`: a carriage return goes back to the start of
    the line, and what follows writes over it."""
    lines = [[]]
    column = 0
    for byte in output:
        if byte == ord("\r"):
            column = 0
        elif byte == ord("\n"):
            lines.append([])
        else:
            line = lines[-1]
            line.extend(b" " * (column + 1 - len(line)))
            line[column] = byte
            column += 1
    return [bytes(line).rstrip() for line in lines]


def feed_slowly(path, chunks, pause):
    """Writes `chunks` to the pipe `path` with `pause` seconds after each, on a thread of its
    own; returns the thread."""
    def write():
        with open(path, "wb") as f:
            for chunk in chunks:
                f.write(chunk)
                f.flush()
                time.sleep(pause)
    thread = threading.Thread(target=write)
    thread.start()
    return thread


class ShellSession(Session):
    """An interactive sh with job control on a new pseudo-terminal, which runs the program as
    a job, so that Ctrl+Z stops it and fg brings it back."""

    def __init__(self, directory):
        super().__init__(directory, ["sh", "-i"], dict(os.environ, PS1="$ ", ENV=""))
        self.read_until(b"$ ")

    def settle(self):
        """Waits until the program has the terminal in its key mode: after it starts, or once
        fg has let it go on."""
        deadline = time.monotonic() + WAIT
        while self.settings()[3] & (termios.ECHO | termios.ICANON) != 0:
            if time.monotonic() > deadline:
                raise AssertionError("the program never took the terminal's key mode")
            time.sleep(0.001)


class KeyRead(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.write("plik_do_kompresji.txt", b"abracadabra\n")
        self.session = Session(self.directory.name)
        self.addCleanup(self.directory.cleanup)
        self.addCleanup(self.session.close)

    def write(self, name, content):
        with open(os.path.join(self.directory.name, name), "wb") as f:
            f.write(content)

    def write_pair(self):
        """The compressed file and the dictionary of abracadabra and a line feed."""
        self.write("plik_po_kompresji.txt", b"0100110011100111101001100101\n")
        self.write("slownik.txt", b"a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n")

    def file(self, name):
        with open(os.path.join(self.directory.name, name), "rb") as f:
            return f.read()

    def test_key_without_enter_or_echo_and_files_complete_at_prompt(self):
        s = self.session
        s.read_until(MENU)
        lflag = s.settings()[3]
        self.assertEqual(lflag & (termios.ECHO | termios.ICANON), 0, "terminal not in key mode")

        s.send(b"1")  # no Enter
        shown = s.read_until(PROMPT)
        self.assertEqual(
            shown,
            MENU + b"97: 5\r\n98: 2\r\n114: 2\r\n99: 1\r\n100: 1\r\n10: 1\r\n\r\n"
            b"97: 0\r\n98: 100\r\n114: 110\r\n99: 1110\r\n100: 1111\r\n10: 101\r\n" + PROMPT)
        # The program still waits for its last key, and both files are already whole.
        self.assertTrue(s.still_waiting(0.2))
        self.assertEqual(self.file("plik_po_kompresji.txt"), b"0100110011100111101001100101\n")
        self.assertEqual(self.file("slownik.txt"), b"a 0\nb 100\nr 110\nc 1110\nd 1111\n 101\n")

        s.send(b"q")
        self.assertEqual(s.end(), 0)
        # Not echoed; the line ends, so that the shell's prompt starts a line of its own.
        self.assertEqual(s.output, shown + b"\r\n", "the closing key was echoed")
        self.assertEqual(s.settings(), s.before)

    def test_decompression_shows_nothing_and_file_complete_at_prompt(self):
        self.write_pair()
        s = self.session
        s.read_until(MENU)
        s.send(b"2")
        self.assertEqual(s.read_until(PROMPT), MENU + PROMPT)
        self.assertTrue(s.still_waiting(0.2))
        self.assertEqual(self.file("plik_po_dekompresji.txt"), b"abracadabra\n")
        s.send(b"2")
        self.assertEqual(s.end(), 0)
        self.assertEqual(s.output, MENU + PROMPT + b"\r\n")

    def test_arrow_is_one_key_press(self):
        s = self.session
        s.read_until(MENU)
        s.send(ARROW_UP)
        self.assertEqual(s.read_until(PROMPT), MENU + PROMPT)
        # The arrow's other bytes were not taken as the closing key.
        self.assertTrue(s.still_waiting(), "the arrow counted as two key presses")
        s.send(ARROW_UP)
        self.assertEqual(s.end(), 0)
        self.assertEqual(s.settings(), s.before)
        self.assertEqual(os.listdir(self.directory.name), ["plik_do_kompresji.txt"])

    def test_keys_typed_after_the_closing_key_are_not_left_for_the_shell(self):
        s = self.session
        s.read_until(MENU)
        s.send(ARROW_UP)
        s.read_until(PROMPT)
        s.send(b"qls\n")  # the closing key and a command typed ahead of the shell's prompt
        self.assertEqual(s.end(), 0)
        waiting = fcntl.ioctl(s.slave, termios.FIONREAD, struct.pack("i", 0))
        self.assertEqual(struct.unpack("i", waiting)[0], 0, "type-ahead left in the input queue")

    def test_keys_pressed_during_an_operation_do_not_answer_the_closing_prompt(self):
        # A compressed file that arrives slowly through a pipe keeps the decompression busy
        # while a key is pressed.
        self.write("slownik.txt", b"a 0\nb 1\n")
        pipe = os.path.join(self.directory.name, "plik_po_kompresji.txt")
        os.mkfifo(pipe)
        s = self.session
        s.read_until(MENU)
        s.send(b"2")
        with open(pipe, "wb") as f:
            f.write(b"0101\n")
            f.flush()
            # Pressed while the program still reads: it cannot end before the pipe does, and
            # the pipe ends once the key is in the terminal's queue.
            s.send(b"x")
            s.wait_until_queued(1)
        self.assertEqual(s.read_until(PROMPT), MENU + PROMPT)
        self.assertTrue(s.still_waiting(), "a key pressed earlier answered the closing prompt")
        s.send(b"q")
        self.assertEqual(s.end(), 0)
        self.assertEqual(self.file("plik_po_dekompresji.txt"), b"abab")

    def slow_decompression(self):
        """A dictionary of two one-bit codes and a compressed file of 8.8 MB that arrives
        through a pipe over about 1.6 s, which the decoder reads in blocks of 1 MiB."""
        self.write("slownik.txt", b"a 0\nb 1\n")
        pipe = os.path.join(self.directory.name, "plik_po_kompresji.txt")
        os.mkfifo(pipe)
        return pipe, [(b"0101" * 250 + b"\n") * 1100] * 8

    def test_progress_shown_on_a_slow_run_and_gone_from_the_final_screen(self):
        pipe, chunks = self.slow_decompression()
        s = self.session
        s.read_until(MENU)
        s.send(b"2")
        writer = feed_slowly(pipe, chunks, 0.2)
        shown = s.read_until(PROMPT)
        writer.join()
        self.assertIn(b"Dekodowanie pliku plik_po_kompresji.txt: ", shown)
        self.assertIn(b" MB/s)", shown)
        self.assertEqual(screen(shown), screen(MENU + PROMPT))
        s.send(b"q")
        self.assertEqual(s.end(), 0)
        self.assertEqual(len(self.file("plik_po_dekompresji.txt")), 8 * 1100 * 1000)

    def test_progress_fits_a_narrow_terminal(self):
        # In 40 columns every status line keeps within 39, so that none wraps to a line
        # that a carriage return could not take back.
        pipe, chunks = self.slow_decompression()
        s = Session(self.directory.name, columns=40)
        self.addCleanup(s.close)
        s.read_until(MENU)
        s.send(b"2")
        writer = feed_slowly(pipe, chunks, 0.2)
        shown = s.read_until(PROMPT)
        writer.join()
        self.assertIn(b" MB/s)", shown)
        for part in shown.replace(b"\r\n", b"\n").replace(b"\r", b"\n").split(b"\n"):
            self.assertLessEqual(len(part), 39, part)
        self.assertEqual(screen(shown), screen(MENU + PROMPT))
        s.send(b"q")
        self.assertEqual(s.end(), 0)

    def test_no_progress_where_standard_error_is_not_a_terminal(self):
        pipe, chunks = self.slow_decompression()
        with tempfile.TemporaryFile() as errors:
            s = Session(self.directory.name, stderr=errors)
            self.addCleanup(s.close)
            s.read_until(MENU)
            s.send(b"2")
            writer = feed_slowly(pipe, chunks, 0.2)
            self.assertEqual(s.read_until(PROMPT), MENU + PROMPT)
            writer.join()
            s.send(b"q")
            self.assertEqual(s.end(), 0)
            errors.seek(0)
            self.assertEqual(errors.read(), b"")

    def test_escape_sequence_split_over_a_slow_line_is_one_key(self):
        s = self.session
        s.read_until(MENU)
        for byte in ARROW_UP:
            s.send(bytes([byte]))
            time.sleep(0.02)  # well within the moment the program waits for the next byte
        self.assertEqual(s.read_until(PROMPT), MENU + PROMPT)
        self.assertTrue(s.still_waiting(), "the parts of the arrow counted as key presses")
        s.send(b"q")
        self.assertEqual(s.end(), 0)

    def test_ctrl_z_gives_the_shell_a_normal_terminal_and_fg_resumes(self):
        s = ShellSession(self.directory.name)
        self.addCleanup(s.close)
        s.send(ZGNIOTEK.encode() + b"\n")
        s.read_until(MENU)
        s.settle()
        self.assertEqual(s.settings()[3] & termios.ECHO, 0, "terminal not in key mode")

        s.send(b"\x1a")  # Ctrl+Z
        s.read_until(b"$ ")
        self.assertEqual(s.settings(), s.before, "the shell got the terminal in key mode")

        s.output = b""
        s.send(b"fg\n")
        s.read_until(MENU)  # shown again after the shell's lines
        s.settle()
        self.assertEqual(s.settings()[3] & (termios.ECHO | termios.ICANON), 0,
                         "key mode not taken again after fg")
        s.send(b"1")  # no Enter, as before the stop
        s.read_until(b"10: 101\r\n" + PROMPT)

        # Stopped at the closing prompt, it shows the prompt again.
        s.send(b"\x1a")
        s.read_until(b"$ ")
        s.output = b""
        s.send(b"fg\n")
        shown = s.read_until(PROMPT)
        self.assertNotIn(b"Kompresuj", shown)
        s.settle()
        s.send(b"q")
        s.read_until(b"$ ")
        self.assertEqual(s.settings(), s.before)
        s.send(b"exit\n")
        self.assertEqual(s.end(), 0)

    def test_ctrl_z_with_output_to_a_file_shows_nothing_again(self):
        # Standard output is a file, the keys still come from the terminal: after Ctrl+Z and
        # fg the menu is not written into the file a second time, as it would be where the
        # program asked standard input, not standard output, whether it is a terminal.
        s = ShellSession(self.directory.name)
        self.addCleanup(s.close)
        s.send(ZGNIOTEK.encode() + b" > ekran.txt\n")
        s.settle()
        s.output = b""
        s.send(b"\x1a")  # Ctrl+Z
        s.read_until(b"$ ")
        s.output = b""
        s.send(b"fg\n")
        s.read_until(b"ekran.txt\r\n")  # the shell names the job it brings back
        s.settle()
        s.send(b"3")
        # The closing prompt is in the file before the last key, which would otherwise be
        # dropped with the keys typed before the prompt.
        deadline = time.monotonic() + WAIT
        while not self.file("ekran.txt").endswith(PROMPT):
            self.assertLess(time.monotonic(), deadline, "the closing prompt never came")
            time.sleep(0.01)
        s.output = b""
        s.send(b"q")
        s.read_until(b"$ ")
        s.send(b"exit\n")
        self.assertEqual(s.end(), 0)
        self.assertEqual(self.file("ekran.txt"), MENU.replace(b"\r\n", b"\n") + PROMPT)

    def test_ctrl_z_the_moment_a_text_is_shown_shows_it_again(self):
        # The stop comes right after the menu, or the closing prompt, reaches the terminal:
        # after fg the program shows that text again, which it waits for.
        for flush, text in [(1, MENU), (2, PROMPT)]:
            with self.subTest(text.decode().strip()):
                s = ShellSession(self.directory.name)
                self.addCleanup(s.close)
                s.output = b""
                s.send(b"LD_PRELOAD=" + SHIM.encode() + b" ASAN_OPTIONS=verify_asan_link_order=0"
                       b" ZATRZYMANIE=" + str(flush).encode() + b" " + ZGNIOTEK.encode() + b"\n")
                if text == PROMPT:
                    s.read_until(MENU)
                    s.settle()
                    s.send(b"3")
                self.assertIn(text, s.read_until(b"$ "))
                s.output = b""
                s.send(b"fg\n")
                s.read_until(text)
                s.settle()
                if text == MENU:
                    s.send(b"3")
                    s.read_until(PROMPT)
                s.send(b"q")
                s.read_until(b"$ ")
                self.assertEqual(s.settings(), s.before)
                s.send(b"exit\n")
                self.assertEqual(s.end(), 0)

    def test_a_run_that_waits_for_another_says_so(self):
        # Another run has the folder (the test holds its lock, as a compression putting its
        # pair in place would): the decompression says what it waits for, and goes on once
        # the folder is free.
        self.write_pair()
        folder = os.open(self.directory.name, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, folder)
        fcntl.flock(folder, fcntl.LOCK_EX)
        s = self.session
        s.read_until(MENU)
        s.send(b"2")
        s.read_until(b"Czekam, az inne uruchomienie programu zwolni ten folder.\r\n")
        self.assertTrue(s.still_waiting(0.2))
        fcntl.flock(folder, fcntl.LOCK_UN)
        s.read_until(PROMPT)
        s.send(b"q")
        self.assertEqual(s.end(), 0)
        self.assertEqual(self.file("plik_po_dekompresji.txt"), b"abracadabra\n")

    def test_the_waiting_line_names_the_folder_waited_for(self):
        # The compressed file, the pair's second, is in another folder, whose name holds an
        # escape sequence, and that folder is held: the line names it, not the current one
        # that holds the dictionary, and shows the escape's byte in hex rather than sending it
        # to the terminal.
        self.write_pair()
        inny = os.path.join(self.directory.name, "B\x1b[31mRED")
        os.mkdir(inny)
        os.rename(os.path.join(self.directory.name, "plik_po_kompresji.txt"),
                  os.path.join(inny, "plik_po_kompresji.txt"))
        os.symlink(os.path.join(inny, "plik_po_kompresji.txt"),
                   os.path.join(self.directory.name, "plik_po_kompresji.txt"))
        folder = os.open(inny, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, folder)
        fcntl.flock(folder, fcntl.LOCK_EX)
        s = self.session
        s.read_until(MENU)
        s.send(b"2")
        shown = os.path.realpath(self.directory.name).encode() + b"/B\\x1B[31mRED"
        s.read_until(b"Czekam, az inne uruchomienie programu zwolni folder " + shown + b".\r\n")
        self.assertNotIn(b"\x1b[31m", s.output)
        self.assertTrue(s.still_waiting(0.2))
        fcntl.flock(folder, fcntl.LOCK_UN)
        s.read_until(PROMPT)
        s.send(b"q")
        self.assertEqual(s.end(), 0)
        self.assertEqual(self.file("plik_po_dekompresji.txt"), b"abracadabra\n")

    def test_stop_during_an_operation_shows_no_menu_again(self):
        # The menu's key has been read: stopped and continued while it works, the program has
        # nothing to show again, and the menu stays once on the screen.
        self.write("slownik.txt", b"a 0\nb 1\n")
        pipe = os.path.join(self.directory.name, "plik_po_kompresji.txt")
        os.mkfifo(pipe)
        s = ShellSession(self.directory.name)
        self.addCleanup(s.close)
        s.send(ZGNIOTEK.encode() + b"\n")
        s.read_until(MENU)
        s.settle()
        s.send(b"2")
        with open(pipe, "wb") as f:  # opened once the decompression opens it
            f.write(b"01\n")
            f.flush()
            s.send(b"\x1a")  # Ctrl+Z
            s.read_until(b"$ ")
            s.output = b""
            s.send(b"fg\n")
            s.settle()  # going on again, in key mode
        shown = s.read_until(PROMPT)
        self.assertNotIn(b"Kompresuj", shown, "the menu was shown again")
        s.send(b"q")
        s.read_until(b"$ ")
        s.send(b"exit\n")
        self.assertEqual(s.end(), 0)
        self.assertEqual(self.file("plik_po_dekompresji.txt"), b"ab")

    def test_settings_restored_when_a_signal_ends_the_program(self):
        ways = [
            ("Ctrl+C", signal.SIGINT, lambda s: s.send(b"\x03")),
            ("SIGTERM", signal.SIGTERM, lambda s: s.process.send_signal(signal.SIGTERM)),
            ("SIGHUP", signal.SIGHUP, lambda s: s.process.send_signal(signal.SIGHUP)),
        ]
        for name, number, stop in ways:
            with self.subTest(name):
                s = Session(self.directory.name)
                self.addCleanup(s.close)
                s.read_until(MENU)
                self.assertNotEqual(s.settings(), s.before)
                stop(s)
                self.assertEqual(s.end(), -number)
                self.assertEqual(s.settings(), s.before)


if __name__ == "__main__":
    ZGNIOTEK = os.path.abspath(sys.argv.pop(1))
    SHIM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
