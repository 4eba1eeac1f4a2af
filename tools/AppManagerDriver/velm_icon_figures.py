#!/usr/bin/env python3
"""Figures of what a service's large icons cost: the real application manager (the driver
program, offscreen) against the mock cloud service serving the demo catalogue and that many
more entries, each naming an icon of its own, 4 MiB of random bytes (the icon bound; the
decoder refuses each). For each driver given it prints the application's own processor time
an icon and the longest wait of a ping of its GUI thread (every 50 ms) from the sign-in until
every icon was refused (Refused.list holds them all).

    velm_icon_figures.py --driver build/rel/.../VelmAppManagerDriver [--driver other] 300

Use a Release build: a sanitised one measures the sanitizer too.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import velm_stall_figures as sf

def run(driver, count):
    """One driver, in a work folder of its own that goes with what ran in it."""
    work = tempfile.mkdtemp(prefix="i91fig-")
    try:
        served = sf.catalogue(0)
        products = served["products"]
        template = dict(next(p for p in products if p["name"] == "Velm Lumatrix 2024"))
        for k in ("mac_requirements", "win_requirements", "update_text", "tutorial_url", "product_url"):
            template.pop(k, None)
        os.makedirs(work + "/mock/files/icons", exist_ok=True)
        for i in range(count):
            products.append(dict(template, name="Velm Big %04d 2024" % i, sku="VELM-BIG-%04d" % i,
                                 icon="icons/big-%d.png" % i, mac_file="installers/filler.zip"))
            with open(work + "/mock/files/icons/big-%d.png" % i, "wb") as f:
                f.write(os.urandom(4 << 20))
        with open(work + "/catalogue.json", "w") as f:
            json.dump(served, f)
        mock = sf.start([sys.executable, sf.MOCK, "--control", "--state", work + "/mock", "--catalogue",
                         work + "/catalogue.json", "--padding", "0"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ready = json.loads(mock.stdout.readline())
        env = dict(os.environ, HOME=work + "/home", XDG_CONFIG_HOME=work + "/config", XDG_DATA_HOME=work + "/data",
                   XDG_CACHE_HOME=work + "/cache", XDG_STATE_HOME=work + "/state", XDG_DATA_DIRS=work + "/shared",
                   XDG_CONFIG_DIRS=work + "/config-dirs", XDG_RUNTIME_DIR=work + "/runtime", TMPDIR=work + "/tmp",
                   QT_QPA_PLATFORM="offscreen", CURL_CA_BUNDLE=ready["ca"], VELM_DRIVER_ROUTE_TABLE=work + "/route",
                   ASAN_OPTIONS="detect_leaks=0")  # a sanitised driver's exit
        for d in ("home", "config/velm.com", "data", "cache", "state", "shared", "config-dirs", "runtime", "tmp"):
            os.makedirs(os.path.join(work, d), exist_ok=True)
        os.chmod(work + "/runtime", 0o700)
        open(work + "/route", "w").write(sf.ROUTES)
        open(work + "/config/velm.com/VelmApplicationManager.conf", "w").write(
            "[General]\nAppMode=42\nServiceURL=%s\nAcceptedEULA=true\nAnalyticsPrivacyState=1\n" % ready["base_url"])
        open(work + "/config/velm.com/VelmToolbox.conf", "w").write("[CrashReport]\nServerURL=%s\n" % ready["telemetry_url"])
        app = sf.Driver(driver, dict(env, VELM_DRIVER_PING_MS="50"))
        app.run({"cmd": "signin", "email": sf.EMAIL, "password": sf.PASSWORD})
        app.run({"cmd": "section", "section": 2, "select": True})
        app.run({"cmd": "stalls"})
        pid = app.process.pid
        def cpu():
            f = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
            return (int(f[11]) + int(f[12])) / os.sysconf("SC_CLK_TCK")
        before = cpu()
        listing = work + "/data/Velm/Velm Application Manager/Icons/Refused.list"
        started = time.monotonic()
        while time.monotonic() - started < 900:
            try:
                lines = open(listing).read().count("\n")
            except OSError:
                lines = 0
            if lines >= count:
                break
            time.sleep(0.5)
        spent = cpu() - before
        stall = app.run({"cmd": "stalls"})
        print("%s: %d icons refused of %d in %.0f s; processor %.1f s, %.0f ms an icon; GUI longest wait %s ms" %
              (driver, lines, count, time.monotonic() - started, spent, 1000 * spent / max(lines, 1),
               stall.get("longestMs")))
        sys.stdout.flush()
        app.exit()
    finally:
        while sf.started_processes:
            p = sf.started_processes.pop()
            if p.poll() is None:
                p.kill(); p.wait()
        shutil.rmtree(work, ignore_errors=True)

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--driver", action="append", required=True)
    parser.add_argument("count", type=int)
    args = parser.parse_args()
    for driver in args.driver:
        run(os.path.abspath(driver), args.count)


if __name__ == "__main__":
    main()
