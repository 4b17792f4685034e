"""A build backend (PEP 517) for the velt-crypt module, written with the
standard library only, so that pip needs nothing from a package index: a
wheel holds the package velt_crypt and its metadata, an sdist the sources.
The name, version and description are read from pyproject.toml."""

import base64
import hashlib
import io
import pathlib
import re
import tarfile
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
PACKAGE = "velt_crypt"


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
    return sorted(p for p in (ROOT / PACKAGE).rglob("*") if p.suffix == ".py" or p.name == "py.typed"
                  if "__pycache__" not in p.parts)


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    info = pathlib.Path(metadata_directory) / f"{_dist_info()}.dist-info"
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(_metadata(), encoding="utf-8")
    return info.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    base = _dist_info()
    wheel = f"{base}-py3-none-any.whl"
    info = f"{base}.dist-info"
    entries = [(p.relative_to(ROOT).as_posix(), p.read_bytes()) for p in _files()]
    entries += [
        (f"{info}/METADATA", _metadata().encode()),
        (f"{info}/WHEEL", b"Wheel-Version: 1.0\nGenerator: velt_build\nRoot-Is-Purelib: true\n"
                          b"Tag: py3-none-any\n"),
    ]
    record = []
    with zipfile.ZipFile(pathlib.Path(wheel_directory) / wheel, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
            record.append(f"{name},sha256={digest.decode()},{len(data)}")
        record.append(f"{info}/RECORD,,")
        z.writestr(f"{info}/RECORD", "\n".join(record) + "\n")
    return wheel


def build_sdist(sdist_directory, config_settings=None):
    base = _dist_info()
    sources = [ROOT / "pyproject.toml", ROOT / "README.md", ROOT / "_build" / "velt_build.py"]
    with tarfile.open(pathlib.Path(sdist_directory) / f"{base}.tar.gz", "w:gz") as tar:
        for path in sources + _files():
            tar.add(path, arcname=f"{base}/{path.relative_to(ROOT).as_posix()}")
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        metadata = _metadata().encode()
        info.size = len(metadata)
        tar.addfile(info, io.BytesIO(metadata))
    return f"{base}.tar.gz"
