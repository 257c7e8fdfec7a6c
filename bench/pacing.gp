# Frame-interval distribution of the long pacing runs; bench/run passes the
# data files of the Qt 6 and Qt 5 suites and the output file.
set terminal pngcairo size 1100,800 font ",10"
set output output
set multiplot layout 2,1 title "Frame intervals at renderPeriodically(1/60.0) (timer 17 ms), 0.25 ms bins"
set xlabel "frame interval (ms)"
set ylabel "frames (%)"
set xrange [13:22]
set yrange [0:*]
set grid
set key top right
set arrow 1 from 17, graph 0 to 17, graph 1 nohead dashtype 2 lc rgb "gray40"
set title "Qt 6"
plot for [i=2:4] qt6 using 1:i with steps lw 2 title columnheader(i)
set title "Qt 5"
plot for [i=2:4] qt5 using 1:i with steps lw 2 title columnheader(i)
unset multiplot
