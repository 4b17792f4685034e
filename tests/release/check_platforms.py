#!/usr/bin/env python3
"""Checks that every native library in a release folder is built for the
platform its place in the package names (a wheel's tag, an npm prebuild's
folder, a NuGet runtime identifier, the Windows zip's x64/ or x86/), by the
machine field of its ELF or PE header:
    check_platforms.py RELEASE_DIR VERSION"""

import io
import pathlib
import struct
import sys
import tarfile
import zipfile

ELF = {62: "x86-64", 183: "aarch64", 22: "s390x", 3: "i386"}
PE = {0x8664: "x86-64", 0x14C: "i386"}

WHEEL = {"linux_x86_64": "x86-64", "linux_aarch64": "aarch64", "linux_s390x": "s390x",
         "linux_i686": "i386"}
NODE = {"linux-x64": "x86-64", "linux-arm64": "aarch64", "linux-s390x": "s390x",
        "linux-ia32": "i386", "win32-x64": "x86-64", "win32-ia32": "i386"}
NUGET = {"linux-x64": "x86-64", "linux-arm64": "aarch64", "win-x64": "x86-64", "win-x86": "i386"}
WINDOWS = {"x64": "x86-64", "x86": "i386"}


def machine(data):
    if data[:4] == b"\x7fELF":
        order = "<" if data[5] == 1 else ">"
        return "ELF " + ELF.get(struct.unpack_from(order + "H", data, 18)[0], "unknown")
    if data[:2] == b"MZ":
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        return "PE " + PE.get(struct.unpack_from("<H", data, pe + 4)[0], "unknown")
    return "not a library"


failures = []


def check(where, data, kind, cpu):
    got, want = machine(data), f"{kind} {cpu}"
    if got != want:
        failures.append(f"{where}: {got}, expected {want}")


def main(release, version):
    release = pathlib.Path(release)
    seen = 0
    for tag, cpu in WHEEL.items():
        wheel = release / f"velt_crypt-{version}-py3-none-{tag}.whl"
        with zipfile.ZipFile(wheel) as z:
            check(wheel.name, z.read("velt_crypt/libVelt_Crypt.so.1"), "ELF", cpu)
            if f"Tag: py3-none-{tag}" not in z.read(f"velt_crypt-{version}.dist-info/WHEEL").decode():
                failures.append(f"{wheel.name}: its WHEEL file names another tag")
        seen += 1
    with tarfile.open(release / f"velt-crypt-{version}.tgz") as tar:
        for folder, cpu in NODE.items():
            name = "Velt_Crypt.dll" if folder.startswith("win32") else "libVelt_Crypt.so.1"
            member = f"package/prebuilds/{folder}/{name}"
            check(member, tar.extractfile(member).read(), "PE" if "win32" in folder else "ELF", cpu)
            seen += 1
        # koffi's own binary for each platform that has a library.
        for folder in NODE:
            if folder == "linux-s390x":
                continue  # koffi is not built for IBM Z
            try:
                tar.getmember(f"package/node_modules/@koromix/koffi-{folder}/package.json")
            except KeyError:
                failures.append(f"the npm package lacks koffi's binary for {folder}")
    with zipfile.ZipFile(release / f"VeltCrypt.{version}.nupkg") as z:
        for rid, cpu in NUGET.items():
            name = "Velt_Crypt.dll" if rid.startswith("win") else "libVelt_Crypt.so"
            member = f"runtimes/{rid}/native/{name}"
            check(member, z.read(member), "PE" if rid.startswith("win") else "ELF", cpu)
            seen += 1
    with zipfile.ZipFile(release / f"Velt_Crypt-{version}-windows.zip") as z:
        for arch, cpu in WINDOWS.items():
            member = f"Velt_Crypt-{version}-windows/{arch}/Velt_Crypt.dll"
            check(member, z.read(member), "PE", cpu)
            seen += 1
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print(f"{seen} libraries, each of its platform")


if __name__ == "__main__":
    main(*sys.argv[1:3])
