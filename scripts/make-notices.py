#!/usr/bin/env python3
"""Writes packaging/THIRD-PARTY-NOTICES.txt from the copyright files of the
Debian packages that the Windows build links into Fendrake.dll and
fendrake-mask.exe, and that the web build compiles into fendrake-editor.html.

The texts are copied verbatim from those files, never retyped: run this again
after a dependency changes and commit the result. Needs the packages that
scripts/install-windows-deps.sh installs, libstb-dev, and Dear ImGui's source in
.deps/imgui.
"""

import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DOC = pathlib.Path("/usr/share/doc")
OUT = ROOT / "packaging" / "THIRD-PARTY-NOTICES.txt"


def paragraphs(path):
    """The paragraphs of a machine-readable Debian copyright file, as text."""
    text = path.read_text(encoding="utf-8")
    return [p for p in re.split(r"\n\s*\n(?=\S)", text.strip("\n")) if p.strip()]


def field(paragraph, name):
    m = re.match(rf"{name}:\s*(.*)", paragraph)
    return m.group(1) if m else None


def dep5(path, wanted_files, skip_files=()):
    """The Files paragraphs with a pattern that starts with one of
    `wanted_files` and with none of `skip_files`, followed by every
    stand-alone License paragraph they name."""
    paras = paragraphs(path)
    chosen, licences = [], set()
    for p in paras:
        files = field(p, "Files")
        if files is None:
            continue
        patterns = re.findall(r"\S+", p.split("Copyright:")[0].removeprefix("Files:"))
        kept = [pt for pt in patterns if not any(pt.startswith(s) for s in skip_files)]
        if any(pt == w or pt.startswith(w) for pt in kept for w in wanted_files):
            chosen.append(p)
            m = re.search(r"^License:\s*(.+)$", p, re.M)
            licences.update(re.split(r"\s+(?:or|and)\s+", m.group(1).strip()))
    standalone = []
    for p in paras:
        name = field(p, "License")
        if name is not None and field(p, "Files") is None and name.strip() in licences:
            standalone.append(p)
    return "\n\n".join(chosen + standalone)


def lines(path, first, last):
    """Lines first..last (1-based, inclusive) of a file, verbatim."""
    return "\n".join(path.read_text(encoding="utf-8").splitlines()[first - 1:last])


def version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                          capture_output=True, text=True, check=True).stdout


def imgui_version():
    changelog = (ROOT / ".deps" / "imgui" / "debian" / "changelog").read_text(encoding="utf-8")
    return re.match(r"imgui \(([^)]+)\)", changelog).group(1)


def between(path, start, end):
    """The lines of a file from the one equal to `start` up to, not including,
    the first one after it equal to `end`."""
    all_lines = path.read_text(encoding="utf-8").splitlines()
    i = all_lines.index(start)
    j = all_lines.index(end, i + 1)
    return "\n".join(all_lines[i:j]).rstrip()


def EDITOR_SECTIONS():
    return [
        ("nlohmann/json (in fendrake-mask.exe and fendrake-editor.html)",
         f"Debian package nlohmann-json3-dev {version('nlohmann-json3-dev')}, "
         "/usr/share/doc/nlohmann-json3-dev/copyright",
         dep5(DOC / "nlohmann-json3-dev" / "copyright", ["*"])),
        ("Emscripten's runtime, libc (musl), libc++, libc++abi and compiler-rt (in fendrake-editor.html)",
         f"Debian package emscripten {version('emscripten')}, /usr/share/doc/emscripten/copyright",
         dep5(DOC / "emscripten" / "copyright",
              ["*", "src/", "system/lib/libc/musl/", "system/lib/libcxx/", "system/lib/libcxxabi/",
               "system/lib/compiler-rt/", "system/lib/dlmalloc", "system/lib/embind/"],
              skip_files=["tests/", "third_party/"])),
        # The image layer's picture libraries, built for the page from the same Debian sources.
        ("zlib (in fendrake-editor.html)",
         f"Debian package zlib1g-dev {version('zlib1g-dev')}, /usr/share/doc/zlib1g-dev/copyright",
         dep5(DOC / "zlib1g-dev" / "copyright", ["*"])),
        ("libpng (in fendrake-editor.html)",
         f"Debian package libpng-dev {version('libpng-dev')}, /usr/share/doc/libpng-dev/copyright",
         dep5(DOC / "libpng-dev" / "copyright", ["*", "png"])),
        ("libjpeg-turbo (in fendrake-editor.html; its library only, without SIMD)",
         f"Debian package libjpeg62-turbo-dev {version('libjpeg62-turbo-dev')}, "
         "/usr/share/doc/libjpeg62-turbo-dev/copyright",
         dep5(DOC / "libjpeg62-turbo-dev" / "copyright", ["j", "cderror.h", "libjpeg.txt"],
              skip_files=["java/", "jpegtran.c"])),
        ("giflib (in fendrake-editor.html)",
         f"Debian package libgif-dev {version('libgif-dev')}, /usr/share/doc/libgif-dev/copyright",
         dep5(DOC / "libgif-dev" / "copyright", ["*", "openbsd-reallocarray.c"])),
    ]


