# The host's transfer log: one transfer a line, fields separated by ",":
# type, node, date, time, file name, bytes, caller, protocol. A type whose
# second letter is D is a download (ND normal, FD free of charges), NU an
# upload; a name ending in "*" marks a transfer the caller aborted.
function rnd(n) {
  state = (state * 16807) % 2147483647
  return int(state / 2147483647 * n)
}
function pick(list,    parts, k) {
  k = split(list, parts, "|")
  return parts[rnd(k) + 1]
}
function record(type, name) {
  minute += 5 + rnd(900 / n)           # the records of a day in the order of their times
  printf "%s,%d,11-%02d-1993,%02d:%02d,%s,%d,%s,%s\r\n", type, 1 + rnd(2), day, int(minute / 60), minute % 60, \
         name, 2000 + rnd(400000), pick(callers), pick("Z|Z|Z|Y|X|H|G")
}
BEGIN {
  state = seed
  # Popular files stand in the list more than once.
  files = "TERMIX31.ZIP|TERMIX31.ZIP|TERMIX31.ZIP|TERMIX31.ZIP|VIRSCAN9.ZIP|VIRSCAN9.ZIP|" \
          "VIRSCAN9.ZIP|NODELIST.A42|NODELIST.A42|QUORIN12.ZIP|QUORIN12.ZIP|STARLANE.ZIP|" \
          "ZEDIT40.ZIP|ZEDIT40.ZIP|DIR.ZIP|DIR.ZIP|DIR.ZIP|README.TXT|MODEMFAQ.TXT|GOFISH.ZIP|" \
          "ARCVIEW2.ZIP|CHESSPRO.ZIP|FONTPAK3.ZIP|BATUTIL.ZIP|OLDGAMES.ZIP"
  callers = "JOHN HALVERSEN|MARTA OKONKWO|SUE PELLEGRINI|KEN ASHWORTH|LINDA TRAN|" \
            "BOB KOWALCZYK|PAUL ESTRADA|TOM BRANNIGAN|AMY FITZROY|WALT CHEN"
  day = 1; n = 4; minute = 7 * 60
  record("NU", "BATUTIL.ZIP")          # the log begins with an upload
  for (day = 1; day <= 21; day++) {
    n = 2 + rnd(4); minute = 7 * 60
    for (i = 0; i < n; i++) {
      name = pick(files)
      k = rnd(12)
      if (k == 0) record("NU", pick("NEWUTIL.ZIP|TAXCALC4.ZIP|BBSAD.TXT"))
      else if (k == 1) record("ND", name "*")
      else if (name ~ /TXT$|^DIR|^NODELIST/) record("FD", name)
      else record("ND", name)
    }
  }
}
