# Expected figures of the unbalanced label files in this folder, computed independently of the
# program with base R: the treatment effect by ordinary least squares (lm) of the log value on a
# donor factor and a test indicator, where every row that is not labelled T (R, and any other
# label) has 0 in the indicator; the geometric means from the fitted reference level averaged
# over all donors; sWR from the squared deviations of the R rows from their donor means, divided
# by (number of R rows - number of donors); the 90% interval exp(ihat -/+ t(0.95, df) se); the
# reference-scaled bound by Howe's approximation with df_chi = number of R rows - number of donors;
# the conclusion by sWR: bound <= 0 and 0.8 <= exp(ihat) <= 1.25 from 0.294 on, else the interval
# inside [0.8, 1.25].
#
# Run:  Rscript derive.R      (prints the table used in ivptLabels.test.ts)
here <- dirname(sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE)))
fmt <- function(x) format(x, digits = 15)

for (name in c("unbalanced-r-blank", "unbalanced-own-donor")) {
  d <- read.csv(file.path(here, paste0(name, ".csv")), strip.white = FALSE, stringsAsFactors = FALSE)
  label <- toupper(d$treat)
  d$test <- as.numeric(label == "T")
  d$donorf <- factor(d$donor)
  for (ep in c("lamt", "ljmax")) {
    fit <- lm(d[[ep]] ~ donorf + test, data = d)
    s <- summary(fit)
    ihat <- unname(coef(fit)["test"])
    se <- s$coefficients["test", "Std. Error"]
    levels0 <- predict(fit, newdata = data.frame(donorf = levels(d$donorf), test = 0))
    ref_mean <- exp(mean(levels0))
    test_mean <- exp(mean(levels0) + ihat)
    ref <- d[label == "R", ]
    ss <- sum(ave(ref[[ep]], ref$donor, FUN = function(v) (v - mean(v))^2))
    df_chi <- nrow(ref) - nlevels(d$donorf)
    swr2 <- ss / df_chi
    t90 <- qt(0.95, fit$df.residual)
    lower <- exp(ihat - t90 * se)
    upper <- exp(ihat + t90 * se)
    theta <- (log(1.25) / 0.25)^2
    x <- ihat^2 - se^2
    y <- -theta * swr2
    dx <- (abs(ihat) + t90 * se)^2 - x
    dy <- df_chi * (-theta) * swr2 / qchisq(0.95, df_chi) - y
    v <- sign(dx) * dx^2 + sign(dy) * dy^2
    ub <- sign(v) * sqrt(abs(v)) + x + y
    pass <- if (sqrt(swr2) >= 0.294) ub <= 0 && exp(ihat) >= 0.8 && exp(ihat) <= 1.25 else lower >= 0.8 && upper <= 1.25
    cat(sprintf("%s %s: { ihat: %s, se: %s, df: %d, testMean: %s, refMean: %s, swr: %s, ci90: [%s, %s], ub: %s, pass: %s },\n",
                name, ep, fmt(ihat), fmt(se), fit$df.residual, fmt(test_mean), fmt(ref_mean), fmt(sqrt(swr2)),
                fmt(lower), fmt(upper), fmt(ub), tolower(pass)))
  }
}
