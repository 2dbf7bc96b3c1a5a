# A caller log as the host writes it: one block per call, the newest call
# first, the lines inside a call in the order they happened. Every kind of
# line appears: logons at many speeds, logoffs and carrier losses, downloads
# and uploads, messages, doors, bulletins, rejected speeds, remarks, ignored
# and unknown lines, and calls that go past midnight.
#
# Variables: seed (the random sequence), gap (the shortest pause between
# two calls in seconds), first (first day of the month),
# days (how many days), month, node.

function rnd(n) {  # a whole number from 0 to n-1; Park-Miller, exact in doubles
  state = (state * 16807) % 2147483647
  return int(state / 2147483647 * n)
}
function pick(list,    parts, k) {
  k = split(list, parts, "|")
  return parts[rnd(k) + 1]
}
function clock(t) {  # seconds of the day as hh:mm:ss
  t = t % 86400
  return sprintf("%02d:%02d:%02d", int(t / 3600), int(t % 3600 / 60), t % 60)
}
function event(code, text) {  # an event line: two blanks, the code, the text
  block = block sprintf("  %c  %s\r\n", code, text)
}

BEGIN {
  state = seed
  names = "JOHN HALVERSEN|MARTA OKONKWO|DIETER M\201LLER|SUE PELLEGRINI|KEN ASHWORTH|" \
          "LINDA TRAN|BOB KOWALCZYK|RENEE DUBOIS|PAUL ESTRADA|GRETA LINDQVIST|" \
          "TOM BRANNIGAN|AMY FITZROY|JOS\220 IBARRA|WALT CHEN|KARIN STOLZ|" \
          "MIKE O'DELL|NORA VASQUEZ|FRANK BIERMANN"
  cities = "Millbrook, OR|Salem, OR|Eugene, OR|Portland, OR|Corvallis, OR|" \
           "Albany, OR|Bend, OR|Vancouver, WA"
  files = "TERMIX31.ZIP|ZEDIT40.ZIP|NODELIST.A42|QUORIN12.ZIP|ARCVIEW2.ZIP|" \
          "GOFISH.ZIP|STARLANE.ZIP|VIRSCAN9.ZIP|DIR.ZIP|README.TXT|" \
          "MODEMFAQ.TXT|FONTPAK3.ZIP|BATUTIL.ZIP|CHESSPRO.ZIP"
  protocols = "Z|Z|Z|Z|Y|X|G|1|H|K|B|C|J|M|A"
  speeds = "2400|2400|2400|9600|9600|14400|14400|14400|19200|38400|1200|12000|16800|4800|7200"
  doors = "LORD|TRADEWARS|GLOBAL WAR|USURPER|OOII"

  ncalls = 0
  t = 7 * 3600 + rnd(3600)               # seconds since the first day's midnight
  end_t = days * 86400
  while (t < end_t) {
    day = int(t / 86400); tod = t % 86400
    if (tod < 7 * 3600 && tod >= 2 * 3600) {   # nobody calls before seven
      t = day * 86400 + 7 * 3600 + rnd(2400); continue
    }
    date = sprintf("%02d-%02d-93", month, first + day)
    block = ""

    # A caller whose speed the host turns away stands alone between calls.
    if (rnd(14) == 0) {
      event(247, sprintf("%-4d BPS caller rejected at %s", pick("300|1200|1200|2400|4800"), clock(t)))
      blocks[++ncalls] = block
      t += 300 + rnd(1800); continue
    }
    # Now and then a stray line of the host.
    k = rnd(40)
    if (k == 0) event(128, "Chat with the sysop ended")
    if (k == 1) event(240, "Node " node " paused by the sysop")
    if (k == 2) block = block sprintf("\t?  Fax tone detected, call dropped\r\n")
    if (k == 3) block = block sprintf("GUEST LOGON REFUSED - NO DATE\r\n")
    if (k == 4) block = block "\r\n"

    name = pick(names); city = pick(cities); speed = pick(speeds)
    ansi = rnd(4) > 0 ? " ANSI " : " TTY  "
    len = 180 + rnd(50 * 60)
    if (tod > 23 * 3600) len += 1800     # late callers stay up
    block = block sprintf("%-18s %-16s %s @ %s %5d,N,8,1%sSec %d\r\n", \
                          name, city, date, clock(t), speed, ansi, 10 + 10 * rnd(3))
    if (speed >= 9600) event(144, "Error correcting connection (V.42bis)")
    if (rnd(9) == 0) event(225, "New caller registered")
    if (rnd(6) == 0) event(220, "Illegal password attempt")
    if (rnd(3) == 0) event(232, sprintf("Bulletin # %-2d read", 1 + rnd(8)))
    if (rnd(3) == 0) event(232, sprintf("Bulletin # %-2d read", 1 + rnd(8)))
    msg = 0
    if (rnd(3) == 0) {
      event(226, "Message left in conference " rnd(4)); msg = 1 + rnd(12)
    }
    if (rnd(8) == 0) { event(226, sprintf("QMU replies uploaded: %d", 1 + rnd(9))); msg += 2 }
    if (rnd(4) == 0)
      event(231, sprintf("%-15s%3d  %-10s Messaging: %.1f", "Opened DOOR #", \
                         1 + rnd(5), pick(doors), rnd(30) / 10))
    n = rnd(4)
    for (i = 0; i < n; i++)
      event(222, sprintf("%-12s Downloaded using %s", pick(files), pick(protocols)))
    if (rnd(7) == 0) event(229, sprintf("Missing file: %s", pick("OLDGAMES.ZIP|DOS50UPD.ZIP|BBSLIST.TXT")))
    if (rnd(8) == 0) event(223, sprintf("%-12s Uploaded using Z", pick("NEWUTIL.ZIP|TAXCALC4.ZIP|BBSAD.TXT")))
    if (rnd(10) == 0) event(227, "Sysop paged, no answer")
    if (rnd(5) == 0) event(157, pick("Caller asked for more download time|Caller's time adjusted by the sysop|" \
                                     "Node " node " recycled after the call|Sysop note: verify this caller"))
    if (rnd(14) == 0) event(224, "Error writing MSGS\\USERS.IDX, retried")
    if (rnd(12) == 0) event(219, "Input timeout, caller dropped")
    off = t + len
    if (rnd(9) == 0)
      event(221, sprintf("Carrier lost @ %s  Time messaging: %4.1f min", clock(off), msg))
    else
      event(228, sprintf("Logged off @ %s  Time messaging: %4.1f min", clock(off), msg))
    blocks[++ncalls] = block
    t = off + gap + rnd(gap * 8)
  }
  for (i = ncalls; i >= 1; i--) printf "%s", blocks[i]
}
