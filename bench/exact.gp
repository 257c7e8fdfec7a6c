# Frame intervals at 1/60 s with the timer's 17 ms and with exact pacing,
# against the GLFW loop; bench/run passes the data files of the Qt 6 and Qt 5
# suites (columns as the pacing runs write them) and the output file.
set terminal pngcairo size 1100,800 font ",10"
set output output
set multiplot layout 2,1 title "Frame intervals at 1/60 s: timer (17 ms) and exact pacing (16.667 ms), 0.25 ms bins"
set xlabel "frame interval (ms)"
set ylabel "frames (%)"
set xrange [14:20]
set yrange [0:*]
set grid
set key top right
set arrow 1 from 17, graph 0 to 17, graph 1 nohead dashtype 2 lc rgb "gray40"
set arrow 2 from 16.667, graph 0 to 16.667, graph 1 nohead dashtype 3 lc rgb "gray40"
do for [f=1:2] {
    set title (f == 1 ? "Qt 6" : "Qt 5")
    file = (f == 1 ? qt6 : qt5)
    plot for [i in "2 5 6 7 8"] file using 1:(column(int(i))) with steps lw 2 title columnheader(int(i))
}
unset multiplot
