#!/usr/bin/python3
"""Runs the music font generator into a scratch folder and compares every output with the
committed file of the same name. Usage: check_generated.py <generate.py> <committed dir> <scratch dir>"""

import filecmp
import os
import shutil
import subprocess
import sys


def main(generator, committed, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    subprocess.run([sys.executable, generator, scratch], check=True)
    produced = sorted(os.listdir(scratch))
    if not produced:
        print("the generator wrote nothing")
        return 1
    stale = [n for n in produced if not filecmp.cmp(os.path.join(scratch, n), os.path.join(committed, n), shallow=False)
             if os.path.exists(os.path.join(committed, n))]
    absent = [n for n in produced if not os.path.exists(os.path.join(committed, n))]
    for n in stale:
        print("differs from the generator's output: %s" % n)
    for n in absent:
        print("not committed: %s" % n)
    return 1 if stale or absent else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
