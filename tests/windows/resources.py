"""Reads the Windows program's own resources back from the built file:
the version record, the manifest and the icon, and checks what it needs
from a Windows machine (a GUI program whose only DLLs are the system's).

    python3 resources.py PROGRAM ICON-32-PNG OUTPUT-DIR
"""

import pathlib
import re
import struct
import subprocess
import sys

program, icon32, out = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
out.mkdir(parents=True, exist_ok=True)
failed = False


def check(what, ok, seen=""):
    global failed
    print(("PASS: " if ok else "FAIL: ") + what + ("" if ok else f" (saw {seen!r})"))
    failed |= not ok


def resource(kind, name=None):
    command = ["wrestool", "-x", "--raw", f"--type={kind}", program]
    if name is not None:
        command.insert(-1, f"--name={name}")
    return subprocess.run(command, check=True, capture_output=True).stdout


# --- the version record -----------------------------------------------------
version = resource(16)
(out / "version.bin").write_bytes(version)
at = version.find(struct.pack("<I", 0xFEEF04BD))
check("the version record has its fixed part", at >= 0)
if at >= 0:
    _, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", version, at)

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    check("file version 1.0.0.0", dotted(file_ms, file_ls) == "1.0.0.0", dotted(file_ms, file_ls))
    check("product version 1.0.0.0", dotted(product_ms, product_ls) == "1.0.0.0",
          dotted(product_ms, product_ls))

text = version.decode("utf-16-le", errors="replace")


def string_value(key):
    # A string entry is its key and its value, each ending in a NUL, the
    # value aligned to four bytes (so one or two NULs between them).
    match = re.search(key + "\0+([^\0]*)\0", text)
    return match.group(1) if match else None


check("the strings are in the Russian, code page 1251 block", "041904E3" in text.upper())
for key, expected in [("ProductName", "Zentrovik"), ("FileVersion", "1.0.0.0"),
                      ("ProductVersion", "1.0.0.0"), ("OriginalFilename", "zentrovik.exe"),
                      ("FileDescription", "Зентровик: цифры и счёт для малышей")]:
    check(f"{key} is '{expected}'", string_value(key) == expected, string_value(key))
# The value follows its key after padding to four bytes.
translation = version.find("Translation\0".encode("utf-16-le"))
languages = version[translation + 24:translation + 32] if translation >= 0 else b""
check("the translation is Russian (0x0419), code page 1251",
      struct.pack("<HH", 0x0419, 1251) in languages, languages.hex())

# --- the manifest -------------------------------------------------------------
manifest = resource(24, 1).decode("utf-8")
(out / "manifest.xml").write_text(manifest)
for what, pattern in [
    ("common controls version 6", r'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0"'),
    ("runs as the invoking user", r'requestedExecutionLevel level="asInvoker"'),
    ("per-monitor DPI awareness (v2)", r"<dpiAwareness[^>]*>PerMonitorV2"),
    ("per-monitor DPI awareness (older Windows)", r"<dpiAware[^>]*>true/pm<"),
]:
    check(f"the manifest asks for {what}", re.search(pattern, manifest) is not None)

# --- the icon ---------------------------------------------------------------
ico = out / "mainicon.ico"
ico.write_bytes(subprocess.run(["wrestool", "-x", "--type=group_icon", "--name=MAINICON", program],
                               check=True, capture_output=True).stdout)
listing = subprocess.run(["icotool", "-l", str(ico)], check=True, capture_output=True,
                         text=True).stdout
sizes = sorted({int(w) for w in re.findall(r"--width=(\d+)", listing)})
check("MAINICON holds 16 to 256 pixel images", {16, 24, 32, 48, 256} <= set(sizes), sizes)
check("every image of MAINICON is true colour with alpha",
      all(depth == "32" for depth in re.findall(r"--bit-depth=(\d+)", listing)), listing)
subprocess.run(["icotool", "-x", "-w", "32", "-o", str(out / "mainicon-32.png"), str(ico)], check=True)
difference = subprocess.run(["compare", "-metric", "AE", str(out / "mainicon-32.png"), str(icon32),
                             "null:"], capture_output=True, text=True).stderr.strip()
check("its 32x32 image is the game's icon art", difference == "0", difference)

# --- a program for a clean Windows --------------------------------------------
headers = subprocess.run([sys.argv[4] if len(sys.argv) > 4 else "x86_64-w64-mingw32-objdump",
                          "-p", program], check=True, capture_output=True, text=True).stdout
check("a Windows GUI program", "(Windows GUI)" in headers)
dlls = sorted(set(re.findall(r"DLL Name: (\S+)", headers)))
(out / "dlls.txt").write_text("\n".join(dlls) + "\n")
system = re.compile(r"(?i)^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|imm32|winmm|"
                    r"version|setupapi|cfgmgr32|msvcrt|shlwapi|comctl32|dwmapi|uxtheme|"
                    r"api-ms-win-.*)\.dll$")
check("it needs only DLLs that come with Windows", all(system.match(d) for d in dlls),
      [d for d in dlls if not system.match(d)])

sys.exit(1 if failed else 0)
