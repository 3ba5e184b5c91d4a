#!/usr/bin/env python3
"""Times whole runs of the built zgniotek against the floor that the disk and the page cache
set, measured with cat in the same run.

    python3 bench/bench.py [--program build/zgniotek] [--runs 5] [--huge] [--no-tenfold]
                           [--obciazenie K] [--tmpfs [DIR]] [FILE ...]

With no FILE it takes the Polish word list of Debian's wpolish package. For each file it
warms the cache and checks the round trip, then takes the median of the runs of:

- a compression (key 1 on standard input), and its floor: reading the input twice and
  writing new files of the sizes of the compressed file and the dictionary;
- a decompression (key 2), and its floor: reading the compressed file and the dictionary
  and writing a new file of the output's size;

and the same reads and writes made by bench/podloga.c, a small C program that the benchmark
builds: 1 MiB buffers aligned to a page and the disk claimed ahead as zgniotek claims it, a
tighter floor than cat's; and that program's durable floor, which also makes its outputs
durable as zgniotek does (writing started as it goes, each output flushed, the directory
flushed). It prints the ratio to each floor, the throughput in MB/s of text, the processor
time of zgniotek itself in user space and in the kernel, and its peak resident memory. The
word list is also taken ten times over, for the growth of the time with the size, beside the
growth of the floor: where the page cache of gigabytes of new output costs more than its
share (the kernel's writeback starts, freed memory has gone back to a virtual machine's
host), the floor shows it too. --huge makes a file larger than 4 GiB from the first file and
checks that its counts and its round trip are exact, and another of one line taken over and
over, whose letter occurs more than 2^32 times (they need about 35 GB of disk).

Every output file is removed and the disk synced before each timed run, for zgniotek and for
cat alike, so both write new files. Each run of zgniotek is followed by one of each of its
floors, so that a ratio compares runs made under the same load of the machine. The peak memory is the kernel's high-water mark of the
program itself, read while it waits for its closing key. The work happens in the build
directory (or --work), on the disk being measured.

--tmpfs [DIR] times the same on the disk and on tmpfs, a file system in memory, where
flushing costs nothing and the computing shows, on the first 1, 2 and 4 of the bench's cores
and on all, each figure with the user and system time of the program and of its durable
floor, and how many MB of text the program handles for each second of its user time. The
work goes to DIR, which must be on tmpfs, or else to a tmpfs the bench mounts (as root) or
one the system has (/dev/shm, /tmp, ...), with the input copied in; it needs about 24 times
the input's size.

--obciazenie K runs K busy loops on each core the bench may use (taskset -c 0-3 python3
bench/bench.py --obciazenie 1: one on each of four cores) while it times, and times besides
the program on one thread (kept to one of those cores) and two runs at once in two
directories, both under the same load: a run on all threads should take no longer than one on
one thread, and two at once no more than about twice one alone.
"""

import argparse
import filecmp
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WORD_LIST = "/usr/share/dict/polish"
INPUT = "plik_do_kompresji.txt"
COMPRESSED = "plik_po_kompresji.txt"
DICTIONARY = "slownik.txt"
OUTPUT = "plik_po_dekompresji.txt"
HUGE_SIZE = 4 * 2**30 + 2**28  # bytes of the file made by --huge: past 4 GiB
MB = 1e6
PROMPT = b"Wcisnij dowolny klawisz, aby zakonczyc."


def on_cores(cores):
    """What a child runs first to keep to `cores` (None: the bench's own)."""
    if cores is None:
        return None
    return lambda: os.sched_setaffinity(0, cores)


def timed_program(program, key, directory, outputs, cores=None):
    """Runs zgniotek once with fresh outputs and `key` on standard input, on `cores` (None:
    the bench's): wall seconds, the processor seconds of zgniotek itself (in user space and in
    the kernel) and what it printed."""
    remove(directory, outputs)
    os.sync()
    with tempfile.TemporaryFile() as shown, tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        process = subprocess.Popen([program], cwd=directory, stdin=subprocess.PIPE,
                                   stdout=shown, stderr=errors, preexec_fn=on_cores(cores))
        # Both key presses at once: the first picks the operation, the second ends it.
        process.stdin.write(key + b"x")
        process.stdin.close()
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
        process.returncode = status
        errors.seek(0)
        error = errors.read()
        if status != 0 or error:
            sys.exit(f"zgniotek failed in {directory}: {error.decode(errors='replace')}")
        shown.seek(0)
        return seconds, (usage.ru_utime, usage.ru_stime), shown.read()


