# SPDX-License-Identifier: MIT
# How long after the hundredth-of-a-second tick that ends each pause its
# next frame began, from a trace: the first fall of DTR after a rest of
# over 20 ms, against the wall clock's hundredths (the header gives the
# wall clock at time 0). Prints the mean and the worst, in ms, and the
# number of pauses.
#   awk -f scripts/next-frame.awk TRACE.vcd
/^\$comment time 0 is/ { split($5, wall, "."); offset = substr(wall[2], 1, 9) % 10000000 }
/^\$var wire 1 / { id[$5] = $4 }
/^#/ { t = substr($1, 2) + 0; next }
id["DTR"] != "" && $0 == "0" id["DTR"] {
    if (last != "" && t - last > 20000000) {
        late = (t + offset) % 10000000
        n++; sum += late; if (late > worst) worst = late
    }
}
id["DTR"] != "" && substr($0, 2) == id["DTR"] { last = t }
END { if (n) printf "%.3f %.3f %d\n", sum / n / 1e6, worst / 1e6, n; else print "0 0 0" }
