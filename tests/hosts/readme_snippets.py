"""Builds and runs every C, C++ and Python snippet of the README and of the
pages in docs/ beside it, so that none can rot, and compiles the C# and Pascal
ones against their bindings. A C or C++ snippet without a main() is wrapped
into one: its #include lines stay on top, the rest becomes the body. C is built as C99, C++
as C++17 (the standard the C++ header states), warnings as errors; each
program must exit with 0. A Python snippet runs as it stands against the
built library, and each `print(...)  # text` must print that text. The
Windows snippet is compiled by MinGW-w64 where it is installed, else against
a stub <windows.h> that declares the few calls it makes. The C# snippet is
compiled by mcs into a Main() of its own with VeltCrypt.cs; the Pascal one by
fpc into a program that uses the VeltCrypt unit (its declarations first, its
statements in the body), without linking.

Usage: readme_snippets.py README.md BUILD_DIR C_COMPILER CXX_COMPILER"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

README, BUILD, CC, CXX = sys.argv[1:5]
SOURCE = pathlib.Path(README).resolve().parent
LIBRARY = next(pathlib.Path(BUILD).resolve().glob("libVelt_Crypt.so.*.*.*"))

PRELUDE = {
    "c": "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n",
    "cpp": "#include <iostream>\n#include <string>\n",
}
WINDOWS_STUB = """typedef void* HMODULE;
typedef long long (*FARPROC)(void);
HMODULE LoadLibraryA(const char* name);
FARPROC GetProcAddress(HMODULE module, const char* name);
int FreeLibrary(HMODULE module);
"""


def snippets(text):
    for m in re.finditer(r"^```(c|cpp|python|csharp|pascal)\n(.*?)^```", text, re.M | re.S):
        line = text.count("\n", 0, m.start()) + 1
        yield m.group(1), m.group(2), line


def program(language, code):
    if re.search(r"\bmain\s*\(", code):
        return code
    lines = code.splitlines()
    includes = [l for l in lines if l.startswith("#include")]
    body = [l for l in lines if not l.startswith("#include")]
    signature = "int main(void)" if language == "c" else "int main()"
    return (PRELUDE[language] + "\n".join(includes) + f"\n\n{signature} {{\n" +
            "\n".join("  " + l for l in body) + "\n  return 0;\n}\n")


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def check_compiled(language, code, work, name):
    source = work / f"{name}.{language}"
    source.write_text(program(language, code))
    warnings = ["-Wall", "-Wextra", "-Wpedantic", "-Werror", "-Wno-unused-variable",
                "-Wno-unused-but-set-variable"]
    if "<windows.h>" in code:
        mingw = shutil.which("x86_64-w64-mingw32-gcc")
        if mingw:
            return run([mingw, "-std=c99", *warnings, "-fsyntax-only", "-I", SOURCE / "include",
                        source])
        (work / "stub").mkdir(exist_ok=True)
        (work / "stub" / "windows.h").write_text(WINDOWS_STUB)
        return run([CC, "-std=c99", *warnings, "-fsyntax-only", "-I", work / "stub",
                    "-I", SOURCE / "include", source])
    compiler, standard = (CC, "-std=c99") if language == "c" else (CXX, "-std=c++17")
    built = run([compiler, standard, *warnings, "-I", SOURCE / "include", source,
                 "-o", work / name, "-L", LIBRARY.parent, "-lVelt_Crypt",
                 f"-Wl,-rpath,{LIBRARY.parent}"])
    return built if built.returncode != 0 else run([work / name], timeout=60)


def check_csharp(code, work, name):
    lines = code.splitlines()
    usings = [l for l in lines if l.startswith("using ")]
    body = [l for l in lines if not l.startswith("using ")]
    source = work / f"{name}.cs"
    source.write_text("\n".join(usings) + "\nstatic class Snippet {\n  static void Main() {\n" +
                      "\n".join("    " + l for l in body) + "\n  }\n}\n")
    return run(["mcs", "-langversion:7", "-warnaserror", "-nowarn:219,168", "-out:" + str(work / name),
                SOURCE / "bindings" / "csharp" / "VeltCrypt.cs", source])


def check_pascal(code, work, name):
    lines = code.splitlines()
    declarations = [l for l in lines if re.match(r"(const|function|procedure) ", l)]
    body = [l for l in lines if l not in declarations and l.strip()]
    assigned = sorted(set(re.findall(r"^(\w+) :=", code, re.M)))
    source = work / f"{name}.pas"
    source.write_text("program snippet;\n{$MODE DELPHI}{$H+}\nuses VeltCrypt;\n" +
                      "\n".join(declarations) + "\nvar " + ", ".join(assigned) +
                      ": RawByteString;\nbegin\n" + "\n".join(body) + "\nend.\n")
    # Compiled without linking: fpc leaves its link script and resource file in the
    # working folder, so run it in the scratch folder, not the source tree.
    return run(["fpc", "-Cn", "-vewn", "-Sew", f"-FU{work}", f"-Fu{SOURCE / 'bindings' / 'pascal'}",
                source], cwd=work)


def check_python(code, work):
    env = dict(os.environ, VELT_CRYPT_LIBRARY=str(LIBRARY),
               PYTHONPATH=str(SOURCE / "bindings" / "python"), PYTHONDONTWRITEBYTECODE="1")
    result = run([sys.executable, "-c", code], env=env, cwd=work, timeout=60)
    want = [m.group(1).strip() for m in re.finditer(r"print\(.*\)\s*#\s*(.*)$", code, re.M)]
    if result.returncode == 0 and result.stdout.split("\n")[:-1] != want:
        result.returncode = 1
        result.stderr += f"printed {result.stdout.splitlines()}, the comments say {want}"
    return result


def pages():
    """The README, then every page of docs/, each with the name reports give it."""
    yield "README", pathlib.Path(README)
    for page in sorted((SOURCE / "docs").glob("*.md")):
        yield f"docs/{page.name}", page


def main():
    passed = failed = 0
    counts = {}
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        for page, path, language, code, line in (
                (page, path, *snippet) for page, path in pages()
                for snippet in snippets(path.read_text(encoding="utf-8"))):
            counts[language] = counts.get(language, 0) + 1
            name = f"snippet_{path.stem.replace('-', '_')}_{line}"
            if language == "python":
                result = check_python(code, work)
            elif language == "csharp":
                result = check_csharp(code, work, name)
            elif language == "pascal":
                result = check_pascal(code, work, name)
            else:
                result = check_compiled(language, code, work, name)
            if result.returncode == 0:
                passed += 1
            else:
                failed += 1
                print(f"FAIL: {page} line {line} ({language}):\n{result.stdout}{result.stderr}")
    print(f"snippets: {counts}")
    if not all(counts.get(k) for k in ("c", "cpp", "python", "csharp", "pascal")):
        print("FAIL: the README and docs/ lost their C, C++, Python, C# or Pascal snippets")
        failed += 1
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
