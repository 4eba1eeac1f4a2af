#!/usr/bin/env python3
"""The installers the mock makes: any size, the padding written a block at a time."""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

MOCK = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "velm_mock_cloud.py")
MiB = 1 << 20
NOT_A_ZIP = b"not a zip archive\n"


def product(name, version, mac_file, padding, faults=()):
    return {"product_type": "photo-editor", "name": name, "sku": name.upper().replace(" ", "-"),
            "version": version, "mac_file": mac_file,
            "installer": {"padding": padding, "faults": list(faults)}}


class Installers(unittest.TestCase):
    # name, version, padding, faults
    CASES = [
        ("Velm Quorvane 2024", "18.0.0.7", 256 * MiB, ()),
        ("Velm Lumatrix 2024", "18.1.1.102", 256 * MiB + 1, ("hold",)),
        ("Velm Broken 2024", "18.0.0.1", 256 * MiB + 3, ("not-a-zip",)),
        # Small: its padding is what one randbytes call of the entry's generator makes, so
        # that the sizes and MD5 sums of installers made before stay.
        ("Velm Small 2024", "18.0.0.2", 3 * MiB + 3, ()),
    ]

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="velm-mock-installers-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def start_mock(self, catalogue):
        path = os.path.join(self.folder, "catalogue.json")
        with open(path, "w") as f:
            json.dump({"products": catalogue}, f)
        state = os.path.join(self.folder, "state")
        mock = subprocess.Popen([sys.executable, MOCK, "--control", "--port", "0", "--state", state,
                                 "--catalogue", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        ready = mock.stdout.readline()  # the files are made before it
        _, err = mock.communicate(timeout=120)  # the end of its input stops it
        self.assertIn(b'"ready": true', ready, err.decode(errors="replace"))
        return os.path.join(state, "files")

    def test_installers_of_256_MiB_and_more_are_made(self):
        files = self.start_mock([product(name, version, "installers/%d.zip" % i, padding, faults)
                                 for i, (name, version, padding, faults) in enumerate(self.CASES)])
        for i, (name, version, padding, faults) in enumerate(self.CASES):
            with self.subTest(name=name, padding=padding):
                path = os.path.join(files, "installers", "%d.zip" % i)
                if "not-a-zip" in faults:
                    self.assertEqual(os.path.getsize(path), len(NOT_A_ZIP) + padding)
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(len(NOT_A_ZIP)), NOT_A_ZIP)
                    continue
                with zipfile.ZipFile(path) as archive:
                    self.assertIsNone(archive.testzip())  # every member's CRC
                    members = [m for m in archive.infolist() if m.filename.endswith("/padding.bin")]
                    self.assertEqual([m.file_size for m in members], [padding])
                    if padding < 16 * MiB:
                        seeded = random.Random("%s/%s" % (name, version)).randbytes(padding)
                        self.assertEqual(archive.read(members[0]), seeded)


if __name__ == "__main__":
    unittest.main(verbosity=2)
