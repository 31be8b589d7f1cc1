# Derives the expected numbers of the t-test statistics tests with R, independently of the page's
# code: t.test for the three tests, car::leveneTest (median-centred) for the equal-variance test,
# and a separate R implementation of the Shapiro-Wilk statistic with Royston's P approximation.
#
#   apt-get install r-base-core r-cran-car
#   Rscript derive-expected.R > expected.json
#
# CI does not run this script; expected.json is committed beside it.
suppressPackageStartupMessages({
  library(car)
  library(jsonlite)
})

# ---------------------------------------------------------------- data sets

x8 <- c(2, 4, 4, 4, 5, 5, 7, 9)
sw10 <- c(148, 154, 158, 160, 161, 162, 166, 170, 182, 195)
sw15 <- c(9.8, 10.1, 10.3, 10.4, 10.4, 10.6, 10.7, 10.9, 11.0, 11.2, 11.5, 11.9, 12.6, 13.8, 15.9)
sw25 <- c(0.3, 0.5, 0.6, 0.8, 0.9, 1.0, 1.1, 1.2, 1.4, 1.5, 1.7, 1.9, 2.0, 2.3, 2.5, 2.8, 3.1,
          3.5, 4.0, 4.6, 5.3, 6.1, 7.4, 9.0, 12.5)
eqA <- c(12.1, 11.8, 12.6, 13.0, 12.4, 11.9, 12.8, 12.2)
eqB <- c(11.2, 11.9, 11.5, 12.0, 11.4, 11.7, 11.1)
wA <- c(10.2, 10.4, 10.1, 10.3, 10.5, 10.2, 10.4, 10.3)
wB <- c(8.0, 13.5, 9.1, 12.9, 7.5, 14.2, 10.0, 11.8)
before <- c(140, 135, 150, 145, 160, 155, 148, 152, 138, 147)
after <- c(132, 130, 141, 140, 150, 149, 139, 147, 135, 140)
after2 <- before + c(1, -2, 3, -1, 0, 2, -3, 1, -1, 1)

# ---------------------------------------------------------------- descriptive statistics

describe <- function(x) {
  n <- length(x); m <- mean(x); s <- sd(x); z <- (x - m) / s
  q <- quantile(x, c(0.25, 0.5, 0.75), type = 7, names = FALSE)
  list(n = n, mean = m, median = q[2], std = s, variance = var(x), se = s / sqrt(n),
       min = min(x), max = max(x), q1 = q[1], q3 = q[3], iqr = q[3] - q[1],
       skewness = n / ((n - 1) * (n - 2)) * sum(z^3),
       kurtosis = n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * sum(z^4) -
         3 * (n - 1)^2 / ((n - 2) * (n - 3)),
       cv = s / m)
}

# ---------------------------------------------------------------- Shapiro-Wilk (table / Blom + Royston)

sw_table <- list(
  `10` = c(0.5739, 0.3291, 0.2141, 0.1224, 0.0399),
  `15` = c(0.5150, 0.3306, 0.2495, 0.1878, 0.1353, 0.0880, 0.0433))

royston_p <- function(w, n) {
  if (n <= 11) {
    g <- 0.459 * n - 2.273
    wt <- -log(g - log(1 - w))
    mu <- 0.544 - 0.39978 * n + 0.025054 * n^2 - 0.0006714 * n^3
    sg <- exp(1.3822 - 0.77857 * n + 0.062767 * n^2 - 0.0020322 * n^3)
    p <- pnorm((wt - mu) / sg, lower.tail = FALSE)
  } else {
    l <- log(n)
    mu <- -1.5861 - 0.31082 * l - 0.083751 * l^2 + 0.0038915 * l^3
    sg <- exp(-0.4803 - 0.082676 * l + 0.0030302 * l^2)
    p <- pnorm((log(1 - w) - mu) / sg, lower.tail = FALSE)
  }
  min(1, max(0, p))
}

shapiro <- function(x) {
  x <- sort(x); n <- length(x); k <- n %/% 2
  if (n <= 20) {
    a <- sw_table[[as.character(n)]]
  } else {
    m <- qnorm(((1:n) - 0.375) / (n + 0.25))
    a <- rev(m)[1:k] / sqrt(sum(m^2))
  }
  b <- sum(a * (rev(x)[1:k] - x[1:k]))
  w <- b^2 / sum((x - mean(x))^2)
  list(statistic = w, pValue = royston_p(w, n))
}

# ---------------------------------------------------------------- tests

tt <- function(r, alpha) {
  list(t = unname(r$statistic), df = unname(r$parameter), p = r$p.value,
       lower = r$conf.int[1], upper = r$conf.int[2], se = r$stderr,
       tCritical = qt(1 - alpha / 2, unname(r$parameter)))
}

levene <- function(a, b) {
  d <- data.frame(y = c(a, b), g = factor(rep(c("a", "b"), c(length(a), length(b)))))
  r <- leveneTest(y ~ g, data = d, center = median)
  list(f = r$`F value`[1], p = r$`Pr(>F)`[1], df2 = r$Df[2])
}

out <- list(
  describe_x8 = describe(x8),
  royston = lapply(list(c(10, 0.98), c(10, 0.90), c(11, 0.90), c(12, 0.90), c(3, 0.75)),
                   function(v) list(n = v[1], w = v[2], p = royston_p(v[2], v[1]))),
  shapiro = list(sw10 = c(list(data = sw10), shapiro(sw10)),
                 sw15 = c(list(data = sw15), shapiro(sw15)),
                 sw25 = c(list(data = sw25), shapiro(sw25))),
  one_sample = list(
    significant = c(list(data = x8, mu0 = 3, alpha = 0.05),
                    tt(t.test(x8, mu = 3, conf.level = 0.95), 0.05),
                    list(meanLower = t.test(x8, conf.level = 0.95)$conf.int[1],
                         meanUpper = t.test(x8, conf.level = 0.95)$conf.int[2])),
    not_significant = c(list(data = x8, mu0 = 5.5, alpha = 0.1),
                        tt(t.test(x8, mu = 5.5, conf.level = 0.9), 0.1))),
  independent = list(
    equal = list(g1 = eqA, g2 = eqB, alpha = 0.05, levene = levene(eqA, eqB),
                 pooled = tt(t.test(eqA, eqB, var.equal = TRUE), 0.05),
                 welch = tt(t.test(eqA, eqB, var.equal = FALSE), 0.05)),
    unequal = list(g1 = wA, g2 = wB, alpha = 0.05, levene = levene(wA, wB),
                   pooled = tt(t.test(wA, wB, var.equal = TRUE), 0.05),
                   welch = tt(t.test(wA, wB, var.equal = FALSE), 0.05))),
  paired = list(
    significant = c(list(data1 = before, data2 = after, alpha = 0.05),
                    tt(t.test(before, after, paired = TRUE), 0.05),
                    list(sd = sd(before - after))),
    not_significant = c(list(data1 = before, data2 = after2, alpha = 0.05),
                        tt(t.test(before, after2, paired = TRUE), 0.05)))
)

cat(toJSON(out, auto_unbox = TRUE, digits = NA, pretty = TRUE), "\n")
