# gridload's echo in awk, the peer bench/run times it against.
{ for (i = 1; i <= NF; i++) printf "%d ", $i; print "" }
