"""A build backend (PEP 517) for the velt-crypt module, written with the
standard library only, so that pip needs nothing from a package index.

A wheel holds the package velt_crypt with the shared library inside it
(velt_crypt/libVelt_Crypt.so.1), tagged for one platform (py3-none-PLATFORM:
the module is plain Python over ctypes, so any Python 3 of that platform runs
it). The library is, in this order:
  - the file named by the config setting `library` (pip --config-settings
    library=PATH, or a direct call of build_wheel), with `platform` giving the
    tag of its platform (linux_aarch64, ...; this machine's by default);
  - built from the sources this folder belongs to (the checkout's
    CMakeLists.txt, two folders up), with CMake, into build/python there;
  - none, when there are no sources (a wheel built from the sdist): the wheel
    is then py3-none-any and the module loads the system's library.
An editable install (pip install -e) builds the library the same way and
tells the package where it is (velt_crypt/_location.py, not kept in git).

Archives are reproducible: sorted entries, fixed modes, and the time of
SOURCE_DATE_EPOCH (1980-01-01 without it). The name, version and description
are read from pyproject.toml."""

import base64
import hashlib
import io
import os
import pathlib
import re
import subprocess
import sys
import sysconfig
import tarfile
import time
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
PACKAGE = "velt_crypt"
SOURCES = ROOT.parent.parent
LIBRARY_NAME = "libVelt_Crypt.so.1"


def _project():
    text = (ROOT / "pyproject.toml").read_text(encoding="utf-8")
    section = text.split("[project]", 1)[1]
    field = lambda key: re.search(rf'^{key}\s*=\s*"([^"]*)"', section, re.M).group(1)
    return field("name"), field("version"), field("description"), field("requires-python")


def _metadata():
    name, version, description, python = _project()
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    return (f"Metadata-Version: 2.1\nName: {name}\nVersion: {version}\nSummary: {description}\n"
            f"License: BSD-2-Clause\nRequires-Python: {python}\n"
            f"Description-Content-Type: text/markdown\n\n{readme}")


def _dist_info():
    name, version, _, _ = _project()
    return f"{name.replace('-', '_')}-{version}"


def _files():
    """The package's own files: its modules, stubs and typing marker; never the
    editable install's _location.py, caches or a library copied in by hand."""
    keep = (".py", ".pyi", ".typed")
    return sorted(p for p in (ROOT / PACKAGE).rglob("*")
                  if p.is_file() and p.suffix in keep and "__pycache__" not in p.parts
                  and p.name != "_location.py")


def _date_time():
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    return time.gmtime(max(epoch, 315532800))[:6]


def _this_platform():
    return re.sub(r"[-.]", "_", sysconfig.get_platform())


