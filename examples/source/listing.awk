# Writes the file listing from files.lines (already in code page 437): the
# header and ruler lines, the date line, then the entries in the order of
# their 12-column keys, each followed by its description lines. The self
# entry DIR gets the listing's own size. With upload=1 it writes an upload
# listing instead: the entries as they come, no header lines.

function key(spec,    dot, name, ext) {
  dot = index(spec, ".")
  name = dot ? substr(spec, 1, dot - 1) : spec
  ext = dot ? substr(spec, dot + 1) : ""
  return sprintf("%-9s%-3s", name, ext)
}

/^#/ || /^$/ { next }
{ gsub(/\\t/, "\t") }
/^F / {
  split(substr($0, 3), f, "|")
  n++; keys[n] = key(f[1]); size[n] = f[2]
  head[n] = sprintf("%-8s %-3s %s %-8s %-2s %s", substr(keys[n], 1, 8), substr(keys[n], 10, 3), \
                    "@@SIZE@", f[3], f[4], f[5])
  body[n] = ""
  next
}
/^D / { body[n] = body[n] sprintf("         %s\r\n", substr($0, 3)); next }
/^R / { body[n] = body[n] substr($0, 3) "\r\n"; next }
END {
  if (upload) {
    for (i = 1; i <= n; i++) {
      sub(/@@SIZE@/, sprintf("%7d", size[i]), head[i])
      printf "%s\r\n%s", head[i], body[i]
    }
    exit
  }
  for (i = 2; i <= n; i++)             # insertion sort by key
    for (j = i; j > 1 && keys[j - 1] > keys[j]; j--) {
      t = keys[j]; keys[j] = keys[j - 1]; keys[j - 1] = t
      t = size[j]; size[j] = size[j - 1]; size[j - 1] = t
      t = head[j]; head[j] = head[j - 1]; head[j - 1] = t
      t = body[j]; body[j] = body[j - 1]; body[j - 1] = t
    }
  text = "Filespec Ext # Bytes Upl Date CA Uploader\r\n" \
         "-------- --- ------- -------- -- ----------------------------------------------\r\n" \
         sprintf("%c%20s%s  New files are marked with their upload date\r\n", 1, "", "11-14-93")
  for (i = 1; i <= n; i++) text = text head[i] "\r\n" body[i]
  total = length(text)
  for (i = 1; i <= n; i++) {
    s = size[i]
    if (keys[i] == "DIR         ") s = total
    if (keys[i] == "DIR      ZIP") s = int(total * 0.38)
    sub(/@@SIZE@/, sprintf("%7d", s), text)
  }
  printf "%s", text
}
