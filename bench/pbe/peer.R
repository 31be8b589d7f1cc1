# Reference PBE evaluation in R, used as the benchmark's peer.
#
#   Rscript peer.R ARGS.json     ARGS.json holds {"input": {...}}; prints the main results as JSON
suppressPackageStartupMessages(library(jsonlite))

args <- commandArgs(trailingOnly = TRUE)
inp <- fromJSON(args[[1]], simplifyVector = TRUE)$input

mean_squares <- function(d, S, n, l) {
  y <- log(d$measurement)
  key <- paste(d$batch, d$container, sep = "_")
  gm <- tapply(y, key, mean)
  msb <- if (n * l == 1) 0 else sum((gm - mean(y))^2) * S / (n * l - 1)
  msw <- if (S < 2) 0 else sum((y - gm[key])^2) / ((S - 1) * l * n)
  c(msb = msb, msw = msw, mean = mean(y))
}

S <- inp$stage_count
nR <- inp$reference_batch_count * inp$reference_samples_per_batch
nT <- inp$test_batch_count * inp$test_samples_per_batch
r <- mean_squares(inp$reference_data, S, inp$reference_samples_per_batch, inp$reference_batch_count)
t <- mean_squares(inp$test_data, S, inp$test_samples_per_batch, inp$test_batch_count)
sigmaR <- sqrt(r[["msb"]] / S + (S - 1) * r[["msw"]] / S)
sigmaT <- sqrt(t[["msb"]] / S + (S - 1) * t[["msw"]] / S)
delta <- t[["mean"]] - r[["mean"]]
E <- c(D = delta^2, `1` = t[["msb"]] / S, `2` = (S - 1) * t[["msw"]] / S)
Es <- c(-3.0891 * r[["msb"]] / S, -3.0891 * (S - 1) * r[["msw"]] / S)
Ec <- c(-r[["msb"]] / S, -(S - 1) * r[["msw"]] / S)
df <- c(nR + nT - 2, nT - 1, nT * (S - 1), nR - 1, nR * (S - 1))
q <- function(p, k) if (k > 0) qchisq(p, k) else 0
lim <- function(k, e, qq) if (k > 0 && qq > 0) k * e / qq else 0
tq <- if (df[1] > 0) -qt(0.05, df[1]) else NaN
q1 <- q(1 - 0.95, df[2]); q2 <- q(1 - 0.95, df[3]); q3 <- q(0.95, df[4]); q4 <- q(0.95, df[5])
HD <- (abs(delta) + tq * sqrt(r[["msb"]] / nR / S + t[["msb"]] / nT / S))^2
H <- c(lim(df[2], E[[2]], q1), lim(df[3], E[[3]], q2))
Hs <- c(lim(df[4], Es[1], q3), lim(df[5], Es[2], q4))
Hc <- c(lim(df[4], Ec[1], q3), lim(df[5], Ec[2], q4))
U <- (c(HD, H) - E)^2
EqR <- sum(E) + sum(Es); UqR <- sum(U) + sum((Hs - Es)^2)
EqT <- sum(E) + sum(Ec) - 2.0891 * 0.1^2; UqT <- sum(U) + sum((Hc - Ec)^2)
HetaR <- EqR + sqrt(UqR); HetaT <- EqT + sqrt(UqT)
ref <- isTRUE(sigmaR > 0.1)
heta <- if (ref) HetaR else HetaT
cat(toJSON(list(sigmaR = sigmaR, sigmaT = sigmaT, scaleType = if (ref) "Reference" else "Constant",
                HetaR = HetaR, HetaT = HetaT, isEquivalent = isTRUE(heta <= 0)),
           auto_unbox = TRUE, digits = NA), "\n")