def timed_pair(program, key, directories, outputs):
    """Runs zgniotek at once in each of two directories: wall seconds until both have ended."""
    for directory in directories:
        remove(directory, outputs)
    os.sync()
    start = time.perf_counter()
    processes = [subprocess.Popen([program], cwd=directory, stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                 for directory in directories]
    for process in processes:
        process.stdin.write(key + b"x")
        process.stdin.close()
    for process, directory in zip(processes, directories):
        error = process.stderr.read()
        if process.wait() != 0 or error:
            sys.exit(f"zgniotek failed in {directory}: {error.decode(errors='replace')}")
    return time.perf_counter() - start


class Load:
    """`per_core` busy loops on each of `cores`, each kept to its core, for the length of a
    with block: the machine as busy as a shared one may be."""

    def __init__(self, per_core, cores):
        self.per_core, self.cores, self.loops = per_core, sorted(cores), []

    def __enter__(self):
        for core in self.cores:
            for _ in range(self.per_core):
                self.loops.append(subprocess.Popen(
                    [sys.executable, "-c", "while True: pass"], preexec_fn=on_cores({core})))
        time.sleep(0.5)  # until the loops run
        return self

    def __exit__(self, *exc):
        for loop in self.loops:
            loop.kill()
        for loop in self.loops:
            loop.wait()


def peak_memory(program, key, directory):
    """The peak resident memory of one run of zgniotek in KiB, read while it waits for its
    closing key: the kernel's figure for the program itself, not for the process that
    started it."""
    process = subprocess.Popen([program], cwd=directory, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    process.stdin.write(key)
    process.stdin.flush()
    shown = b""
    while not shown.endswith(PROMPT):
        chunk = process.stdout.read1(65536)
        if not chunk:
            sys.exit(f"zgniotek ended before its closing prompt in {directory}")
        shown += chunk
    with open(f"/proc/{process.pid}/status") as status:
        peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
    process.communicate(b"x")
    return peak


def build_floor(work):
    """Builds bench/podloga.c into `work`; its path."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "podloga.c")
    program = os.path.join(work, "podloga")
    subprocess.run(["cc", "-O2", "-o", program, source], check=True)
    return program


def timed_shell(command, directory, outputs, cores=None):
    """Runs the floor's shell command once with fresh outputs, on `cores` (None: the
    bench's): wall seconds, and the processor seconds of the shell and what it ran (in user
    space and in the kernel)."""
    remove(directory, outputs)
    os.sync()
    start = time.perf_counter()
    process = subprocess.Popen(["sh", "-c", command], cwd=directory, preexec_fn=on_cores(cores))
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"the floor failed in {directory}: {command}")
    return seconds, (usage.ru_utime, usage.ru_stime)


def remove(directory, names):
    for name in names:
        path = os.path.join(directory, name)
        if os.path.exists(path):
            os.remove(path)


def bench_file(path, program, runs, work, floor_program, loaded=False, cores=None,
               copy=False):
    """Times compression and decompression of `path`; returns the figures. `loaded`: also a
    run on one thread (one core of the bench's) and two runs at once in two directories, as
    a busy machine is compared. `cores`: every run on those cores (None: the bench's).
    `copy`: the input copied into the work directory, not linked to where it is."""
    directory = tempfile.mkdtemp(prefix="zgniotek-bench-", dir=work)
    second = tempfile.mkdtemp(prefix="zgniotek-bench-", dir=work)
    try:
        if copy:
            shutil.copyfile(path, os.path.join(directory, INPUT))
            os.symlink(os.path.join(directory, INPUT), os.path.join(second, INPUT))
        else:
            os.symlink(os.path.abspath(path), os.path.join(second, INPUT))
            os.symlink(os.path.abspath(path), os.path.join(directory, INPUT))
        size = os.path.getsize(path)

        # Warm the cache, check the round trip, and keep outputs of the real sizes for cat.
        timed_program(program, b"1", directory, [COMPRESSED, DICTIONARY])
        timed_program(program, b"2", directory, [OUTPUT])
        if not filecmp.cmp(path, os.path.join(directory, OUTPUT), shallow=False):
            sys.exit(f"the round trip of {path} is not exact")
        for name in (COMPRESSED, DICTIONARY, OUTPUT):
            os.rename(os.path.join(directory, name), os.path.join(directory, "wzor." + name))
        timed_program(program, b"1", directory, [COMPRESSED, DICTIONARY])

        sizes = {name: os.path.getsize(os.path.join(directory, "wzor." + name))
                 for name in (COMPRESSED, DICTIONARY, OUTPUT)}

        def written(name):
            """A shell command that writes a new file of the size of `name`'s output."""
            return f"head -c {sizes[name]} /dev/zero > kopia.{name}"

        # A compression reads its input twice and writes two files; a decompression reads
        # two files and writes one. The floors do the same, and nothing more.
        compress_floor = (f"cat {INPUT} > /dev/null && cat {INPUT} > /dev/null && "
                          f"{written(COMPRESSED)} && {written(DICTIONARY)}")
        decompress_floor = f"cat {COMPRESSED} {DICTIONARY} > /dev/null && {written(OUTPUT)}"
        compress_tight = (f"r {INPUT} r {INPUT} w {sizes[COMPRESSED]} kopia.{COMPRESSED} "
                          f"w {sizes[DICTIONARY]} kopia.{DICTIONARY}")
        decompress_tight = f"r {COMPRESSED} r {DICTIONARY} w {sizes[OUTPUT]} kopia.{OUTPUT}"
        def compress():
            return timed_program(program, b"1", directory, [COMPRESSED, DICTIONARY], cores)[:2]

        def decompress():
            return timed_program(program, b"2", directory, [OUTPUT], cores)[:2]

        def floor(command, outputs):
            return lambda: timed_shell(command, directory, outputs, cores)

        result = {"file": path, "size": size,
                  "compressed": os.path.getsize(os.path.join(directory, COMPRESSED))}
        compress_outputs = ["kopia." + COMPRESSED, "kopia." + DICTIONARY]
        decompress_outputs = ["kopia." + OUTPUT]
        # Each run of zgniotek is followed at once by a run of each of its floors, so that the
        # ratios compare runs made under the same load of the machine, which drifts.
        for name, run, floors in (
                ("compress", compress, [
                    ("_floor", floor(compress_floor, compress_outputs)),
                    ("_tight", floor(f"{floor_program} {compress_tight}", compress_outputs)),
                    ("_durable", floor(f"{floor_program} -t {compress_tight}",
                                       compress_outputs))]),
                ("decompress", decompress, [
                    ("_floor", floor(decompress_floor, decompress_outputs)),
                    ("_tight", floor(f"{floor_program} {decompress_tight}", decompress_outputs)),
                    ("_durable", floor(f"{floor_program} -t {decompress_tight}",
                                       decompress_outputs))])):
            times, floor_times = [], {suffix: [] for suffix, _ in floors}
            for _ in range(runs):
                times.append(run())
                for suffix, timed_floor in floors:
                    floor_times[suffix].append(timed_floor())
            for key, measured in [(name, times)] + [(name + suffix, measured)
                                                     for suffix, measured in floor_times.items()]:
                result[key] = statistics.median(wall for wall, _ in measured)
                result[key + "_cpu"] = (statistics.median(user for _, (user, _) in measured),
                                        statistics.median(system for _, (_, system) in measured))
        if loaded:
            one_core = {min(os.sched_getaffinity(0))}
            timed_program(program, b"1", second, [COMPRESSED, DICTIONARY])
            for name, key, outputs in (("compress", b"1", [COMPRESSED, DICTIONARY]),
                                       ("decompress", b"2", [OUTPUT])):
                alone, pairs = [], []
                for _ in range(runs):
                    alone.append(timed_program(program, key, directory, outputs, one_core)[0])
                    pairs.append(timed_pair(program, key, [directory, second], outputs))
                result[name + "_one_thread"] = statistics.median(alone)
                result[name + "_pair"] = statistics.median(pairs)
        result["memory"] = max(peak_memory(program, b"1", directory),
                               peak_memory(program, b"2", directory))
        return result
    finally:
        shutil.rmtree(directory)
        shutil.rmtree(second)


def report(result):
    size = result["size"]
    print(f"{result['file']}: {size / MB:.1f} MB of text, "
          f"{result['compressed'] / MB:.1f} MB compressed")
    for name in ("compress", "decompress"):
        seconds = result[name]
        user, system = result[name + "_cpu"]
        floor = result[name + "_floor"]
        tight = result[name + "_tight"]
        durable = result[name + "_durable"]
        print(f"  {name:10s} {seconds:7.3f} s  cat floor {floor:7.3f} s (ratio "
              f"{seconds / floor:4.2f})  C floor {tight:7.3f} s (ratio {seconds / tight:4.2f})  "
              f"durable C floor {durable:7.3f} s (ratio {seconds / durable:4.2f})  "
              f"{size / MB / seconds:7.1f} MB/s  (user {user:.3f} s, system {system:.3f} s)")
        if name + "_one_thread" in result:
            one, pair = result[name + "_one_thread"], result[name + "_pair"]
            print(f"  {'':10s} one thread {one:7.3f} s (all threads take {seconds / one:4.2f} of "
                  f"it)  two runs at once {pair:7.3f} s ({pair / seconds:4.2f} times one run)")
    print(f"  peak resident memory of zgniotek: {result['memory'] / 1024:.1f} MiB")


def file_system(path):
    """The type of the file system that holds `path` (tmpfs, ext4, ...), from the mount
    table of this process."""
    real = os.path.realpath(path)
    best, kind = "", None
    with open("/proc/self/mountinfo") as mounts:
        for line in mounts:
            fields = line.split()
            # Spaces and the like in a mount point are written as octal escapes (\040).
            point = re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), fields[4])
            inside = real == point or real.startswith(point.rstrip("/") + "/")
            if inside and len(point) >= len(best):
                best, kind = point, fields[fields.index("-") + 1]
    return kind


def free_room(path):
    stats = os.statvfs(path)
    return stats.f_bavail * stats.f_frsize


def tmpfs_folder(named, needed):
    """A folder on tmpfs with `needed` bytes of room for the work files, and what undoes
    what was taken for it: the folder the user named, which must be on tmpfs; else a tmpfs
    mounted on a new folder, where the bench may mount (as root); else a new folder in a
    tmpfs the system has."""
    if named:
        if file_system(named) != "tmpfs":
            sys.exit(f"{named} is not on tmpfs (it is on {file_system(named)})")
        if free_room(named) < needed:
            sys.exit(f"{named} has {free_room(named) / MB:.0f} MB free, the work needs "
                     f"{needed / MB:.0f} MB")
        folder = tempfile.mkdtemp(prefix="zgniotek-tmpfs-", dir=named)
        return folder, lambda: shutil.rmtree(folder)
    point = tempfile.mkdtemp(prefix="zgniotek-tmpfs-")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={needed},mode=700",
                              "zgniotek-bench", point],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if mounted.returncode == 0:
        def unmount():
            subprocess.run(["umount", point], check=True)
            os.rmdir(point)
        return point, unmount
    os.rmdir(point)
    for candidate in ("/dev/shm", os.environ.get("XDG_RUNTIME_DIR", ""), "/tmp", "/run/shm"):
        if (candidate and os.path.isdir(candidate) and os.access(candidate, os.W_OK)
                and file_system(candidate) == "tmpfs" and free_room(candidate) >= needed):
            folder = tempfile.mkdtemp(prefix="zgniotek-tmpfs-", dir=candidate)
            return folder, lambda: shutil.rmtree(folder)
    sys.exit(f"no tmpfs with {needed / MB:.0f} MB free found and none could be mounted: "
             "name a folder on one after --tmpfs")


