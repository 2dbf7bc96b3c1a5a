# Writes DIR.IND for a file listing: one 18-byte record per entry line, in the
# order of the 12-column keys. After the key the record holds the entry's
# line number in the listing and its count of description lines (16-bit,
# little-endian), then two zero bytes.
BEGIN { RS = "\r\n" }
NR <= 2 || substr($0, 1, 1) == "\001" { next }
substr($0, 1, 1) > " " { n++; keys[n] = substr($0, 1, 12); line[n] = NR; desc[n] = 0; next }
n > 0 { desc[n]++ }
END {
  for (i = 2; i <= n; i++)
    for (j = i; j > 1 && keys[j - 1] > keys[j]; j--) {
      t = keys[j]; keys[j] = keys[j - 1]; keys[j - 1] = t
      t = line[j]; line[j] = line[j - 1]; line[j - 1] = t
      t = desc[j]; desc[j] = desc[j - 1]; desc[j - 1] = t
    }
  for (i = 1; i <= n; i++)
    printf "%s%c%c%c%c%c%c", keys[i], line[i] % 256, int(line[i] / 256), \
           desc[i] % 256, int(desc[i] / 256), 0, 0 > out
}
