# The unbalanced-design model of calculate_ivpt, log value ~ donor + treatment, fitted in R two
# ways on the same data. usage: Rscript fit.R data.csv
suppressPackageStartupMessages(library(Matrix))
args <- commandArgs(trailingOnly = TRUE)
d <- read.csv(args[1])
d$donor <- factor(d$donor)
d$t <- as.numeric(d$treat == "T")

sparse_fit <- function(y) {
  X <- sparse.model.matrix(~ donor + t, d)
  A <- crossprod(X)
  ch <- Cholesky(A)
  beta <- as.vector(solve(ch, crossprod(X, y)))
  e <- y - as.vector(X %*% beta)
  g <- ncol(X)
  unit <- numeric(g); unit[g] <- 1
  mgg <- as.vector(solve(ch, unit))[g]
  df <- nrow(X) - g
  c(ihat = beta[g], se = sqrt(sum(e^2) / df * mgg))
}

for (ep in c("amt", "jmax")) {
  y <- log(d[[ep]])
  t0 <- proc.time()[["elapsed"]]
  s <- sparse_fit(y)
  cat(sprintf("R sparse %s: %.3f s  ihat %.15g  se %.15g\n", ep, proc.time()[["elapsed"]] - t0, s[1], s[2]))
}
if (Sys.getenv("IVPT_BENCH_SKIP_LM") == "") {
  y <- log(d$amt)
  t0 <- proc.time()[["elapsed"]]
  fit <- lm(y ~ donor + t, data = d)
  co <- summary(fit)$coefficients["t", ]
  cat(sprintf("R lm amt: %.3f s  ihat %.15g  se %.15g\n", proc.time()[["elapsed"]] - t0, co[1], co[2]))
}
