# Times the R readers on the benchmark files: data.table::fread for csv, readxl for xls and xlsx.
# Prints one line per format: "<format> <best seconds of REPEATS>".
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
repeats <- as.integer(args[2])
suppressMessages({ library(readxl); library(data.table) })
best <- function(f) min(sapply(seq_len(repeats), function(i) system.time(f())[["elapsed"]]))
cat("csv", best(function() fread(file.path(dir, "bench.csv"), showProgress = FALSE)), "\n")
cat("xlsx", best(function() read_excel(file.path(dir, "bench.xlsx"))), "\n")
cat("xls", best(function() read_excel(file.path(dir, "bench.xls"))), "\n")