def core_sets(cores):
    """The first 1, 2 and 4 of `cores` and all of them, each once."""
    cores, sets = sorted(cores), []
    for count in (1, 2, 4, len(cores)):
        if count <= len(cores) and cores[:count] not in sets:
            sets.append(cores[:count])
    return sets


def report_rows(path, rows):
    """The figures of `path` on each file system and set of cores: the program against its
    durable floor, with the processor time of both."""
    size = rows[0][2]["size"]
    print(f"{path}: {size / MB:.1f} MB of text, {rows[0][2]['compressed'] / MB:.1f} MB "
          f"compressed; each time against the durable C floor's, with user and system time")
    for where, cores, result in rows:
        for name in ("compress", "decompress"):
            seconds, durable = result[name], result[name + "_durable"]
            user, system = result[name + "_cpu"]
            floor_user, floor_system = result[name + "_durable_cpu"]
            # What the program decodes or encodes for each second of its own processor
            # work in user space: the speed of its computing per core.
            per_user = f"  {size / MB / user:6.0f} MB of text a user second" if user else ""
            print(f"  {where:5s} {cores:2d} {'core ' if cores == 1 else 'cores'} {name:10s} "
                  f"{seconds:6.3f} s (user {user:.3f}, system {system:.3f})  floor "
                  f"{durable:6.3f} s (user {floor_user:.3f}, system {floor_system:.3f})  "
                  f"ratio {seconds / durable:4.2f}{per_user}")