def _build_library():
    """Builds the shared library from the checkout with CMake; its path, or
    None when this folder is not inside the sources."""
    if not (SOURCES / "CMakeLists.txt").is_file() or not (SOURCES / "include" / "velt_crypt.h").is_file():
        return None
    build = SOURCES / "build" / "python"
    jobs = os.environ.get("VELT_JOBS") or str(os.cpu_count() or 1)
    print(f"velt_build: building the library in {build}", file=sys.stderr)
    for command in (["cmake", "-S", str(SOURCES), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release"],
                    ["cmake", "--build", str(build), "-j", jobs, "--target", "Velt_Crypt"]):
        try:
            subprocess.run(command, check=True, stdout=sys.stderr)
        except (OSError, subprocess.CalledProcessError) as e:
            raise RuntimeError(f"velt_build: {' '.join(command)} failed ({e}): install cmake, "
                               f"g++ and libtommath-dev, or pass --config-settings "
                               f"library=PATH to a built libVelt_Crypt.so.1") from e
    library = build / LIBRARY_NAME
    if not library.exists():
        raise RuntimeError(f"velt_build: the build left no {library}")
    return library.resolve()


def _library(config_settings):
    settings = config_settings or {}
    if settings.get("library"):
        library = pathlib.Path(settings["library"]).resolve()
        if not library.is_file():
            raise RuntimeError(f"velt_build: no library at {library}")
        return library, settings.get("platform") or _this_platform()
    library = _build_library()
    return library, (_this_platform() if library else "any")


def _write_wheel(path, tag, entries):
    """entries: (name in the wheel, bytes, executable) in any order; the RECORD
    is added last."""
    info = f"{_dist_info()}.dist-info"
    purelib = "true" if tag.endswith("-any") else "false"
    entries = sorted(entries) + [
        (f"{info}/METADATA", _metadata().encode(), False),
        (f"{info}/WHEEL", (f"Wheel-Version: 1.0\nGenerator: velt_build\n"
                           f"Root-Is-Purelib: {purelib}\nTag: {tag}\n").encode(), False),
    ]
    record = []
    stamp = _date_time()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data, executable in entries:
            entry = zipfile.ZipInfo(name, stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = (0o100755 if executable else 0o100644) << 16
            z.writestr(entry, data)
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
            record.append(f"{name},sha256={digest.decode()},{len(data)}")
        record.append(f"{info}/RECORD,,")
        entry = zipfile.ZipInfo(f"{info}/RECORD", stamp)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.external_attr = 0o100644 << 16
        z.writestr(entry, "\n".join(record) + "\n")


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def _prepare_metadata(metadata_directory):
    info = pathlib.Path(metadata_directory) / f"{_dist_info()}.dist-info"
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(_metadata(), encoding="utf-8")
    return info.name


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    return _prepare_metadata(metadata_directory)


def prepare_metadata_for_build_editable(metadata_directory, config_settings=None):
    return _prepare_metadata(metadata_directory)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    library, platform = _library(config_settings)
    tag = f"py3-none-{platform}"
    wheel = f"{_dist_info()}-{tag}.whl"
    entries = [(p.relative_to(ROOT).as_posix(), p.read_bytes(), False) for p in _files()]
    if library:
        entries.append((f"{PACKAGE}/{LIBRARY_NAME}", library.read_bytes(), True))
    _write_wheel(pathlib.Path(wheel_directory) / wheel, tag, entries)
    return wheel


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    """A wheel that puts this folder on the path (a .pth file); the library is
    built from the checkout and named in velt_crypt/_location.py."""
    library, platform = _library(config_settings)
    if library:
        relative = os.path.relpath(library, ROOT / PACKAGE)
        (ROOT / PACKAGE / "_location.py").write_text(
            "# Written by pip install -e: the library, relative to this package.\n"
            f"LIBRARY = {relative!r}\n", encoding="utf-8")
        tag = f"py3-none-{platform}"
    else:
        tag = "py3-none-any"
    wheel = f"{_dist_info()}-{tag}.whl"
    name = _project()[0].replace("-", "_")
    _write_wheel(pathlib.Path(wheel_directory) / wheel, tag,
                 [(f"__editable__.{name}.pth", f"{ROOT}\n".encode(), False)])
    return wheel


def build_sdist(sdist_directory, config_settings=None):
    base = _dist_info()
    sources = [ROOT / "pyproject.toml", ROOT / "README.md", ROOT / "_build" / "velt_build.py"]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))

    def fixed(info):
        info.mtime, info.uid, info.gid, info.uname, info.gname = epoch, 0, 0, "", ""
        return info

    path = pathlib.Path(sdist_directory) / f"{base}.tar.gz"
    with open(path, "wb") as raw:
        import gzip  # pylint: disable=import-outside-toplevel
        with gzip.GzipFile(fileobj=raw, mode="wb", mtime=epoch, filename="") as gz:
            with tarfile.open(fileobj=gz, mode="w", format=tarfile.PAX_FORMAT) as tar:
                for p in sorted(sources + _files()):
                    tar.add(p, arcname=f"{base}/{p.relative_to(ROOT).as_posix()}", filter=fixed)
                info = fixed(tarfile.TarInfo(f"{base}/PKG-INFO"))
                metadata = _metadata().encode()
                info.size = len(metadata)
                tar.addfile(info, io.BytesIO(metadata))
    return f"{base}.tar.gz"
