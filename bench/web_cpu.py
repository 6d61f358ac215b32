#!/usr/bin/python3
"""CPU share of the page in headless Chromium beside the native program, in one run, while a song
plays with its palette cycling: the browser's processes (renderer, GPU, audio, browser) with a
960 x 720 canvas, and the native program in a 960 x 720 window under Xvfb (with its X server).
Prints figures; asserts nothing.

    bench/web_cpu.py [--site build/web] [--native build/default/tessaloop] [--seconds 10]
                     [--renderer webgl|2d]

Both start at once and get the same keys (card 1, then song 1, which waits in the keyboard
buffer through the intro); the measurement starts 40 s later, in the song loop. Without a GPU,
Chromium draws WebGL with SwiftShader on the CPU, as the native program scales on the CPU.
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "web"))
import browser_test  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    try:
        fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (FileNotFoundError, ProcessLookupError):
        return 0


def command_line(pid):
    try:
        return pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")
    except OSError:
        return []


def parent(pid):
    try:
        return int(pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError):
        return 0


def chromium_processes(profile):
    """The browser's processes by kind: the one started with our profile and its descendants."""
    pids = [int(p.name) for p in pathlib.Path("/proc").iterdir() if p.name.isdigit()]
    parents = {pid: parent(pid) for pid in pids}
    marker = f"--user-data-dir={profile}".encode()
    family = {pid for pid in pids if marker in command_line(pid) and b"--type=" not in b" ".join(command_line(pid))}
    grew = True
    while grew:
        children = {pid for pid, ppid in parents.items() if ppid in family} - family
        family |= children
        grew = bool(children)
    kinds = {}
    for pid in family:
        command = command_line(pid)
        # Chromium rewrites its children's command lines into one string.
        found = re.search(rb"--type=(\S+)", b" ".join(command))
        kind = found.group(1).decode() if found else "browser"
        if any(b"AudioService" in a for a in command):
            kind = "audio"
        kinds.setdefault(kind, []).append(pid)
    return kinds


def shares(groups, seconds):
    """Percent of one core that each group of processes uses over the same `seconds`."""
    before = {name: sum(cpu_ticks(p) for p in pids) for name, pids in groups.items()}
    time.sleep(seconds)
    return {name: 100.0 * (sum(cpu_ticks(p) for p in pids) - before[name]) / TICKS / seconds
            for name, pids in groups.items()}


def start_native(program, work):
    display_file = work / "display"
    with open(display_file, "w") as out:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"], pass_fds=(out.fileno(),),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if display_file.read_text().strip():
            break
        time.sleep(0.1)
    env = dict(os.environ, DISPLAY=":" + display_file.read_text().strip(), SDL_AUDIODRIVER="dummy")
    disk = work / "disk"
    shutil.copytree(program.parent / "disk", disk)
    native = subprocess.Popen([str(program)], cwd=disk, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    window = ""
    for _ in range(100):
        found = subprocess.run(["xdotool", "search", "--name", "^Tessaloop Music Disk$"], env=env,
                               capture_output=True, text=True)
        window = found.stdout.split()[0] if found.stdout.split() else ""
        if window:
            break
        time.sleep(0.1)
    subprocess.run(["xdotool", "windowsize", window, "960", "720"], env=env, check=True)
    return xvfb, native, env


def native_press(env, key):
    subprocess.run(["xdotool", "keydown", key], env=env, check=True)
    time.sleep(0.15)
    subprocess.run(["xdotool", "keyup", key], env=env, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default="build/web", type=pathlib.Path)
    parser.add_argument("--native", default="build/default/tessaloop", type=pathlib.Path)
    parser.add_argument("--seconds", default=10, type=float)
    parser.add_argument("--renderer", choices=("webgl", "2d"), default="webgl",
                        help="the page's picture: WebGL, or its canvas 2D fallback")
    args = parser.parse_args()

    server = browser_test.serve_web.make_server(str(args.site), 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with tempfile.TemporaryDirectory(prefix="tessaloop-web-cpu-") as work:
        work = pathlib.Path(work)
        profile = work / "profile"
        driver = browser_test.start_chromium(profile)
        xvfb, native, env = start_native(args.native.resolve(), work)
        try:
            driver.get(f"http://127.0.0.1:{server.server_port}/index.html?size=960x720&renderer={args.renderer}")
            driver.execute_async_script("tessaloop.ready().then(arguments[arguments.length - 1]);")
            time.sleep(1)
            for key in ("1", "1"):
                browser_test.press(driver, key)
                native_press(env, key)
            time.sleep(40)
            groups = {f"browser {kind}": pids for kind, pids in sorted(chromium_processes(profile).items())}
            groups.update({"native program": [native.pid], "native X server": [xvfb.pid]})
            measured = shares(groups, args.seconds)
            stats = browser_test.audio_stats(driver)
        finally:
            driver.quit()
            native.terminate()
            native.wait()
            xvfb.terminate()
            xvfb.wait()
            server.shutdown()
    print(f"CPU share of one core during the song loop, {args.seconds:g} s, 960x720, page with {args.renderer}:")
    for name, value in measured.items():
        print(f"  {name:<20} {value:6.1f}%")
    browser = sum(v for name, v in measured.items() if name.startswith("browser"))
    print(f"  {'browser, all':<20} {browser:6.1f}%   (its worklet played {stats['played']} frames)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