def repeated(path, times, work):
    """A file of `path` taken `times` times over, in `work`."""
    target = os.path.join(work, f"{times}x-{os.path.basename(path)}")
    with open(path, "rb") as source:
        data = source.read()
    with open(target, "wb") as out:
        for _ in range(times):
            out.write(data)
    return target


def listing_counts(out):
    """The census listing of a compression's console text: value to count."""
    text = out.decode("latin-1")
    census = text.split("2. Dekompresuj\n\n", 1)[1].split("\n\n", 1)[0]
    counts = {}
    for line in census.splitlines():
        value, count = line.split(": ")
        counts[int(value)] = int(count)
    return counts


def signed(byte):
    return byte - 256 if byte > 127 else byte


def bench_huge(name, data, program, work):
    """Compresses and decompresses `data` taken over and over into a file larger than 4 GiB,
    and checks the counts of the listing and the round trip."""
    block = data * max(1, 2**22 // len(data))
    times = HUGE_SIZE // len(block) + 1
    directory = tempfile.mkdtemp(prefix="zgniotek-huge-", dir=work)
    try:
        big = os.path.join(directory, INPUT)
        with open(big, "wb") as out:
            for _ in range(times):
                out.write(block)
        size = os.path.getsize(big)
        expected = {signed(byte): block.count(byte) * times for byte in set(data)}

        compress, _, shown = timed_program(program, b"1", directory, [])
        counts = listing_counts(shown)
        if counts != expected:
            sys.exit(f"the counts of the huge file of {name} are wrong")
        decompress, _, _ = timed_program(program, b"2", directory, [])
        memory = max(peak_memory(program, b"1", directory), peak_memory(program, b"2", directory))
        same = filecmp.cmp(big, os.path.join(directory, OUTPUT), shallow=False)
        compressed = os.path.getsize(os.path.join(directory, COMPRESSED))
        print(f"huge file: {size / 2**30:.2f} GiB ({name}, over and over), "
              f"compressed {compressed / 2**30:.2f} GiB")
        print(f"  compress {compress:.1f} s, decompress {decompress:.1f} s, peak resident "
              f"memory {memory / 1024:.1f} MiB")
        print(f"  largest count {max(counts.values())}, all counts exact, round trip "
              f"{'exact' if same else 'NOT EXACT'}")
        if not same:
            sys.exit(1)
    finally:
        shutil.rmtree(directory)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("files", nargs="*", help="text files to time besides the word list")
    parser.add_argument("--program", default=os.path.join(here, "..", "build", "zgniotek"))
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each (at least 5)")
    parser.add_argument("--work", default=os.path.join(here, "..", "build"),
                        help="directory for the work files (on the disk to measure)")
    parser.add_argument("--huge", action="store_true", help="also a file larger than 4 GiB")
    parser.add_argument("--no-tenfold", action="store_true",
                        help="without the word list taken ten times over")
    parser.add_argument("--tmpfs", nargs="?", const="", metavar="DIR",
                        help="the same on tmpfs beside the disk (in DIR, or on a tmpfs the bench "
                             "mounts or finds), on 1, 2 and 4 cores and all (no ten-fold list)")
    parser.add_argument("--obciazenie", type=int, default=0, metavar="K",
                        help="K busy loops on each of the run's cores meanwhile, and the program "
                             "timed on one thread and two at once too (no ten-fold list)")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit(f"no program at {program}: build it first (cmake --workflow --preset default)")
    runs = max(args.runs, 5)
    os.makedirs(args.work, exist_ok=True)

    files = list(args.files)
    if not os.path.exists(WORD_LIST):
        print(f"{WORD_LIST} is missing: install it with 'apt-get install wpolish'",
              file=sys.stderr)
        if not files:
            sys.exit(1)
    else:
        files.insert(0, WORD_LIST)

    floor_program = build_floor(args.work)
    # The processors this run may use (taskset -c 0,1 python3 bench/bench.py: two), as
    # zgniotek counts them.
    cores = len(os.sched_getaffinity(0))
    print(f"{cores} cores; zgniotek uses {min(cores, 8)} threads to count or decode, "
          f"{min(cores, 4)} to encode")
    results = []
    if args.tmpfs is not None:
        # Room for the input, the pair and the output three times over, and the floor's copies.
        needed = max(max(os.path.getsize(path) for path in files) * 24, 256 * 2**20)
        folder, undo = tmpfs_folder(args.tmpfs, needed)
        try:
            print(f"tmpfs: {folder}")
            for path in files:
                rows = []
                for subset in core_sets(os.sched_getaffinity(0)):
                    for where, work, copy in (("disk", args.work, False), ("tmpfs", folder, True)):
                        rows.append((where, len(subset),
                                     bench_file(path, program, runs, work, floor_program,
                                                cores=set(subset), copy=copy)))
                report_rows(path, rows)
        finally:
            undo()
        return
    if args.obciazenie > 0:
        print(f"{args.obciazenie} busy loops on each core meanwhile")
        with Load(args.obciazenie, os.sched_getaffinity(0)):
            for path in files:
                results.append(bench_file(path, program, runs, args.work, floor_program, True))
                report(results[-1])
        return
    for path in files:
        results.append(bench_file(path, program, runs, args.work, floor_program))
        report(results[-1])

    if os.path.exists(WORD_LIST) and not args.no_tenfold:
        tenfold = repeated(WORD_LIST, 10, args.work)
        try:
            big = bench_file(tenfold, program, runs, args.work, floor_program)
        finally:
            os.remove(tenfold)
        report(big)
        small = results[0]
        for name in ("compress", "decompress"):
            user = big[name + "_cpu"][0] / small[name + "_cpu"][0]
            system = big[name + "_cpu"][1] / small[name + "_cpu"][1]
            print(f"  growth of {name} for ten times the text: "
                  f"{big[name] / small[name]:.2f} times as long (user {user:.2f}, system "
                  f"{system:.2f}); its floor "
                  f"{big[name + '_floor'] / small[name + '_floor']:.2f} times")

    if args.huge:
        with open(files[0], "rb") as source:
            bench_huge(files[0], source.read(), program, args.work)
        # One character more than 2^32 times: its count needs more than 32 bits.
        bench_huge("a line of 998 letters a", b"a" * 998 + b"\n", program, args.work)


if __name__ == "__main__":
    main()
