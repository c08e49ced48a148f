#!/usr/bin/env bash
# Cross-builds Brindlex.dll for 32-bit Windows (preset windows-dll) and checks its export table
# with the cross objdump: exactly the 17 exports under their plain names with ordinals 1 to 17
# in the interface's order, and every export removing its own arguments from the stack (each
# `ret` in its code is `ret $N` with N = 4 x its argument count). The DLL is not run here.
set -euo pipefail
cd "$(dirname "$0")/.."

objdump=i686-w64-mingw32-objdump
command -v "$objdump" >/dev/null || { echo "windows-dll-check: $objdump not found" >&2; exit 1; }

echo "== cross-build Brindlex.dll (windows-dll preset)"
if [[ "${CI:-}" == "true" ]]; then rm -rf build/windows-dll; fi
cmake --preset windows-dll -DTERRAVANE_WERROR=ON >/dev/null
cmake --build --preset windows-dll -j"$(nproc)"

dll=$(find build/windows-dll -name Brindlex.dll -type f | head -n 1)
[[ -n "$dll" ]] || { echo "windows-dll-check: Brindlex.dll was not built" >&2; exit 1; }

# Name and argument count, in ordinal order.
expected=(
  OpenSavFile:1 CloseSavFile:1 GetDominationLimit:1 GetPlayerCount:1
  GetFood:4 GetShields:4 GetGold:4 GetRiverTileCount:2 GetVisibleTileCount:2
  GetTileInfo:4 GetCityCount:2 GetCityInfo:4 GetGameInfo:2 GetPlayerInfo:3
  IsFileCompressed:1 Compress:2 Uncompress:2
)

headers=$("$objdump" -p "$dll")
disassembly=$("$objdump" -d --no-show-raw-insn "$dll")

# Plain POSIX awk (Debian's default is mawk): hexadecimal numbers are parsed by hand.
awk -v expected="${expected[*]}" -v disassembly_file=<(printf '%s\n' "$disassembly") '
  function fail(message) { print "windows-dll-check: " message > "/dev/stderr"; failed = 1 }
  function hex(text,    value, k) {
    value = 0
    text = tolower(text)
    sub(/^0x/, "", text)
    for (k = 1; k <= length(text); k++) value = value * 16 + index("0123456789abcdef", substr(text, k, 1)) - 1
    return value
  }
  /^ImageBase/ { imageBase = hex($2) }
  /^Export Address Table -- Ordinal Base/ { base = $NF; section = "eat"; next }
  /^\[Ordinal\/Name Pointer\] Table/ { section = "names"; next }
  /^$/ { section = "" }
  section == "eat" && /\+base\[/ {
    # "[   0] +base[   1] 14c0 Export RVA"
    line = $0
    gsub(/[\[\]]/, " ", line)
    split(line, f, " ")
    # f: index, "+base", ordinal, rva, ...
    rva[f[3]] = hex(f[4])
    eatCount++
  }
  section == "names" && /^\t\[/ {
    line = $0
    gsub(/[\[\]]/, " ", line)
    split(line, f, " ")
    nameIndex[f[2]] = f[1] + 0
    nameCount++
  }
  END {
    n = split(expected, want, " ")
    if (base != 1) fail("ordinal base is " base ", not 1")
    if (eatCount != n) fail("export address table has " eatCount " entries, not " n)
    if (nameCount != n) fail(nameCount " exported names, not " n)
    # Some objdump versions list each name with its index into the address table (ordinal -
    # base, from 0), others with the ordinal itself (from 1).
    indexed = 0
    for (name in nameIndex) if (nameIndex[name] == 0) indexed = 1
    # Functions of the disassembly by start address, with the ret instructions in each
    # (cold parts split off by the compiler count with their function).
    while ((getline line < disassembly_file) > 0) {
      if (line ~ /^[0-9a-f]+ <.*>:$/) {
        split(line, h, " ")
        symbol = substr(h[2], 2, length(h[2]) - 3)
        sub(/\.cold(\.[0-9]+)?$/, "", symbol)
        current = symbol
        if (!(symbol in startOf) && h[2] !~ /\.cold/) startOf[symbol] = hex(h[1])
        continue
      }
      if (current != "" && line ~ /\tret/) {
        rets[current] = rets[current] "|" line
      }
    }
    for (sym in startOf) symbolAt[startOf[sym]] = sym
    for (i = 1; i <= n; i++) {
      split(want[i], pair, ":")
      name = pair[1]; bytes = 4 * pair[2]
      if (!(name in nameIndex)) { fail(name " is not exported by its plain name"); continue }
      ordinal = nameIndex[name] + (indexed ? base : 0)
      if (ordinal != i) fail(name " has ordinal " ordinal ", not " i)
      address = imageBase + rva[ordinal]
      if (!(address in symbolAt)) { fail(name ": no code found at its export address"); continue }
      sym = symbolAt[address]
      count = split(rets[sym], list, "|")
      found = 0
      for (k = 2; k <= count; k++) {
        instruction = list[k]
        sub(/^[^\t]*\t/, "", instruction)
        gsub(/[ \t]+/, " ", instruction)
        if (instruction == sprintf("ret $0x%x", bytes)) found++
        else fail(name " (" sym "): \"" instruction "\" where the callee must remove " bytes " bytes")
      }
      if (found == 0) fail(name " (" sym "): no ret $0x" sprintf("%x", bytes) " found")
      else printf "  %2d %-20s ret $%d (%d)\n", i, name, bytes, found
    }
    if (failed) exit 1
  }
' <(printf '%s\n' "$headers")
echo "windows-dll-check: Brindlex.dll exports the 17 functions, ordinals 1-17, callee cleans up"
