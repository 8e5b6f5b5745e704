# (sources of this part of the window are added here)
