#!/usr/bin/env python3
"""Figures of GUI stalls: the real application manager (the driver program, offscreen)
against the mock cloud service serving catalogues of many products, with the GUI thread
pinged every 0.25 s (the driver's VELM_DRIVER_PING_MS). For each catalogue size it prints
the longest wait of a ping, in ms, at start (a signed-in user, until the catalogue shows),
on Refresh, on opening Available, Updates and Installed, and while one product installs.

    velm_stall_figures.py --driver build/rel/.../VelmAppManagerDriver 5000 20000

Use a Release build: a sanitised one measures the sanitizer.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MOCK = os.path.join(HERE, "..", "MockCloud", "velm_mock_cloud.py")
EMAIL, PASSWORD = "developer@example.com", "velm-mock"
PRODUCT = "Velm Jastrone 2024"  # installed while measured
ROUTES = ("Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
          "eth0\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n")


def catalogue(count):
    """The demo catalogue and fillers of an earlier year (they sort after it) up to count."""
    with open(os.path.join(HERE, "..", "MockCloud", "catalogue.json"), encoding="utf-8") as f:
        served = json.load(f)
    products = served["products"]
    template = dict(next(p for p in products if p["name"] == "Velm Lumatrix 2024"))
    for key in ("mac_requirements", "win_requirements", "update_text", "tutorial_url", "product_url"):
        template.pop(key, None)
    for i in range(count - len(products)):
        filler = dict(template, name="Velm Filler %05d 2023" % i, sku="VELM-FILLER-%05d" % i,
                      version="17.1.0.%d" % (100 + i % 50), icon="icons/filler.png",
                      mac_file="installers/filler.zip", description="Filler %d." % i)
        products.append(filler)
    return served


# Every process started, ended (when still running) before the work folder goes.
started_processes = []


def start(arguments, **options):
    process = subprocess.Popen(arguments, **options)
    started_processes.append(process)
    return process


class Driver:
    def __init__(self, driver, env):
        self.process = start([driver], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env,
                             stderr=subprocess.DEVNULL)
        if not json.loads(self.process.stdout.readline()).get("ready"):
            sys.exit("the driver did not start")

    def run(self, command, must=True):
        command.setdefault("limit_ms", 600000)
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline())
        if must and not answer.get("ok"):
            sys.exit("failed: %s -> %s" % (command, answer))
        return answer

    def exit(self):
        self.process.stdin.write(json.dumps({"cmd": "action", "name": "mExitAction"}) + "\n")
        self.process.stdin.flush()
        self.process.wait(120)


def figures(driver, count, ping_ms):
    """One catalogue size, in a work folder of its own that goes with what ran in it, on
    every way out (a failed step included)."""
    work = tempfile.mkdtemp(prefix="velm-stalls-")
    try:
        measure(work, driver, count, ping_ms)
    finally:
        while started_processes:
            process = started_processes.pop()
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)


def measure(work, driver, count, ping_ms):
    with open(os.path.join(work, "catalogue.json"), "w", encoding="utf-8") as f:
        json.dump(catalogue(count), f)
    mock = start([sys.executable, MOCK, "--control", "--state", os.path.join(work, "mock"), "--catalogue",
                  os.path.join(work, "catalogue.json"), "--padding", "0"],
                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    ready = json.loads(mock.stdout.readline())
    env = dict(os.environ, HOME=work + "/home", XDG_CONFIG_HOME=work + "/config", XDG_DATA_HOME=work + "/data",
               XDG_CACHE_HOME=work + "/cache", XDG_STATE_HOME=work + "/state", XDG_DATA_DIRS=work + "/shared",
               XDG_CONFIG_DIRS=work + "/config-dirs", XDG_RUNTIME_DIR=work + "/runtime", TMPDIR=work + "/tmp",
               QT_QPA_PLATFORM="offscreen", CURL_CA_BUNDLE=ready["ca"], VELM_DRIVER_ROUTE_TABLE=work + "/route")
    for folder in ("home", "config/velm.com", "data", "cache", "state", "shared", "config-dirs", "runtime", "tmp"):
        os.makedirs(os.path.join(work, folder), exist_ok=True)
    os.chmod(work + "/runtime", 0o700)
    with open(work + "/route", "w") as f:
        f.write(ROUTES)
    with open(work + "/config/velm.com/VelmApplicationManager.conf", "w") as f:
        f.write("[General]\nAppMode=42\nServiceURL=%s\nAcceptedEULA=true\nAnalyticsPrivacyState=1\n"
                % ready["base_url"])
    with open(work + "/config/velm.com/VelmToolbox.conf", "w") as f:
        f.write("[CrashReport]\nServerURL=%s\n" % ready["telemetry_url"])

    # A first run signs in, so the measured one starts as a returning user.
    app = Driver(driver, env)
    app.run({"cmd": "signin", "email": EMAIL, "password": PASSWORD})
    app.run({"cmd": "overlay", "text": ""})
    app.exit()

    measured = {}
    started = time.monotonic()
    app = Driver(driver, dict(env, VELM_DRIVER_PING_MS=str(ping_ms)))
    state = app.run({"cmd": "state"})
    while not state["catalogueLoaded"] or state["overlay"]:
        if time.monotonic() - started > 600:
            sys.exit("the catalogue did not load: %s" % state)
        time.sleep(0.2)
        state = app.run({"cmd": "state"})
    measured["start"] = app.run({"cmd": "stalls"})["longestMs"]
    loaded = time.monotonic() - started
    app.run({"cmd": "refresh"})
    app.run({"cmd": "overlay", "text": ""})
    time.sleep(1)
    measured["refresh"] = app.run({"cmd": "stalls"})["longestMs"]
    for section, name in ((3, "Updates"), (1, "Installed"), (2, "Available")):
        app.run({"cmd": "stalls"})
        app.run({"cmd": "section", "section": section, "select": True})
        time.sleep(1.5)
        measured[name] = app.run({"cmd": "stalls"})["longestMs"]
    app.run({"cmd": "section", "section": 2, "select": True})
    time.sleep(1)
    app.run({"cmd": "stalls"})
    app.run({"cmd": "press", "name": PRODUCT})
    app.run({"cmd": "row", "name": PRODUCT, "state": "installed"})
    time.sleep(1)
    measured["install"] = app.run({"cmd": "stalls"})["longestMs"]
    app.exit()
    mock.stdin.close()
    mock.wait(60)
    print("%6d products (%d in the catalogue, loaded in %.1f s): longest GUI stall in ms: %s" %
          (count, state["catalogue"], loaded, ", ".join("%s %d" % item for item in measured.items())))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--driver", required=True)
    parser.add_argument("--ping-ms", type=int, default=250)
    parser.add_argument("counts", type=int, nargs="+")
    args = parser.parse_args()
    for count in args.counts:
        figures(os.path.abspath(args.driver), count, args.ping_ms)


if __name__ == "__main__":
    main()
