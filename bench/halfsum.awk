# halfsum's job in awk, the peer bench/run times it against: the same
# traces and the same total. Its traces go through one "cat 1>&2", the
# fastest way for awk to reach standard error.
NR > 1 {
	s = $0
	if ((k = index(s, "\r")) > 0)
		s = substr(s, 1, k - 1)
	p = 0
	while ((k = index(s, "S")) > 0) {
		p += k
		z += 1 / 2 ^ p
		printf "sadi, %.0f, %f\n", 2 ^ p, z | "cat 1>&2"
		s = substr(s, k + 1)
	}
}
END {
	close("cat 1>&2")
	printf "%.0f\n", z == int(z) ? z : int(z) + 1
}
