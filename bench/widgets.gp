# Widgets per window: aggregate frame rate and the heartbeat's longest gap
# against the number of widgets in one window; bench/run passes the Qt 6 data
# file and the output file. Columns: widgets, then for 0 ms and 1/60 s each
# surface's aggregate fps and gap.
set terminal pngcairo size 1100,800 font ",10"
set output output
set multiplot layout 2,2 title "Widgets in one 800x600 window, clear only (Qt 6)"
set logscale x
set xtics (1, 4, 16, 50, 200)
set xlabel "widgets in the window"
set grid
set key top left
do for [j=0:1] {
    set title (j == 0 ? "renderPeriodically(0)" : "renderPeriodically(1/60.0)")
    set ylabel "aggregate frames per second"
    set yrange [0:*]
    plot for [i=0:3] data using 1:(column(2 + 8*j + 2*i)) with linespoints lw 2 title columnheader(2 + 8*j + 2*i)
}
do for [j=0:1] {
    set title (j == 0 ? "renderPeriodically(0)" : "renderPeriodically(1/60.0)")
    set ylabel "longest heartbeat gap (ms, 10 ms timer)"
    set logscale y
    set yrange [*:*]
    plot for [i=0:3] data using 1:(column(3 + 8*j + 2*i)) with linespoints lw 2 title columnheader(3 + 8*j + 2*i)
    unset logscale y
}
unset multiplot