def main():
    gcc_copyright = DOC / "gcc-mingw-w64-base" / "copyright"
    gcc_text = gcc_copyright.read_text(encoding="utf-8").splitlines()
    start = gcc_text.index("GCC is Copyright (C) 1986, 1987, 1988, 1989, 1990, 1991, 1992, 1993, 1994,")
    end = gcc_text.index(" - libvtv")
    exception = between(gcc_copyright, "GCC RUNTIME LIBRARY EXCEPTION", "libquadmath/*.[hc]:")

    sections = [
        ("Dear ImGui",
         f"Debian source package imgui {imgui_version()}, debian/copyright",
         dep5(ROOT / ".deps" / "imgui" / "debian" / "copyright", ["*", "imstb_*.h"])),
        ("stb (Dear ImGui's imstb_*.h files in Fendrake.dll and fendrake-mask.exe; stb_image_write.h in fendrake-mask.exe)",
         f"Debian package libstb-dev {version('libstb-dev')}, /usr/share/doc/libstb-dev/copyright",
         dep5(DOC / "libstb-dev" / "copyright", ["*"])),
        ("{fmt}",
         f"Debian package libfmt-dev {version('libfmt-dev')}, /usr/share/doc/libfmt-dev/copyright",
         dep5(DOC / "libfmt-dev" / "copyright", ["*"])),
        ("GCC runtime libraries: libstdc++ and libgcc, under the GCC Runtime Library Exception",
         f"Debian package gcc-mingw-w64-base {version('gcc-mingw-w64-base')}, "
         "/usr/share/doc/gcc-mingw-w64-base/copyright",
         "\n".join(gcc_text[start:end + 1]) + "\n\n" + exception),
        ("mingw-w64 runtime and winpthreads",
         f"Debian package mingw-w64-x86-64-dev {version('mingw-w64-x86-64-dev')}, "
         "/usr/share/doc/mingw-w64-x86-64-dev/copyright",
         dep5(DOC / "mingw-w64-x86-64-dev" / "copyright", ["*", "mingw-w64-crt/", "mingw-w64-libraries/winpthreads/"],
              skip_files=["mingw-w64-crt/profile/", "mingw-w64-libraries/winpthreads/tests_pthread/"])),
        ("GNU General Public License, version 3 (named by the GCC runtime's notice above)",
         "/usr/share/common-licenses/GPL-3",
         (pathlib.Path("/usr/share/common-licenses/GPL-3")).read_text(encoding="utf-8").rstrip()),

    ] + EDITOR_SECTIONS()

    rule = "=" * 78
    out = [
        "Third-party notices",
        "",
        "Fendrake.dll, fendrake-mask.exe and fendrake-editor.html contain code of the",
        "projects below, linked in statically. Each notice is copied unchanged from the",
        "copyright file of the Debian package that the build used, named above it.",
    ]
    for title, source, text in sections:
        out += ["", rule, title, f"From: {source}", rule, "", text]
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_text("\n".join(out) + "\n", encoding="utf-8")
    print(f"wrote {OUT.relative_to(ROOT)}")


if __name__ == "__main__":
    sys.exit(main())
